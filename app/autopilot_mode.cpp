// --headless --scene S --autopilot: the autopilot plays the ride level to its result (or ten
// minutes of game time) from a copy of the saved progress; a score level gets the physics bike's
// autopilot. One result line; with --screenshot the end panel, settled.
#include <algorithm>
#include <cstdio>

#include "app/modes.hpp"
#include "app/run_support.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/offscreen.hpp"
#include "engine/store/progress_store.hpp"
#include "game/autopilot/Autopilot.hpp"
#include "game/autopilot/AutopilotRun.hpp"
#include "game/level/story_level.hpp"
#include "game/score/ScoreAutopilot.hpp"
#include "game/score/gamemanager2.hpp"

namespace zulan::app {

int run_autopilot(const Options& o, zl::ContentLibrary& content) {
    // The autopilot plays on a copy of the saved progress kept in memory: a run leaves the
    // player's progress as it was, and the same seed on the same progress plays the same game.
    zl::ProgressStore memory_store({});
    copy_saved_progress(memory_store);
    zl::World world;
    prepare_headless_world(o, world, content, memory_store);
    zulan::story_level::keep_meaning(memory_store, content);
    auto target = screenshot_target(o, world);
    Recording recording;
    if (int rc = recording.start_and_load(o, world, "autopilot", o.scene, true)) return rc;
    if (world.find_first<zulan::gamemanager2>()) {
        // A score level: the physics bike's autopilot. With --frames the ride stops there (a
        // mid-ride screenshot), else at its result.
        zulan::ScoreAutopilot::Settings score_settings;
        if (!zulan::ScoreAutopilot::parse_policy(o.policy, score_settings)) {
            std::fprintf(stderr, "zulan: a score level takes --policy autopilot or human:<ms>\n");
            recording.finish();
            return 2;
        }
        const double max_sec = o.frames_given ? std::min(o.frames / 60.0, 600.0) : 600.0;
        zulan::ScoreAutopilot::Run run =
            zulan::ScoreAutopilot::play(world, o.seed, max_sec, {}, score_settings);
        std::printf("%s\n", run.line().c_str());
        if (target) step(world, o.frames_given ? 0 : 60);
        recording.finish();
        if (target && !shoot(world, *target, o.screenshot)) return 1;
        return 0;
    }
    zulan::Autopilot::Settings settings;
    zulan::Autopilot::parse_policy(o.policy, o.seed, settings);
    zulan::Autopilot pilot(settings);
    zulan::AutopilotRun::Limits limits;
    if (o.frames_given) limits.max_frames = std::min(o.frames, limits.max_frames);
    zulan::AutopilotRun run = zulan::AutopilotRun::play(world, pilot, limits);
    std::printf("%s\n", run.line().c_str());
    // The end panels pop in over a few seconds: shoot them settled (a shot with --frames is of
    // the ride at that frame, not of an end panel).
    if (target && !o.frames_given) step(world, 240);
    recording.finish();
    if (target && !shoot(world, *target, o.screenshot)) return 1;
    if (run.no_rider) {
        std::fprintf(stderr, "zulan: scene %s has no rider tagged \"Player\" to drive\n",
                     o.scene.c_str());
        return 1;
    }
    return 0;
}

}  // namespace zulan::app
