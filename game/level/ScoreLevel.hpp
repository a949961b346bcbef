#pragma once
// The short file of a score level, expanded into its scene when the scene is read.
//
// A level file (content/scenes/score_<n>.json) says what the track is made of:
//   {"format": 1, "expand": "score", "level": 3, "theme": "hills", "star_times": [40, 60],
//    "pieces": [{"flat": 30}, {"ramp": 5, "rise": 1}, {"gap": 4}, {"step": 0.8}, ...]}
// and the expander writes the scene: the score stage with the level's number, time targets,
// sky and far hills; the ground's points laid piece after piece from the start; bridges and the
// water in their valleys; the finish after the last piece and the camera's limits round the
// whole track; fuel cans every `fuel_every` units, coins spread along the way, the props the
// level places on the ground, and the captions the pieces carry. Every field and its default is
// written down in docs/CONTENT.md.
#include <optional>

#include <nlohmann/json.hpp>

namespace zl {
class ExpandContext;
}

namespace zulan {

class ScoreLevel {
  public:
    // The scene kind's name in "expand".
    static constexpr const char* kind = "score";

    // The whole scene for a level file, or nullopt when the file cannot be expanded. Errors name
    // the level file and the field.
    static std::optional<nlohmann::json> expand(const nlohmann::json& level,
                                                zl::ExpandContext& ctx);

    // The ground's height where the bike starts (the stage's "Start_Gmae" stands on it).
    static constexpr double start_height = 0.5;
    // Flat ground past the finish, then a bank that stops a bike that rides on.
    static constexpr double run_out = 30;
    // The finish stands this far past the last piece.
    static constexpr double finish_after = 6;
    // The longest track, units.
    static constexpr double max_length = 5000;
};

}  // namespace zulan
