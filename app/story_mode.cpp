// --headless --autopilot --story: the whole story on a fresh profile kept in memory (the
// player's own progress is not read or written), one line per scene played, then the story's.
#include <cstdio>

#include "app/modes.hpp"
#include "app/run_support.hpp"
#include "engine/core/world.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/progress_store.hpp"
#include "game/autopilot/StoryRun.hpp"

namespace zulan::app {

int run_story(const Options& o, zl::ContentLibrary& content) {
    zl::ProgressStore fresh({});
    zl::World world;
    prepare_headless_world(o, world, content, fresh);
    Recording recording;
    if (int rc = recording.start_and_load(o, world, "story", "story", false)) return rc;
    zulan::StoryRun run = zulan::StoryRun::play(world, zulan::StoryRun::Limits{},
                                                [](const zulan::StoryRun::Scene& s) {
                                                    std::printf("%s\n", s.line().c_str());
                                                    std::fflush(stdout);
                                                });
    recording.finish();
    std::printf("%s\n", run.line().c_str());
    return run.complete ? 0 : 3;
}

}  // namespace zulan::app
