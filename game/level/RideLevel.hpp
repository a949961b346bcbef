#pragma once
// The short file of a story ride level, expanded into its scene when the scene is read.
//
// A level file (content/scenes/<name>.json) says what the level is:
//   {"format": 1, "expand": "ride", "theme": "city_morning", "length": 700, ...}
// and the expander dresses the shared ride stage (content/levels/ride_base.json: camera and
// spawner, sound manager, HUD and panels, backdrops, lane containers, level manager) with it:
// the theme's backdrops, sky, road tile and HUD ink (content/levels/themes.json), the level's
// length, music, spawner odds and lists, the road segments with their spawn markers, roadside
// scenery, turbos, placed hazards, a rival, a level script, and any extra objects or overrides.
// Every field and its default is written down in docs/CONTENT.md.
#include <optional>

#include <nlohmann/json.hpp>

namespace zl {
class ExpandContext;
}

namespace zulan {

class RideLevel {
  public:
    // The scene kind's name in "expand".
    static constexpr const char* kind = "ride";

    // The whole scene for a level file, or nullopt when the file cannot be expanded. Errors name
    // the level file and the field.
    static std::optional<nlohmann::json> expand(const nlohmann::json& level,
                                                zl::ExpandContext& ctx);

    // Road geometry shared with the stage: lanes of the spawner (0 the farthest) at these heights.
    static constexpr float lane_y[4] = {-0.5f, -1.5f, -2.5f, -3.5f};
    static constexpr float segment_width = 20;
    // Road laid beyond the target: the rider rides on out of view, the spawner keeps ahead.
    static constexpr float run_out = 200;
    // The longest level, units of road (its road and scenery are laid out when it is read).
    static constexpr double max_length = 100000;
    // The odds divisor of a kind a level leaves out (the spawner's lists still hold a template).
    static constexpr int never = 100000;
};

}  // namespace zulan
