#pragma once
// The online behaviours against the real backend server, started for each test on loopback
// behind a fault proxy, in a headless world with small scenes of their own: a profile scene with
// login_Player and its gift button, and a leaderboard hub (SampleManager, ScoreList rows from an
// Entry template, the registration panel with PlayfabDisplayName, and a stand-in for the hub's
// registration handler).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/registry.hpp"
#include "engine/net/net_system.hpp"
#include "engine/store/progress_store.hpp"
#include "engine/testing/harness.hpp"
#include "engine/ui/widgets.hpp"
#include "game/game_types.hpp"
#include "game/online/PlayfabManager.hpp"
#include "game/online/SampleManager.hpp"
#include "tests/store/store_test_dir.hpp"
#include "tests/support/backend_http.hpp"
#include "tests/support/fault_proxy.hpp"
#include "tests/support/server_process.hpp"

namespace zulan::test {

using nlohmann::json;

// The hub's registration as the score hub does it: "User" = 1, refresh, hide the panel.
class FakeHub : public zl::Behaviour {
  public:
    zl::Ref<zl::GameObject> panel_display;
    int registrations = 0;
    void Rigester_user();
    static void describe(zl::Describe<FakeHub>& d) {
        d.field("panel_display", &FakeHub::panel_display)
            .handler("Rigester_user", &FakeHub::Rigester_user);
    }
};

inline void FakeHub::Rigester_user() {
    ++registrations;
    world().store().set_int("User", 1);
    if (auto* s = world().find_first<SampleManager>()) s->RefreshLeaderboards();
    if (auto* p = panel_display.get()) p->set_active(false);
}

inline json text_obj(const char* name, bool active = true) {
    return {{"name", name}, {"active", active}, {"components", {{{"type", "Text"}}}}};
}
inline json plain_obj(const char* name, bool active = false) {
    return {{"name", name}, {"active", active}};
}

inline json profile_scene() {
    return {{"format", 1},
            {"objects",
             {{{"name", "profile"},
               {"components", {{{"type", "login_Player"}, {"btn_Gift", "btn_gift"}}}}},
              {{"name", "btn_gift"}, {"components", {{{"type", "Button"}}}}}}}};
}

inline json row_template() {
    return {{"name", "row"},
            {"components",
             {{{"type", "Image"}},
              {{"type", "Entry"},
               {"rank", "rank"},
               {"player", "player"},
               {"value", "value"},
               {"txtarabic", "arabic"}}}},
            {"children",
             {text_obj("rank"), text_obj("player"), text_obj("value"), text_obj("arabic")}}};
}

inline json hub_scene() {
    json name_panel = {
        {"name", "panel_name"},
        {"active", false},
        {"children",
         {{{"name", "input"},
           {"components", {{{"type", "InputField"}, {"text_component", "panel_name/shown"}}}}},
          text_obj("shown"),
          {{"name", "name_field"},
           {"components",
            {{{"type", "PlayfabDisplayName"},
              {"playername", "panel_name/input"},
              {"massage", "panel_name/massage"},
              {"erroe_massage", "panel_name/offline"},
              {"Loading_rigester", "panel_name/registering"},
              {"refused_massage", "panel_name/refused"}}}}},
          plain_obj("refused"),
          plain_obj("massage"),
          plain_obj("offline"),
          plain_obj("registering")}}};
    return {{"format", 1},
            {"objects",
             {{{"name", "hub"},
               {"components",
                {{{"type", "SampleManager"},
                  {"Panel_displayname", "panel_name"},
                  {"loading", "loading"},
                  {"error_massage", "error_login"},
                  {"error_database", "error_db"},
                  {"retry", "retry"}},
                 {{"type", "test_FakeHub"}, {"panel_display", "panel_name"}}}}},
              name_panel,
              plain_obj("loading"),
              plain_obj("error_login"),
              plain_obj("error_db"),
              plain_obj("retry"),
              {{"name", "Score List"},
               {"components",
                {{{"type", "ScoreList"},
                  {"entryTemplate", "row"},
                  {"titlePanelText", "title"},
                  {"headerPanelText", "header"}}}}},
              text_obj("title"),
              text_obj("header")}}};
}

// The game's calls give up after this long in the tests: far above a call's time on a loaded
// machine in a sanitizer build (a sign-in took over 5 s with the build machine at load 45), so
// only the faults meant to be slower than it time out.
constexpr int kCallTimeoutMs = 10000;
// How long a test frame waits for the answers to its calls: past the calls' own timeout.
constexpr auto kAnswerWait = std::chrono::milliseconds(kCallTimeoutMs + 2000);

struct Online : ::testing::Test {
    zl::test::TempDir dir;
    std::unique_ptr<zl::test::ServerProcess> server;
    std::unique_ptr<zl::test::FaultProxy> proxy;
    std::unique_ptr<zl::testkit::Harness> h;

    void SetUp() override {
        register_game_types(zl::Registry::global());
        static bool test_types = [] {
            zl::Registry::global().add<FakeHub>("test_FakeHub");
            return true;
        }();
        (void)test_types;
        use_profile("profile-1");
        server = std::make_unique<zl::test::ServerProcess>(dir.path() / "backend.db");
        ASSERT_TRUE(server->ok()) << server->first_line();
        proxy = std::make_unique<zl::test::FaultProxy>(server->port());
        make_world();
    }
    void TearDown() override {
        h.reset();
        proxy.reset();
        server.reset();
        zl::paths::set_data_dir_override({});
    }
    // A new game run: a fresh world (its own client and session) on the same saved progress
    // file of the current profile.
    void make_world() {
        h.reset();
        PlayfabManager::reset();
        SampleManager::isDisconnect = false;
        h = std::make_unique<zl::testkit::Harness>(std::filesystem::path{}, 1,
                                                   zl::paths::data_dir() / "progress.json");
        h->content().add_scene("profile", profile_scene());
        h->content().add_scene("hub", hub_scene());
        h->content().add_template("row", row_template());
        net().configure({"zulan", proxy->url(), kCallTimeoutMs});
    }
    // Another player on this machine (the game's --data-dir).
    void use_profile(const std::string& name) {
        zl::paths::set_data_dir_override(dir.path() / name);
    }
    zl::net::PlayFabClient& net() { return zl::net::playfab(h->world()); }
    zl::World& world() { return h->world(); }
    zl::ProgressStore& store() { return h->store(); }

    // One frame; every answer to a call sent by then is in before the next frame.
    void frame() {
        h->step(1);
        net().wait_for_answers(kAnswerWait);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    void run_for(double s) { frames(int(s * 60 + 0.5)); }
    // Frames at wall-clock pace, for answers the proxy holds back.
    template <class F>
    bool wall_until(F pred, double max_sec) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_sec);
        while (std::chrono::steady_clock::now() < end) {
            if (pred()) return true;
            h->step(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return pred();
    }
    bool active(const char* name) {
        auto* o = h->find(name);
        return o && o->active_in_hierarchy();
    }
    // A direct caller of the same server, as another device would be.
    zl::test::BackendHttp direct() { return zl::test::BackendHttp(server->port()); }
};

}  // namespace zulan::test
