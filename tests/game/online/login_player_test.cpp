// login_Player against the running server: sign-in at every scene start, the three-value cloud
// copy, the reminders, the gift button rationed by the server hour, and the garage, fetch and
// purchase handlers.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "game/online/login_Player.hpp"
#include "game/ui/sliderPanels.hpp"
#include "tests/game/online/online_fixture.hpp"

namespace zulan::test {
namespace {

struct Profile : Online {
    login_Player* login() { return world().find_first<login_Player>(); }
    zl::Button* gift() { return h->find("btn_gift")->get<zl::Button>(); }
    std::string device_id() {
        std::ifstream in(zl::paths::data_dir() / "device-id");
        std::string id;
        std::getline(in, id);
        return id;
    }
    // The cloud data of this profile's player, read as another client would.
    json cloud() {
        auto http = direct();
        auto me = http.login(device_id());
        return http.call("GetUserData", json::object(), me.ticket).data()["Data"];
    }
    // GetTime answers this hour of day (UTC).
    void server_hour(int hour, const char* format = "2026-12-23T{:02d}:30:00.000Z") {
        proxy->add(zl::test::FaultRule().on("GetTime").answer(
            200, fmt::format(R"({{"code":200,"status":"OK","data":{{"Time":"{}"}}}})",
                             fmt::format(fmt::runtime(format), hour))));
    }
};

TEST_F(Profile, EachSceneStartSignsInCopiesThreeValuesAndResetsTheReminder) {
    store().set_int("coin", 250);
    store().set_int("level", 3);
    store().set_int("score_level", 2);
    ASSERT_TRUE(h->load("profile"));
    frames(3);
    auto* lp = login();
    ASSERT_TRUE(lp->IsLogin);
    EXPECT_FALSE(lp->MyId.empty());
    EXPECT_EQ(lp->MyId, net().player_id());
    json data = cloud();
    EXPECT_EQ(data["count_coin"]["Value"], "250");
    EXPECT_EQ(data["storyLevel"]["Value"], "3");
    EXPECT_EQ(data["score_level"]["Value"], "2");
    EXPECT_EQ(proxy->seen("UpdateUserData"), 3);  // one entry per request
    auto& pending = world().recorder().notifications;
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].title, "زولان");
    EXPECT_EQ(pending[0].text, "بیا بریم تک چرخ بزنیم");
    EXPECT_DOUBLE_EQ(pending[0].delay_sec, 24 * 3600);

    // The next start of the scene: same account, fresh values, still one reminder pending.
    std::string id = lp->MyId;
    store().set_int("coin", 90);
    ASSERT_TRUE(h->load("profile"));
    frames(3);
    EXPECT_EQ(login()->MyId, id);
    EXPECT_EQ(cloud()["count_coin"]["Value"], "90");
    EXPECT_EQ(world().recorder().notifications.size(), 1u);
}

TEST_F(Profile, AFailedLoginLeavesTheGiftUnrationedAndSendsNothingMore) {
    proxy->add(zl::test::FaultRule().on("LoginWithAndroidDeviceID").answer(500));
    ASSERT_TRUE(h->load("profile"));
    run_for(70);
    EXPECT_FALSE(login()->IsLogin);
    EXPECT_TRUE(gift()->interactable);  // as the scene made it: the wheel's day gate rations
    EXPECT_FALSE(login()->check_loop_running());
    EXPECT_EQ(proxy->seen("UpdateUserData"), 0);
    EXPECT_EQ(proxy->seen("GetTime"), 0);
    login()->btn_mathch();  // no server clock: nothing recorded, the button stays
    run_for(2);
    EXPECT_FALSE(store().has("lastclicked"));
    EXPECT_TRUE(gift()->interactable);
    EXPECT_EQ(world().recorder().notifications.back().delay_sec, 5 * 3600);
}

// Server minutes since 1970 of a time in the tests' day, 2026-12-23.
constexpr int32_t kDay = 29'966'400;  // 2026-12-23T00:00Z
constexpr int32_t at(int h, int m = 0) {
    return kDay + h * 60 + m;
}

// The rule: more than 4 hours of server time since the last accepted press, whatever the hour
// of day; an hour of day saved by an older build reads as a press in that hour of the latest
// day it can have been.
TEST(GiftDue, MoreThanFourHoursOfServerTimeSinceTheLastPress) {
    struct Case {
        std::optional<int32_t> saved;
        int64_t now;
        bool due;
    } cases[] = {
        {std::nullopt, at(0), true},  // no press yet: the first gift is due at any hour
        {at(10), at(14), false},
        {at(10), at(14, 1), true},  // the 4-hour boundary
        {at(10, 30), at(14, 30), false},
        {at(10, 30), at(14, 31), true},
        {at(22), at(24 + 1), false},  // 22 h, then 1 h: three hours later, closed
        {at(22), at(24 + 2, 1), true},
        {at(10), at(24 + 12), true},  // 10 h, then 12 h the next day: open
        {at(10), at(24 + 11), true},
        {at(10), at(48 + 9), true},
        // Older profiles: an hour of day, counted from the end of that hour.
        {10, at(14, 59), false},
        {10, at(15), true},
        {10, at(9), true},
        {22, at(24 + 2, 59), false},
        {22, at(24 + 3), true},
        {22, at(23), false},
        {0, at(4, 59), false},
        {0, at(5), true},
        {23, at(0), false},
        // Not a press: never a lock.
        {-5, at(1), true},
        {at(24 + 2), at(0), true},  // more than a day ahead
        {at(0, 30), at(0), false},  // a little ahead (clocks of two servers): closed
    };
    for (auto& c : cases) {
        SCOPED_TRACE(fmt::format("saved {} now {}", c.saved ? *c.saved : -1, c.now));
        EXPECT_EQ(gift_due(c.saved, c.now), c.due);
    }
}

// The button after the first check, about 5 s after the first server time.
TEST_F(Profile, GiftOpensOnTheFirstCheckWhenMoreThanFourHoursHavePassed) {
    struct Case {
        int32_t last;  // -1: no press saved yet
        int hour;      // server hour on 2026-12-23, at :30
        bool open;
    } cases[] = {
        {-1, 0, true},       {at(10, 30), 14, false}, {at(10, 29), 14, true},
        {at(0), 4, true},    {at(4, 40), 8, false},  // 3h50m
        {at(-2), 1, false},   // 22 h the day before, now 1:30: three and a half hours
        {at(-14), 12, true},  // 10 h the day before, now 12:30: a day and more
        {10, 14, false},     {10, 15, true},          {22, 1, false},  // older profiles
    };
    for (auto& c : cases) {
        SCOPED_TRACE(fmt::format("last {} hour {}", c.last, c.hour));
        proxy->clear();
        server_hour(c.hour);
        if (c.last < 0)
            store().remove("lastclicked");
        else
            store().set_int("lastclicked", c.last);
        ASSERT_TRUE(h->load("profile"));
        gift()->interactable = true;
        frames(3);
        EXPECT_TRUE(gift()->interactable);  // untouched until the first check
        EXPECT_EQ(login()->Nowtimeserver, c.hour);
        EXPECT_EQ(login()->server_minute, at(c.hour, 30));
        run_for(5.2);
        EXPECT_EQ(gift()->interactable, c.open);
    }
}

TEST_F(Profile, ServerTimeWithoutZoneOrWithLongFractionsGivesTheSameHour) {
    const char* formats[] = {"2026-12-23T{:02d}:59:59", "2026-12-23T{:02d}:00:00.1234567Z",
                             "2026-12-23T{:02d}:10:00.5"};
    for (const char* f : formats) {
        proxy->clear();
        server_hour(7, f);
        ASSERT_TRUE(h->load("profile"));
        frames(3);
        EXPECT_EQ(login()->Nowtimeserver, 7) << f;
    }
}

TEST_F(Profile, APressRecordsTheServerTimeAndTheLoopReopensAfterFourHours) {
    server_hour(5);
    ASSERT_TRUE(h->load("profile"));
    frames(3);
    run_for(5.2);
    ASSERT_TRUE(gift()->interactable);
    login()->btn_mathch();
    EXPECT_FALSE(gift()->interactable);
    auto& pending = world().recorder().notifications;
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[1].text, "بیا شانستو امتحان کن");
    EXPECT_DOUBLE_EQ(pending[1].delay_sec, 5 * 3600);
    run_for(1.2);
    EXPECT_FALSE(store().has("lastclicked"));  // written half a second after the check
    run_for(0.5);
    EXPECT_EQ(store().get_int("lastclicked"), at(5, 30));
    // Closed at 9:30, open at 9:31; the press is not moved by the checks.
    run_for(61);
    EXPECT_FALSE(gift()->interactable);
    proxy->clear();
    server_hour(9, "2026-12-23T{:02d}:30:00Z");
    run_for(61);
    EXPECT_FALSE(gift()->interactable);
    proxy->clear();
    server_hour(9, "2026-12-23T{:02d}:31:00Z");
    run_for(61);
    EXPECT_TRUE(gift()->interactable);
    EXPECT_EQ(store().get_int("lastclicked"), at(5, 30));
}

TEST_F(Profile, APressTooSoonIsNotRecorded) {
    for (int32_t saved : {at(8), 8}) {  // this build's minutes, an older build's hour
        SCOPED_TRACE(saved);
        proxy->clear();
        store().set_int("lastclicked", saved);
        server_hour(11);
        ASSERT_TRUE(h->load("profile"));
        frames(3);
        login()->btn_mathch();  // a press the button would not have allowed
        run_for(3);
        EXPECT_EQ(store().get_int("lastclicked"), saved);
        EXPECT_FALSE(gift()->interactable);
    }
}

// The menu as it ships, played frame by frame: its wheel button is the gift button.
TEST_F(Profile, TheMenusWheelButtonIsTheGiftAndRecordsThePress) {
    h = std::make_unique<zl::testkit::Harness>(ZULAN_CONTENT_DIR, 1,
                                               zl::paths::data_dir() / "progress.json");
    net().configure({"zulan", proxy->url(), kCallTimeoutMs});
    const char* kWheelButton = "Canvas/panel_buttns/btn_wheel";
    store().set_int("lastclicked", at(1, 29));  // four hours and a minute before
    server_hour(5);
    ASSERT_TRUE(h->load("menu"));
    frames(3);
    ASSERT_TRUE(login()->IsLogin);
    auto* button = h->find_path(kWheelButton)->get<zl::Button>();
    auto* icon = h->find_path(std::string(kWheelButton) + "/icon")->get<zl::Image>();
    ASSERT_EQ(login()->btn_Gift.get(), button);
    const float icon_alpha = icon->color.a;
    run_for(5.2);
    ASSERT_TRUE(button->interactable);
    EXPECT_EQ(world().recorder().notification_permission_asks, 0);  // never at start-up

    ASSERT_TRUE(h->click_button(kWheelButton));
    frames(2);
    EXPECT_TRUE(active("wheel_luky"));
    EXPECT_EQ(world().recorder().notifications.back().text, "بیا شانستو امتحان کن");
    // The press asks for leave to show it (the phone asks only where the system wants that).
    EXPECT_EQ(world().recorder().notification_permission_asks, 1);
    run_for(1.6);
    EXPECT_EQ(store().get_int("lastclicked"), at(5, 30));

    // Back on the menu the button is off, and looks it; a tap opens nothing.
    ASSERT_TRUE(h->click_button("Canvas/wheel_luky/btn_close"));
    run_for(1);
    EXPECT_FALSE(active("wheel_luky"));
    EXPECT_FALSE(button->interactable);
    EXPECT_LT(icon->color.a, icon_alpha);
    ASSERT_TRUE(h->click_button(kWheelButton));
    run_for(1);
    EXPECT_FALSE(active("wheel_luky"));

    // Four hours and a minute of server time later the next check opens it again.
    proxy->clear();
    server_hour(9, "2026-12-23T{:02d}:31:00Z");
    run_for(62);
    EXPECT_TRUE(button->interactable);
    EXPECT_EQ(icon->color.a, icon_alpha);
    EXPECT_EQ(store().get_int("lastclicked"), at(5, 30));
}

TEST_F(Profile, OnlyOneCheckLoopHoweverManyTimesArrive) {
    server_hour(12);
    ASSERT_TRUE(h->load("profile"));
    frames(3);
    for (int i = 0; i < 5; ++i) login()->btn_mathch();  // each press asks for the time
    run_for(5);
    int before = proxy->seen("GetTime");
    run_for(61 * 3);
    // One loop asks once per pass.
    EXPECT_EQ(proxy->seen("GetTime") - before, 3);
}

TEST_F(Profile, GaragePageGoesToTheCloudOnlyWhenSignedInAndOnAGaragePage) {
    zl::log::set_quiet(true);  // a bare scroller says it has nothing to page
    ASSERT_TRUE(h->load("profile"));
    auto& sc = world().create("garage").add<sliderPanels>();
    sc._currentPage = 4;
    login()->SetUserDataMotor();  // before the login answer
    EXPECT_EQ(proxy->seen("UpdateUserData"), 0);
    frames(3);
    zl::log::set_quiet(false);
    int after_login = proxy->seen("UpdateUserData");
    login()->SetUserDataMotor();
    frames(2);
    EXPECT_EQ(proxy->seen("UpdateUserData"), after_login + 1);
    EXPECT_EQ(cloud()["usa"]["Value"], "4");
    for (int page : {7, -1}) {
        sc._currentPage = page;
        login()->SetUserDataMotor();
        frames(2);
        EXPECT_EQ(proxy->seen("UpdateUserData"), after_login + 1) << page;
    }
}

TEST_F(Profile, PurchaseAndFetchReachTheBackend) {
    ASSERT_TRUE(h->load("profile"));
    frames(3);
    login()->GetitemPrices();
    login()->GettePlayerData();
    frames(2);
    EXPECT_EQ(proxy->seen("GetUserData"), 1);
    // The game bought one Gift: the 100 GM the account started with buy nine more.
    auto http = direct();
    auto me = http.login(device_id());
    json gift = {
        {"CatalogVersion", "items"}, {"ItemId", "Gift"}, {"VirtualCurrency", "GM"}, {"Price", 10}};
    for (int i = 0; i < 9; ++i) ASSERT_EQ(http.call("PurchaseItem", gift, me.ticket).http, 200);
    EXPECT_EQ(http.call("PurchaseItem", gift, me.ticket).error_code(), 1059);
}

TEST_F(Profile, EachProfileIsItsOwnPlayer) {
    ASSERT_TRUE(h->load("profile"));
    frames(3);
    std::string first = login()->MyId;
    use_profile("profile-2");
    make_world();
    ASSERT_TRUE(h->load("profile"));
    frames(3);
    EXPECT_NE(login()->MyId, first);
    EXPECT_FALSE(login()->MyId.empty());
}

}  // namespace
}  // namespace zulan::test
