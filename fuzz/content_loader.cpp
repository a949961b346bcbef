// libFuzzer target: any bytes as a content file. Read as JSON with the content checks, then as
// project settings, a scene, a template and an animation controller, the way --check-content
// reads each. Every input must end in errors or objects, never a crash, a hang or undefined
// behaviour.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/anim/animation_controller.hpp"
#include "engine/scene/content.hpp"
#include "engine/scene/scene_builder.hpp"
#include "shipped_content.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ShippedContent* s = new ShippedContent();
    std::vector<std::string> errors;
    auto j = zl::parse_content_json(std::string(reinterpret_cast<const char*>(data), size),
                                    "fuzz.json", errors);
    if (!j) return 0;
    if (j->is_object()) {
        zl::ContentLibrary settings;
        settings.read_settings(*j, "project.json", errors);
    }
    {
        zl::SceneBuilder b(s->world, &errors);
        b.build_scene(*j, "fuzz.json");
    }
    if (j->is_object() && j->contains("object")) {
        zl::TemplateData t{"fuzz", "fuzz.json", (*j)["object"]};
        zl::SceneBuilder b(s->world, &errors);
        b.instantiate(t);
    }
    zl::parse_animation_controller(*j, "fuzz", "fuzz.json", errors);
    return 0;
}
