// The scene layer's part of the world and of the field codecs, declared in core (World in
// engine/core/world.hpp, Codec<TemplateRef> in engine/core/fields.hpp): the content library and
// the scene manager behind their accessors, spawning from templates, and template names read
// from content.
#include "engine/core/fields.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/scene/content.hpp"
#include "engine/scene/scene_builder.hpp"
#include "engine/scene/scene_manager.hpp"

namespace zl {

const ContentLibrary& World::content() const {
    if (!content_) return ContentLibrary::empty();
    return *content_;
}

SceneManager& World::scenes() {
    if (!scenes_) scenes_ = std::make_unique<SceneManager>(*this);
    return static_cast<SceneManager&>(*scenes_);
}

GameObject* World::spawn(const TemplateRef& tpl, GameObject* parent) {
    if (!tpl.data) {
        log::error("spawn: template \"{}\" not found", tpl.name);
        return nullptr;
    }
    auto obj = SceneBuilder(*this).instantiate(*tpl.data);
    if (!obj) return nullptr;
    return &attach(std::move(obj), parent);
}

GameObject* World::spawn(const TemplateRef& tpl, Vec2 position, float rotation_deg,
                         GameObject* parent) {
    if (!tpl.data) {
        log::error("spawn: template \"{}\" not found", tpl.name);
        return nullptr;
    }
    auto obj = SceneBuilder(*this).instantiate(*tpl.data);
    if (!obj) return nullptr;
    // Placed before it joins the scene, so its creation hooks see where it is.
    obj->parent_ = parent;
    obj->set_position(position);
    obj->set_rotation(rotation_deg);
    obj->parent_ = nullptr;
    return &attach(std::move(obj), parent);
}

GameObject* World::spawn(std::string_view template_name, Vec2 position, float rotation_deg,
                         GameObject* parent) {
    TemplateRef ref{std::string(template_name), content().find_template(template_name)};
    return spawn(ref, position, rotation_deg, parent);
}

void Codec<TemplateRef>::read(const json& j, TemplateRef& out, ReadContext& ctx,
                              const std::string& path) {
    if (j.is_null()) {
        out = {};
        return;
    }
    if (!j.is_string()) {
        ctx.error(path, std::string("expected template name, got ") + describe_json(j));
        return;
    }
    out.name = j.get<std::string>();
    out.data = ctx.content ? ctx.content->find_template(out.name) : nullptr;
    if (!out.data) ctx.error(path, "unknown template \"" + out.name + "\"");
}

}  // namespace zl
