// The crash panel says what threw or caught the rider.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/registry.hpp"
#include "engine/engine_types.hpp"
#include "engine/testing/harness.hpp"
#include "engine/ui/widgets.hpp"
#include "game/game_types.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/ride/crash_reason.hpp"
#include "game/ride/player.hpp"

using namespace zl;

namespace {

// Sets each cause by hand and calls game_over() directly, so the wording is tested without having
// to stage each kind of crash.
TEST(CrashPanel, SaysWhatThrewOrCaughtTheRider) {
    register_engine_types(Registry::global());
    zulan::register_game_types(Registry::global());
    // The last two rows cover the fallback: a cause with no words of its own and a null cause must
    // both give the same general line.
    struct Case {
        const char* cause;
        const char* words;
    } cases[] = {
        {"car", "به یک ماشین زدی"},
        {"truck", "به بدنه‌ی کامیون خوردی"},
        {"obstacle", "به مانع وسط جاده خوردی"},
        {"bump", "با سرعت کامل از روی سرعت‌گیر پریدی"},
        {"police", "پلیس گرفتت"},
        {"gangster", "گانگسترها گیرت انداختند"},
        {"meteor", "زمین خوردی"},
        {nullptr, "زمین خوردی"},
    };
    testkit::Harness h;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause ? c.cause : "no cause");
        ASSERT_TRUE(h.load("ride_4"));
        // Both pointers are dereferenced below, so the assertion after these three frames requires
        // a manager that already holds its player.
        h.step(3);
        auto* gm = h.world().find_first<zulan::Gamemanager>();
        ASSERT_TRUE(gm && gm->player.get());
        // The cause is in place before game_over() runs, and the panel gets one frame before its
        // text is read.
        gm->player.get()->fall_cause = c.cause;
        gm->game_over();
        h.step();
        GameObject* line = h.find_path("Canvas/panel_gameOver/txt_cause");
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->active_in_hierarchy());
        EXPECT_EQ(line->get<Text>()->text, c.words);
    }
}

// A real crash, ridden: the rider who stays in its lane meets ride 4's first obstacle.
TEST(CrashPanel, ARiddenCrashNamesTheObstacle) {
    register_engine_types(Registry::global());
    zulan::register_game_types(Registry::global());
    testkit::Harness h;
    ASSERT_TRUE(h.load("ride_4"));
    GameObject* line = nullptr;
    // Steps until the line is showing, for at most 60 * 60 = 3600 frames, a minute at 60 frames a
    // second. A null lookup counts as not yet shown, and the capture by reference leaves the found
    // object in line for the checks below.
    ASSERT_TRUE(h.step_until(
        [&] {
            line = h.find_path("Canvas/panel_gameOver/txt_cause");
            return line && line->active_in_hierarchy();
        },
        60 * 60));
    auto* rider = h.world().find_first<zulan::Gamemanager>()->player.get();
    auto* reason = line->get<zulan::crash_reason>();
    ASSERT_TRUE(rider->fall_cause && reason);
    EXPECT_EQ(line->get<Text>()->text, reason->text_for(rider->fall_cause));
    // The comparison above would also hold if text_for returned the fallback, so this check
    // demands words specific to the cause.
    EXPECT_NE(line->get<Text>()->text, reason->fallback) << rider->fall_cause;
}

}  // namespace
