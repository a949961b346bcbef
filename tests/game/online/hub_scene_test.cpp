// The game's own scenes with the backend: the main menu's sign-in makes the account, the score
// hub's leaderboard tab registers a name and shows it; a second profile sees both; with the
// backend gone the tab shows its failure panel and the game goes on.
#include <gtest/gtest.h>

#include <fstream>

#include "game/online/login_Player.hpp"
#include "tests/game/online/online_fixture.hpp"

namespace zulan::test {
namespace {

// Plays the game's real scenes through a second harness, with every backend call going through the
// fixture's proxy. A test starts the game, loads the menu so that its login_Player signs in, then
// opens the scores or shop scene and checks the panels, the local store and what reached the
// server. The sign-in state is static and shared between harnesses, so each start clears it first.
struct OnlineHub : Online {
    std::unique_ptr<zl::testkit::Harness> game;
    void start_game() {
        // The old game goes before the statics are cleared and before the next harness opens its
        // progress file.
        game.reset();
        PlayfabManager::reset();
        SampleManager::isDisconnect = false;
        game = std::make_unique<zl::testkit::Harness>(ZULAN_CONTENT_DIR, 1,
                                                      zl::paths::data_dir() / "progress.json");
        zl::net::playfab(game->world()).configure({"zulan", proxy->url(), kCallTimeoutMs});
    }
    // Hides the base fixture's version, which other tests use to step their own harness. Waiting
    // after each step means a reply to a call sent in one frame is there for the next.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            game->step(1);
            zl::net::playfab(game->world()).wait_for_answers(kAnswerWait);
        }
    }
    // A path that finds nothing also counts as not shown, so a false result does not prove that
    // the object exists.
    bool shown(const char* path) {
        auto* o = game->find_path(path);
        return o && o->active_in_hierarchy();
    }
    std::vector<std::string> players() {
        std::vector<std::string> out;
        for (auto& row : game->find_path("Canvas/page_board/board/Score List")->children())
            if (auto* p = row->find_child("player")) out.push_back(p->get<zl::Text>()->text);
        return out;
    }
    void register_name(const std::string& name) {
        ASSERT_TRUE(game->load("menu"));
        frames(10);
        ASSERT_TRUE(game->load("menu_scores"));
        frames(5);
        ASSERT_TRUE(game->click_button("Canvas/tab_2"));
        frames(5);
        ASSERT_TRUE(shown("Canvas/panel_display"));
        game->find_path("Canvas/panel_display/input_name")->get<zl::InputField>()->text = name;
        // The typed text gets one frame to be taken up before the confirm button reads it.
        frames(1);
        ASSERT_TRUE(game->click_button("Canvas/panel_display/btn_confirm"));
        frames(10);
    }
    void TearDown() override {
        game.reset();
        Online::TearDown();
    }
};

TEST_F(OnlineHub, ANewPlayerRegistersAndSeesThemselvesThenASecondProfileSeesBoth) {
    start_game();
    register_name("Zulan1");
    EXPECT_TRUE(game->store().has("User"));
    EXPECT_FALSE(shown("Canvas/panel_display"));
    EXPECT_EQ(players(), std::vector<std::string>{"Zulan1"});
    EXPECT_EQ(game->find_path("Canvas/page_board/board/title")->get<zl::Text>()->text,
              "امتیاز تجربه");

    // The profile changes before the restart because the harness takes its progress file from the
    // current data directory.
    use_profile("profile-2");
    start_game();
    // Set before registering, so the first score posted is already 300 and Zulan2 ranks above
    // Zulan1, who set no XP.
    game->store().set_int("XP", 300);
    register_name("Zulan2");
    EXPECT_EQ(players(), (std::vector<std::string>{"Zulan2", "Zulan1"}));
}

TEST_F(OnlineHub, WithTheBackendStoppedTheTabShowsItsPanelAndTheGamePlaysOn) {
    start_game();
    game->store().set_int("coin", 777);
    // Counts the player as registered, so the tab goes for the board instead of stopping at the
    // name panel.
    game->store().set_int("User", 1);
    server->stop();
    ASSERT_TRUE(game->load("menu"));
    frames(10);
    EXPECT_FALSE(game->world().find_first<login_Player>()->IsLogin);
    ASSERT_TRUE(game->load("menu_scores"));
    frames(5);
    ASSERT_TRUE(game->click_button("Canvas/tab_2"));
    frames(5);
    EXPECT_TRUE(shown("Canvas/page_board/board/error_login"));
    EXPECT_FALSE(shown("Canvas/page_board/board/status"));
    // The rest of the hub works: the levels tab and a score level load.
    ASSERT_TRUE(game->click_button("Canvas/tab_0"));
    frames(5);
    EXPECT_TRUE(shown("Canvas/page_levels"));
    EXPECT_EQ(game->store().get_int("coin"), 777);
    EXPECT_TRUE(game->store().has("User"));
}

TEST_F(OnlineHub, TheGarageSelectButtonRecordsThePageOnShow) {
    start_game();
    game->store().set_int("motor", 4);
    // Differs from motor, so the 4 read back at the end cannot be this saved 0.
    game->store().set_int("usa", 0);
    ASSERT_TRUE(game->load("shop"));
    frames(10);
    ASSERT_TRUE(game->world().find_first<login_Player>()->IsLogin);
    // The button's bindings are what this is about: it is worked directly, not through a touch.
    int sent = proxy->seen("UpdateUserData");
    game->find_path("Canvas/garage/btn_select")->get<zl::Button>()->click();
    frames(3);
    // Counted from after the sign-in, whose own copies use the same call.
    EXPECT_EQ(proxy->seen("UpdateUserData"), sent + 1);
    std::ifstream in(zl::paths::data_dir() / "device-id");
    std::string device;
    std::getline(in, device);
    auto http = direct();
    // Signing in with the game's own device id gives the same player, so the data read is what the
    // button sent.
    auto me = http.login(device);
    auto got = http.call("GetUserData", json::object(), me.ticket);
    ASSERT_EQ(got.http, 200) << got.body.dump();
    ASSERT_TRUE(got.data()["Data"].contains("usa")) << got.body.dump();
    EXPECT_EQ(got.data()["Data"]["usa"]["Value"], "4");
}

}  // namespace
}  // namespace zulan::test
