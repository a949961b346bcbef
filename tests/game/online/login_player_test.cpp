// login_Player against the running server: sign-in at every scene start, the three-value cloud
// copy, the reminders, the gift button rationed by the server hour, and the garage, fetch and
// purchase handlers.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>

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

TEST_F(Profile, AFailedLoginKeepsTheGiftOffAndSendsNothingMore) {
    proxy->add(zl::test::FaultRule().on("LoginWithAndroidDeviceID").answer(500));
    ASSERT_TRUE(h->load("profile"));
    run_for(70);
    EXPECT_FALSE(login()->IsLogin);
    EXPECT_FALSE(gift()->interactable);
    EXPECT_FALSE(login()->check_loop_running());
    EXPECT_EQ(proxy->seen("UpdateUserData"), 0);
    EXPECT_EQ(proxy->seen("GetTime"), 0);
}

// The button after the first check, about 5 s after the first server time.
TEST_F(Profile, GiftOpensWhenTheServerHourIsMoreThanFourFromTheLastPress) {
    struct Case {
        int last;  // -1: no press saved yet
        int hour;
        bool open;
    } cases[] = {
        {-1, 0, false},  {-1, 4, false},  {-1, 5, true},  // never pressed: read as hour 0
        {10, 14, false}, {10, 15, true},  {10, 6, false}, {10, 5, true},  // the 4-hour boundary
        {10, 11, false},  // pressed at 10, next day at 11: no date, still closed
        {22, 17, true},  {22, 18, false}, {22, 0, true},  // no wrap at midnight
        {23, 0, true},   {0, 23, true},   {2, 23, true},  {21, 23, false}, {3, 0, false},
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
        frames(3);
        EXPECT_FALSE(gift()->interactable);  // off until the first check
        EXPECT_EQ(login()->Nowtimeserver, c.hour);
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

TEST_F(Profile, APressRecordsTheServerHourAndTheLoopReopensLater) {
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
    EXPECT_EQ(store().get_int("lastclicked"), 5);
    // The next checks keep it closed at hour 5, and open it once the server is at hour 10.
    run_for(61);
    EXPECT_FALSE(gift()->interactable);
    proxy->clear();
    server_hour(10);
    run_for(61);
    EXPECT_TRUE(gift()->interactable);
    EXPECT_EQ(store().get_int("lastclicked"), 5);
}

TEST_F(Profile, APressTooSoonIsNotRecorded) {
    store().set_int("lastclicked", 8);
    server_hour(11);
    ASSERT_TRUE(h->load("profile"));
    frames(3);
    login()->btn_mathch();  // a press the button would not have allowed
    run_for(3);
    EXPECT_EQ(store().get_int("lastclicked"), 8);
    EXPECT_FALSE(gift()->interactable);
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
