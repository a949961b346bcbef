// libFuzzer target: the level files the scene expanders read, put in the place of the game's
// own in an in-memory copy of the content. The first byte picks the file and the story ride
// (a short ride level, levels/themes.json or levels/ride_base.json); the rest is its text. The
// ride is then read (expanded over the stage, with the stage and the themes checked) and built,
// as the game and --check-content do. Every input must end in errors or objects, never a crash,
// a hang or undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/content.hpp"
#include "engine/scene/scene_builder.hpp"
#include "shipped_content.hpp"

namespace {

constexpr const char* kThemes = "levels/themes.json";
constexpr const char* kBase = "levels/ride_base.json";
constexpr int kRides = 19;

struct Setup : ShippedContent {
    zl::json themes, base;
    std::vector<zl::json> rides;  // ride_1 .. ride_19 as shipped

    Setup() {
        std::vector<std::string> errors;
        themes = *zl::read_json_file(content.root() / kThemes, errors);
        base = *zl::read_json_file(content.root() / kBase, errors);
        for (int i = 1; i <= kRides; ++i)
            rides.push_back(*zl::read_json_file(
                content.root() / "scenes" / ("ride_" + std::to_string(i) + ".json"), errors));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup* s = new Setup();
    if (size < 1) return 0;
    const int which = data[0] % 3;
    const int ride = (data[0] / 3) % kRides;
    const std::string name = "ride_" + std::to_string(ride + 1);
    const char* file = which == 0 ? "fuzz_level.json" : which == 1 ? kThemes : kBase;
    std::vector<std::string> errors;
    auto j = zl::parse_content_json(std::string(reinterpret_cast<const char*>(data) + 1, size - 1),
                                    file, errors);
    if (!j) return 0;
    if (which == 0)
        s->content.add_scene(name, *j);
    else
        s->content.set_data_file(file, *j);

    if (const zl::SceneInfo* info = s->content.scene_by_name(name))
        if (auto scene = s->content.read_scene(*info, errors)) {
            zl::SceneBuilder b(s->world, &errors);
            b.build_scene(*scene, info->file.string());
        }

    // Back to the shipped files for the next input.
    if (which == 0)
        s->content.add_scene(name, s->rides[size_t(ride)]);
    else
        s->content.set_data_file(file, which == 1 ? s->themes : s->base);
    return 0;
}
