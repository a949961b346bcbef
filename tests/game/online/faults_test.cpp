// The online behaviours when the backend misbehaves: every fault ends in the prepared outcome
// (no login, the gift button left as the scene made it, the hub's failure panel), frames keep
// coming while calls hang, no local progress is lost, and the next scene start recovers once
// the backend is back.
#include <gtest/gtest.h>

#include "game/online/login_Player.hpp"
#include "tests/game/online/online_fixture.hpp"

namespace zulan::test {
namespace {

using zl::test::Fault;
using zl::test::FaultRule;

struct Faults : Online {
    // Frames at wall-clock pace until no call waits; returns the frames stepped meanwhile.
    int play_until_answered(double max_sec = kCallTimeoutMs / 1000.0 + 4) {
        h->step(1);  // the scene's starts send their calls
        int stepped = 1;
        wall_until(
            [&] {
                ++stepped;
                return net().pending() == 0;
            },
            max_sec);
        return stepped;
    }
    void seed_board() {
        auto http = direct();
        auto p = http.login("seed");
        http.call("UpdatePlayerStatistics",
                  {{"Statistics", {{{"StatisticName", "best_time"}, {"Value", 9}}}}}, p.ticket);
    }
};

TEST_F(Faults, EveryFaultEndsInThePreparedPanelsAndLosesNothing) {
    const std::string throttled =
        R"({"code":429,"status":"TooManyRequests","error":"APIClientRequestRateLimitExceeded",)"
        R"("errorCode":1199,"errorMessage":"slow down","retryAfterSeconds":3})";
    struct Case {
        const char* what;
        FaultRule rule;
        bool slow = false;
    } cases[] = {
        {"connection dropped", FaultRule().with(Fault::Drop)},
        {"server error", FaultRule().answer(500)},
        {"throttled", FaultRule().answer(429, throttled)},
        {"truncated body", FaultRule().with(Fault::Truncated)},
        {"garbage body", FaultRule().with(Fault::Garbage)},
        {"closed mid-reply", FaultRule().with(Fault::CloseMidReply)},
        {"slower than the timeout", FaultRule().after_ms(kCallTimeoutMs + 600), true},
    };
    seed_board();
    // The account exists already; the hub's player is registered.
    ASSERT_TRUE(h->load("profile"));
    frames(3);
    store().set_int("User", 1);
    store().set_int("coin", 1234);
    store().set_int("level", 6);
    store().set_int("lastclicked", 3);
    store().set_float("skill", 0.75f);
    ASSERT_TRUE(store().save());
    const auto before = store().entries();
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        proxy->clear();
        proxy->add(c.rule);
        ASSERT_TRUE(h->load("profile"));
        int stepped = play_until_answered();
        if (c.slow) {
            EXPECT_GT(stepped, 100);  // frames went on while the answer was awaited
        }
        EXPECT_EQ(net().pending(), 0u);
        auto* lp = world().find_first<login_Player>();
        EXPECT_FALSE(lp->IsLogin);
        run_for(7);
        EXPECT_TRUE(h->find("btn_gift")->get<zl::Button>()->interactable);

        ASSERT_TRUE(h->load("hub"));
        play_until_answered();
        frame();
        EXPECT_TRUE(active("error_login"));
        EXPECT_FALSE(active("loading"));
        EXPECT_TRUE(SampleManager::isDisconnect);

        EXPECT_EQ(store().entries(), before);
        ASSERT_TRUE(store().save());
        zl::ProgressStore reread(store().file());
        EXPECT_EQ(reread.entries(), before);
    }
    // The backend is back: the next scene starts sign in, and the board comes.
    proxy->clear();
    ASSERT_TRUE(h->load("profile"));
    play_until_answered();
    EXPECT_TRUE(world().find_first<login_Player>()->IsLogin);
    ASSERT_TRUE(h->load("hub"));
    frames(4);
    EXPECT_FALSE(active("error_login"));
    EXPECT_FALSE(SampleManager::isDisconnect);
    EXPECT_FALSE(h->find("Score List")->children().empty());
}

TEST_F(Faults, ACloudCopyThatFailsChangesNothingElse) {
    proxy->add(FaultRule().on("UpdateUserData").answer(500));
    proxy->add(FaultRule().on("UpdatePlayerStatistics").with(Fault::Garbage));
    ASSERT_TRUE(h->load("profile"));
    frames(3);
    EXPECT_TRUE(world().find_first<login_Player>()->IsLogin);
    run_for(5.2);
    EXPECT_TRUE(world().find_first<login_Player>()->check_loop_running());
    store().set_int("User", 1);
    ASSERT_TRUE(h->load("hub"));
    frames(4);
    EXPECT_FALSE(active("error_db"));
    EXPECT_FALSE(h->find("Score List")->children().empty());
}

}  // namespace
}  // namespace zulan::test
