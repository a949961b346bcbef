#include "game/ride/repet_bg.hpp"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/render/sprite_renderer.hpp"

namespace zulan {

namespace {

// Seconds the camera takes to close most of its gap to the drift target.
constexpr float kSmoothTime = 0.3f;
// More tiles than this for one layer means a sprite narrower than its overlap: a content fault.
constexpr int kMaxTiles = 512;

// The scene object at a root path "a/b/c" (what an object reference writes), or nullptr.
zl::GameObject* object_at_path(zl::World& w, const std::string& path) {
    zl::GameObject* found = nullptr;
    w.walk([&](zl::GameObject& o) {
        if (found) return false;
        if (o.path() == path) found = &o;
        return !found;
    });
    return found;
}

// A detached copy of `src` and its subtree: names, tags, layers, active flags, local transforms
// and every registered component with its scene fields. References keep pointing where the
// original's point. Nothing of the copy wakes until it is attached to the scene.
std::shared_ptr<zl::GameObject> copy_object(const zl::GameObject& src) {
    zl::World& w = src.world();
    auto dst = std::make_shared<zl::GameObject>(w, src.name);
    dst->tag = src.tag;
    dst->layer = src.layer;
    dst->template_name = src.template_name;
    dst->set_active(src.active_self());
    dst->set_local_position(src.local_position(), src.local_z());
    dst->set_local_rotation(src.local_rotation());
    dst->set_local_scale(src.local_scale());

    std::vector<zl::PendingRef> refs;
    std::vector<std::string> errors;
    zl::ReadContext ctx;
    ctx.errors = &errors;
    ctx.file = "(copy of " + src.path() + ")";
    ctx.content = w.has_content() ? &w.content() : nullptr;
    ctx.defer = [&](zl::PendingRef r) { refs.push_back(std::move(r)); };
    for (auto& c : src.components()) {
        const zl::TypeInfo* t = c->type();
        if (!t) continue;  // made in code, not from scene data: nothing to copy it by
        std::shared_ptr<zl::Component> nc = t->create();
        for (const zl::FieldInfo& f : t->fields) f.read(*nc, f.write(*c), ctx, f.name);
        nc->set_enabled(c->enabled());
        dst->add_component(std::move(nc), t);
    }
    for (auto& r : refs)
        if (zl::GameObject* target = object_at_path(w, r.target_path)) r.set(target);
    for (auto& e : errors) zl::log::error("repet_bg: {}", e);
    for (auto& ch : src.children()) {
        if (ch->destroying()) continue;
        copy_object(*ch)->set_parent(dst.get(), false);
    }
    return dst;
}

}  // namespace

void repet_bg::start() {
    zl::Camera* cam = object().get<zl::Camera>();
    if (!cam) {
        zl::log::error("repet_bg on \"{}\": no Camera on its object; backdrops are not tiled",
                       object().path());
        return;
    }
    mainCamera = cam->ref<zl::Camera>();
    zl::Vec2 screen = world().input().screen_size;
    screenBounds = cam->screen_to_world(screen, screen);

    for (auto& level : levels) {
        zl::GameObject* obj = level.get();
        if (!obj) continue;
        auto* sr = obj->get<zl::SpriteRenderer>();
        if (!sr) {
            zl::log::error("repet_bg: backdrop \"{}\" has no sprite to tile", obj->path());
            continue;
        }
        float w = sr->bounds().w - choke;
        float needed = w > 0 ? std::ceil(2 * screenBounds.x / w) : -1;
        if (!(needed >= 0 && needed <= kMaxTiles)) {
            zl::log::error(
                "repet_bg: backdrop \"{}\" cannot be tiled (tile width {} after overlap {}, "
                "half view {})",
                obj->path(), w, choke, screenBounds.x);
            continue;
        }
        int n = int(needed);
        // The spare is the pattern every tile is copied from, taken before any tile exists.
        std::shared_ptr<zl::GameObject> spare = copy_object(*obj);
        for (int i = 0; i <= n; ++i) {
            std::shared_ptr<zl::GameObject> tile = copy_object(*spare);
            tile->name = obj->name + std::to_string(i);
            zl::GameObject& t = world().attach(tile, obj);
            t.set_position({w * float(i), obj->position().y}, obj->z());
        }
        // The spare never joined the scene, so letting it go destroys it. Only the tiles draw.
        spare.reset();
        obj->remove_component(*sr);
    }
}

void repet_bg::update() {
    // One damped step toward scrollSpeed ahead, from rest each frame (SmoothDamp's closed form).
    float k = (2 / kSmoothTime) * world().time().frame_delta;
    float e = 1 / (1 + k + 0.48f * k * k + 0.235f * k * k * k);
    float gain = scrollSpeed * (1 - (1 + k) * e);
    zl::GameObject& self = object();
    zl::Vec2 p = self.position();
    self.set_position({p.x + gain, p.y}, self.z());
}

void repet_bg::late_update() {
    float cam_x = object().position().x;
    for (auto& level : levels) {
        zl::GameObject* obj = level.get();
        if (!obj) continue;
        std::vector<zl::GameObject*> all;
        obj->walk([&](zl::GameObject& o) {
            all.push_back(&o);
            return true;
        });
        if (all.size() < 2) continue;
        zl::GameObject* first = all[1];
        zl::GameObject* last = all.back();
        auto* last_sr = last->get<zl::SpriteRenderer>();
        if (!last_sr) continue;
        float h = last_sr->bounds().w / 2 - choke;
        if (cam_x + screenBounds.x > last->position().x + h) {
            zl::Vec2 lp = last->position();
            float lz = last->z();
            first->set_as_last_sibling();
            first->set_position({lp.x + 2 * h, lp.y}, lz);
        } else if (cam_x - screenBounds.x < first->position().x - h) {
            zl::Vec2 fp = first->position();
            float fz = first->z();
            last->set_as_first_sibling();
            last->set_position({fp.x - 2 * h, fp.y}, fz);
        }
    }
}

void repet_bg::describe(zl::Describe<repet_bg>& d) {
    d.field("levels", &repet_bg::levels)
        .field("choke", &repet_bg::choke)
        .field("scrollSpeed", &repet_bg::scrollSpeed);
}

}  // namespace zulan
