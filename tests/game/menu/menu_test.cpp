// The main menu as shipped in content/scenes/menu.json, played through its buttons: the level
// map, the first start, the loading panel, the device requests, the back key, the daily reward,
// the hero and the music setting.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "engine/anim/animator.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/platform/device.hpp"
#include "engine/scene/content.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/widgets.hpp"
#include "game/game_types.hpp"
#include "game/menu/Load_level.hpp"
#include "game/menu/daily_reward.hpp"
#include "game/menu/map_zoom.hpp"
#include "game/menu/menu_manager.hpp"

using namespace zl;
using zulan::menu_manager;

namespace {

// Scene path of the rect that carries the map's entries. The slide moves its anchored x, which
// content_x reads, and zooming widens its size_delta. The lookup is by text, so this spelling has
// to match the object names in the menu scene.
constexpr const char* kMap = "Canvas/Panel_map/map_view/continer";

// Shared ground for the menu tests: the game's types registered, a calendar clock the test
// controls, and helpers to open the menu and look at it. The harness is not part of the fixture.
// Each test makes its own, so that it can put saved values in the store or install a device before
// the menu loads.
class Menu : public ::testing::Test {
  protected:
    void SetUp() override {
        zulan::register_game_types(Registry::global());
        log::reset_counts();
        // A fixed local noon: 2026-03-10 12:00 in the machine's zone.
        std::tm tm{};
        // std::tm counts years from 1900 and months from 0, so 126 is 2026 and 2 is March.
        tm.tm_year = 126;
        tm.tm_mon = 2;
        tm.tm_mday = 10;
        tm.tm_hour = 12;
        // A negative value lets mktime work out whether daylight saving holds on that date, so the
        // hour stays local noon in any zone.
        tm.tm_isdst = -1;
        now_ = std::mktime(&tm);
        // The lambda reads now_ at each call rather than keeping a copy, so a test moves the
        // calendar just by changing now_.
        zulan::set_calendar_clock([this] { return now_; });
    }
    // The clock's lambda holds a pointer to this fixture, so it has to be taken out before the
    // fixture dies. Quiet logging is switched off here because a test that stops at a failed
    // ASSERT does not reach its own end.
    void TearDown() override {
        zulan::set_calendar_clock(nullptr);
        log::set_quiet(false);
    }

    // The menu, settled (its buttons have popped in).
    menu_manager& open_menu(testkit::Harness& h) {
        // EXPECT rather than ASSERT, here and below: the fatal macros return without a value, and
        // this function has to return a reference.
        EXPECT_TRUE(h.load("menu"));
        // Sixty steps are one second, at the rate the map tests count by (six steps to a tenth of
        // a second).
        h.step(60);
        auto* mm = h.world().find_first<menu_manager>(true);
        EXPECT_NE(mm, nullptr);
        return *mm;
    }
    // False both for an object hidden by itself or by a parent and for a path that finds nothing.
    static bool active(testkit::Harness& h, const char* path) {
        GameObject* o = h.find_path(path);
        return o && o->active_in_hierarchy();
    }
    static float content_x(testkit::Harness& h) {
        return h.find_path(kMap)->get<RectTransform>()->anchored_position.x;
    }
    // Seconds, as time_t. The reward tests add hours or days to it to reach another time of day or
    // another date.
    std::time_t now_ = 0;
};

// --- the level map ---

struct MapCase {
    const char* name;
    int level;  // -1: no saved "level"
    // How many entries are open, counted from the first. Level 5 opens entries 0 to 5, so this is
    // 6; it stops at the map's 30.
    int revealed;
    // Index of the one entry that carries the marker: the last open one, so revealed - 1.
    int marker;
    // Whether opening the map moves its content. When false, x is not read, and the content must
    // still be where it was before the map opened.
    bool scrolls;
    float x;
};

// Menu already derives from ::testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class MapReveal : public Menu, public ::testing::WithParamInterface<MapCase> {};

TEST_P(MapReveal, RevealsUpToTheSavedLevelWithTheMarkerOnTheNewestAndSlidesThere) {
    const MapCase& c = GetParam();
    testkit::Harness h;
    // A negative level leaves the key out of the store altogether, which is a different start from
    // a saved 0.
    if (c.level >= 0) h.store().set_int("level", c.level);
    menu_manager& mm = open_menu(h);
    // Taken before the map opens, as the position the cases without a slide are held to.
    const float x0 = content_x(h);
    ASSERT_TRUE(h.click_button("Canvas/panel_buttns/btn_play"));
    h.step(30);
    ASSERT_TRUE(h.click_button("Canvas/panel_choose/card_story"));
    EXPECT_TRUE(active(h, "Canvas/Panel_map"));
    EXPECT_FALSE(active(h, "Canvas/panel_choose"));
    // The saved number is not cut down to the map's length: 57 stays 57 in the store although only
    // 30 entries can open.
    EXPECT_EQ(h.store().get_int("level"), std::max(c.level, 0)) << "absent is written as 0";
    ASSERT_EQ(mm.levels.size(), 30u);
    for (int i = 0; i < 30; ++i) {
        GameObject* e = mm.levels[i].get();
        ASSERT_NE(e, nullptr);
        // Every entry shows, so the story's length is seen; those not reached are locked.
        const bool open = i < c.revealed;
        EXPECT_TRUE(e->active_self()) << "entry " << i;
        // The marker is found by position, as the entry's first child, while the lock and the
        // number are found by name. Reordering an entry's children in the scene would break this
        // check.
        EXPECT_EQ(e->child(0)->active_self(), i == c.marker) << "marker on entry " << i;
        EXPECT_EQ(e->find_child("lock")->active_self(), !open) << "lock on entry " << i;
        EXPECT_EQ(e->find_child("num")->active_self(), open) << "number on entry " << i;
        EXPECT_EQ(e->get<Button>()->interactable, open) << "entry " << i;
    }
    h.step(6);  // a tenth of a second: still on its way
    // Only a sliding case can be caught on its way. With level 5, the content must not have
    // reached 133 after six steps.
    if (c.scrolls) {
        EXPECT_NE(content_x(h), c.x);
    }
    h.step(20);  // past the 0.25 s slide
    // By now 26 steps have passed since the tap, about 0.43 s, so the 0.25 s slide has ended.
    EXPECT_NEAR(content_x(h), c.scrolls ? c.x : x0, 0.01f);
}

// The cases take both ends of the range and what lies past it. 29 is the last level with an entry
// of its own: all 30 open, marker on 29, slide to -182. 30 and 57 open the same 30 entries with
// the marker still on 29, but have no slide target. The last argument turns the name field into
// the test's name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Levels, MapReveal,
                         ::testing::Values(MapCase{"absent", -1, 1, 0, false, 0},
                                           MapCase{"five", 5, 6, 5, true, 133},
                                           MapCase{"twelve", 12, 13, 12, true, 69},
                                           MapCase{"twenty_nine", 29, 30, 29, true, -182},
                                           MapCase{"thirty", 30, 30, 29, false, 0},
                                           MapCase{"far_beyond", 57, 30, 29, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Menu, ALockedEntryTakesNoTap) {
    testkit::Harness h;
    h.store().set_int("story", 1);
    h.store().set_int("level", 3);
    menu_manager& mm = open_menu(h);
    mm.Show_map();
    h.step(30);
    // Level 3 opens entries 0 to 3, so entry 7 is well inside the locked part.
    h.tap(*mm.levels[7]);
    h.step(30);
    EXPECT_EQ(h.world().scenes().active_name(), "menu");
    EXPECT_FALSE(active(h, "Canvas/Panel_loading"));
}

// Each entry's medallion says what its scene is: a ride, a boss race, a dialogue, or a
// cinematic (and the story's end).
TEST_F(Menu, MapEntriesShowTheKindOfTheirScene) {
    testkit::Harness h;
    menu_manager& mm = open_menu(h);
    for (size_t i = 0; i < mm.levels.size(); ++i) {
        // The map starts at build index 2, so entry i stands for scene i + 2: entry 0 is scene 2,
        // entry 5 is scene 7. Adding a scene ahead of these in the build list would shift every
        // medallion.
        const SceneInfo* s = h.content().scene_by_index(int(i) + 2);
        ASSERT_NE(s, nullptr);
        // The fallback for a scene whose name starts with neither "ride_" nor "dialogue_".
        std::string want = "map_node_film";
        if (s->name.starts_with("ride_")) {
            // The boss flag is read from the level file itself, so the expected sprite does not
            // depend on what the menu made of it. A ride without the key counts as an ordinary
            // one.
            std::ifstream f(std::string(ZULAN_CONTENT_DIR) + "/scenes/" + s->name + ".json");
            const json level = json::parse(f);
            want = level.value("boss", false) ? "map_node_boss" : "map_node";
        } else if (s->name.starts_with("dialogue_")) {
            want = "map_node_talk";
        }
        EXPECT_EQ(mm.levels[i]->get<Image>()->sprite, want)
            << "entry " << i << " (" << s->name << ")";
    }
}

// The slide's steps are laid out for 16:9; on a 20:9 phone the map's art would leave the left
// edge bare at the first step, so the slide stops where the art still reaches the edge.
TEST_F(Menu, OnAWidePhoneTheMapSlidesOnlyAsFarAsItsArtReaches) {
    testkit::Harness h;
    // 2400 by 1080 is 20:9. The size is set before the menu loads, so the menu is laid out for it
    // from the start.
    h.world().input().screen_size = {2400, 1080};
    h.store().set_int("story", 1);
    h.store().set_int("level", 5);
    menu_manager& mm = open_menu(h);
    mm.Show_map();
    h.step(30);
    const float w = h.find_path(kMap)->get<RectTransform>()->size_delta.x;
    // Half of what the art has over the screen's width is as far as it can move before an edge
    // shows. Art 2500 wide, for example, would stop at 50 instead of going on to the 133 that
    // level 5 has on a 16:9 screen.
    EXPECT_NEAR(content_x(h), (w - 2400) / 2, 0.01f);
}

TEST(MapTarget, FollowsTheNewestEntryInSteps) {
    // Each step is checked at its first and last level, where a wrong bound would show: 5 and 8
    // both give 133, while 4 still gives 195 and 9 already gives 69.
    const std::pair<int, float> cases[] = {
        {0, 195},     {4, 195},  {5, 133},  {8, 133},   {9, 69},    {12, 69},   {13, -0.25f},
        {17, -0.25f}, {18, -92}, {21, -92}, {22, -154}, {26, -154}, {27, -182}, {29, -182}};
    for (auto [L, want] : cases) {
        float x = 0;
        ASSERT_TRUE(menu_manager::map_target_x(L, x)) << L;
        EXPECT_EQ(x, want) << L;
    }
    float x = 0;
    // Past the last entry there is no target. The function returns false, and the map is left
    // where it stands, as the "thirty" case of MapReveal expects.
    EXPECT_FALSE(menu_manager::map_target_x(30, x));
}

TEST_F(Menu, AMapShorterThanTheSavedLevelShowsWhatItHasAndSaysSoOnce) {
    testkit::Harness h;
    h.store().set_int("level", 10);
    menu_manager& mm = open_menu(h);
    // Level 10 would open 11 entries, and now there are only 3. The list is cut after the menu has
    // loaded, so it is Show_map that has to cope with the shortage.
    mm.levels.resize(3);
    // Quiet hides the expected error from the output, but the count still rises, and the check
    // below relies on that. TearDown turns it off again.
    log::set_quiet(true);
    int before = log::count(log::Level::Error);
    mm.Show_map();
    mm.Show_map();
    h.step(30);
    // Two openings, one error: the second Show_map must not report the same shortage again.
    EXPECT_EQ(log::count(log::Level::Error), before + 1);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(mm.levels[i]->active_self()) << i;
    EXPECT_TRUE(mm.levels[2]->child(0)->active_self()) << "the last entry there is carries it";
    EXPECT_FALSE(mm.levels[1]->child(0)->active_self());
    mm.levels.clear();
    mm.Show_map();  // nothing to show: no crash
    h.step(2);
}

TEST_F(Menu, AnEntryOfASceneNotMadeYetIsLockedAndOnlyLogsWhenTapped) {
    testkit::Harness h;
    // Build index 7 stands for a scene still planned (listed, no file yet).
    const_cast<SceneInfo*>(h.content().scene_by_index(7))->exists = false;
    h.store().set_int("story", 1);
    // Level 12 opens entries 0 to 12, so the lock on entry 5 (scene 7) can come only from its
    // missing scene and not from the player's progress.
    h.store().set_int("level", 12);
    menu_manager& mm = open_menu(h);
    mm.Show_map();
    h.step(30);
    for (int i = 0; i <= 12; ++i) {
        const SceneInfo* s = h.content().scene_by_index(i + 2);
        GameObject* lock = mm.levels[i]->find_child("lock");
        ASSERT_NE(lock, nullptr);
        // Within the reached part, an entry is locked exactly when its scene does not exist.
        // Reading exists from the content keeps this true for other planned scenes in the list as
        // well.
        EXPECT_EQ(lock->active_self(), !s->exists) << "entry " << i << " (" << s->name << ")";
    }
    EXPECT_TRUE(mm.levels[5]->find_child("lock")->active_self());
    // Counted just before the tap, so the difference of one is what the tap itself logged.
    int before = log::count(log::Level::Info);
    h.tap(*mm.levels[5]);
    h.step(30);
    EXPECT_EQ(log::count(log::Level::Info), before + 1);
    EXPECT_EQ(h.world().scenes().active_name(), "menu");
    EXPECT_FALSE(active(h, "Canvas/Panel_loading"));
}

// --- starting a story scene ---

TEST_F(Menu, TheFirstStartGoesToTheStoryAtOnceWithoutAClickLaterOnesLoadWithThePanel) {
    for (bool seen : {false, true}) {
        SCOPED_TRACE(seen ? "story seen" : "fresh profile");
        testkit::Harness h;
        // "story" stands in here when its scene is not made yet.
        if (!h.content().scene_by_name("story")->exists)
            h.content().add_scene("story", {{"format", 1}, {"objects", json::array()}});
        if (seen) h.store().set_int("story", 1);
        menu_manager& mm = open_menu(h);
        mm.Show_map();
        h.step(30);
        // Clears the sounds recorded while the menu opened, so that a "click" found below comes
        // from this tap.
        h.world().recorder().clear();
        h.tap(*mm.levels[0]);
        EXPECT_EQ(h.world().recorder().played("click"), seen);
        // On a fresh profile the scene changes within a single step, with no loading panel in
        // between. With "story" saved, the same entry shows the panel and loads build index 2.
        if (!seen) {
            h.step(1);
            EXPECT_EQ(h.world().scenes().active_name(), "story");
            continue;
        }
        EXPECT_TRUE(active(h, "Canvas/Panel_loading"));
        ASSERT_TRUE(h.step_until([&] { return h.world().scenes().active_index() == 2; }, 120));
    }
}

// --- the loading panel ---

TEST(LoadingFill, FullAtNineTenthsNeverAboveNorBelow) {
    // The fill is the progress divided by 0.9 and held between 0 and 1: 0.3 / 0.9 gives a third,
    // 0.45 / 0.9 a half, and anything from 0.9 up is full.
    const std::pair<float, float> cases[] = {
        {-0.5f, 0}, {0, 0}, {0.3f, 1.0f / 3}, {0.45f, 0.5f}, {0.9f, 1}, {1, 1}, {7, 1}};
    for (auto [p, fill] : cases) EXPECT_NEAR(zulan::loading_fill(p), fill, 1e-6f) << p;
}

// Both ways must end in the same scene, since "ride_5" stands at build index 7. If the build list
// shifts, the index and the name here have to be brought together again.
TEST_F(Menu, LoadLevelShowsTheRealProgressByIndexAndByName) {
    for (bool by_name : {false, true}) {
        SCOPED_TRACE(by_name ? "by name" : "by index");
        testkit::Harness h;
        menu_manager& mm = open_menu(h);
        if (by_name)
            mm.Load_level_byname("ride_5");
        else
            mm.Load_level(7);
        GameObject* panel = h.find_path("Canvas/Panel_loading");
        Image* bar = h.find_path("Canvas/Panel_loading/loading_back/img_loding_")->get<Image>();
        // Below any possible fill, so the first frame passes the "does not fall" check even with
        // an empty bar.
        float last = -1;
        int frames = 0;
        // The limit of 300 frames ends the loop if the load hangs; the index check after it then
        // fails instead of the test running on.
        while (h.world().scenes().active_name() == "menu" && frames < 300) {
            h.step(1);
            ++frames;
            // The panel and the bar belong to the menu scene. Once a step has changed the scene,
            // the two pointers must not be used, so the loop leaves before touching them.
            if (h.world().scenes().active_name() != "menu") break;
            EXPECT_TRUE(panel->active_self());
            EXPECT_GE(bar->fill_amount, last) << "frame " << frames;
            EXPECT_LE(bar->fill_amount, 1.0f);
            last = bar->fill_amount;
        }
        EXPECT_EQ(h.world().scenes().active_index(), 7);
        // A bar that stayed near empty until the scene changed would satisfy the checks inside the
        // loop; this one asks for visible progress before the end.
        EXPECT_GT(last, 0.3f) << "the bar showed the load going";
        EXPECT_GT(frames, 2) << "the load took frames: the panel was seen";
    }
}

// The panel in the menu is checked by the template it was made from and by the bar path that the
// progress test above reads.
TEST_F(Menu, EveryLoadingPanelIsTheOneTemplate) {
    testkit::Harness h;
    open_menu(h);
    GameObject* panel = h.find_path("Canvas/Panel_loading");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->template_name, "Panel_loading");
    EXPECT_NE(panel->find_child("loading_back/img_loding_"), nullptr);
}

// --- device requests ---

TEST_F(Menu, EveryDeviceRequestGoesOutWithItsAddress) {
    struct Case {
        const char* button;
        RecordingDevice::Request::Kind kind;
        // The intent's data or the link's address, by kind. A quit carries none, so for btn_exit
        // it is empty and not compared.
        std::string uri;
    };
    using K = RecordingDevice::Request::Kind;
    const Case cases[] = {
        {"btn_star", K::Intent, "bazaar://details?id=com.zulan.game"},
        {"btn_telegram", K::Link, "https://t.me/zulan_game"},
        {"btn_instagram", K::Link, "https://instagram.com/zulan_game"},
        {"btn_PR", K::Link, "https://cafebazaar.ir/developer/zulan"},
        {"btn_CS", K::Link, "https://myket.ir/developer/zulan"},
        {"btn_exit", K::Quit, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        testkit::Harness h;
        // The world takes over the backend with the unique_ptr. The reference that comes back is
        // cast to the recording type, so the test can read the requests afterwards.
        auto& dev = static_cast<RecordingDevice&>(
            install_device(h.world(), std::make_unique<RecordingDevice>()));
        open_menu(h);
        ASSERT_TRUE(h.click_button(std::string("Canvas/panel_buttns/") + c.button));
        // Exactly one request: a button wired twice would fail here before its address is looked
        // at.
        ASSERT_EQ(dev.requests.size(), 1u);
        const auto& r = dev.requests[0];
        EXPECT_EQ(r.kind, c.kind);
        if (c.kind == K::Intent) {
            EXPECT_EQ(r.intent.action, "android.intent.action.EDIT");
            EXPECT_EQ(r.intent.data, c.uri);
            EXPECT_EQ(r.intent.package, "com.farsitel.bazaar");
            // The rating button also leaves a mark in the save, besides sending the intent.
            EXPECT_EQ(h.store().get_int("star"), 1);
        } else if (c.kind == K::Link) {
            EXPECT_EQ(r.url, c.uri);
        }
        EXPECT_FALSE(h.world().quit_requested()) << "the recording backend only records";
    }
}

TEST(Device, TheDesktopBackendRecordsIntentsAndLinksAndQuits) {
    testkit::Harness h;
    // No device is installed here, so these calls reach the backend the harness starts with. It
    // writes to the world's recorder and, unlike RecordingDevice, really raises the quit request.
    start_intent(h.world(), {"a", "b://c", "d"});
    open_link(h.world(), "https://example.org/x");
    quit_app(h.world());
    ASSERT_EQ(h.world().recorder().intents.size(), 1u);
    EXPECT_EQ(h.world().recorder().intents[0].data, "b://c");
    ASSERT_EQ(h.world().recorder().links.size(), 1u);
    EXPECT_EQ(h.world().recorder().links[0], "https://example.org/x");
    EXPECT_TRUE(h.world().quit_requested());
}

// --- the back key ---

struct BackCase {
    const char* state;
    std::vector<const char*> clicks;  // buttons that open the state
    const char* closes;               // what the back key closes ("" : asks to quit)
    // The text last_back() must give after the press, which names the action the menu took.
    const char* does;
};

class BackKey : public Menu, public ::testing::WithParamInterface<BackCase> {};

TEST_P(BackKey, ClosesThePanelOnTopOrAsksToQuit) {
    const BackCase& c = GetParam();
    testkit::Harness h;
    h.store().set_int("story", 1);
    auto& dev = static_cast<RecordingDevice&>(
        install_device(h.world(), std::make_unique<RecordingDevice>()));
    menu_manager& mm = open_menu(h);
    for (const char* b : c.clicks) {
        ASSERT_TRUE(h.click_button(b)) << b;
        // Lets each panel finish opening before the next button is pressed; the map case needs
        // this, as its second button sits on the panel the first one opens.
        h.step(40);
    }
    // Shows that the state was really reached. Without it, a panel that did not open would pass as
    // closed after the press.
    if (*c.closes) {
        ASSERT_TRUE(active(h, c.closes)) << c.closes;
    }
    h.back_key();
    h.step(2);
    EXPECT_EQ(mm.last_back(), c.does);
    if (*c.closes) {
        EXPECT_FALSE(active(h, c.closes));
    }
    // Made a std::string so that == compares the text; on two const char* it would compare
    // addresses.
    const std::string does = c.does;
    if (does == "open_exit") {
        EXPECT_TRUE(active(h, "Canvas/panel_exit"));
    }
    if (does == "Exit_map" || does == "close_Panel_chooseMode") {
        EXPECT_TRUE(active(h, "Canvas/zulan")) << "the hero is back";
    }
    EXPECT_TRUE(dev.requests.empty()) << "the back key never quits by itself";
    EXPECT_EQ(h.world().scenes().active_name(), "menu");
}

// The map is reached through the mode choice, yet one press there runs Exit_map and brings the
// hero back, without a stop at the mode choice. The "main" case has no clicks and an empty closes,
// so it checks that the question opens.
INSTANTIATE_TEST_SUITE_P(
    States, BackKey,
    ::testing::Values(
        BackCase{"main", {}, "", "open_exit"},
        BackCase{"mode_choice",
                 {"Canvas/panel_buttns/btn_play"},
                 "Canvas/panel_choose",
                 "close_Panel_chooseMode"},
        BackCase{"map",
                 {"Canvas/panel_buttns/btn_play", "Canvas/panel_choose/card_story"},
                 "Canvas/Panel_map",
                 "Exit_map"},
        BackCase{"settings",
                 {"Canvas/panel_buttns/btn_setting"},
                 "Canvas/panel_setting",
                 "close_Panel_setting"},
        BackCase{"wheel", {"Canvas/panel_buttns/btn_wheel"}, "Canvas/wheel_luky", "close_winPanel"},
        BackCase{"about_us", {"Canvas/panel_buttns/btn_us"}, "Canvas/us", "close_us"},
        BackCase{
            "daily_reward", {"Canvas/panel_buttns/btn_louk"}, "Canvas/panel_louk", "close_louk"}),
    [](const auto& info) { return std::string(info.param.state); });

TEST_F(Menu, BackTwiceAsksThenStaysAndTheQuestionQuitsOnlyOnYes) {
    testkit::Harness h;
    auto& dev = static_cast<RecordingDevice&>(
        install_device(h.world(), std::make_unique<RecordingDevice>()));
    menu_manager& mm = open_menu(h);
    h.back_key();
    h.step(30);
    EXPECT_TRUE(active(h, "Canvas/panel_exit"));
    h.back_key();
    h.step(2);
    EXPECT_EQ(mm.last_back(), "close_exit");
    EXPECT_FALSE(active(h, "Canvas/panel_exit"));
    // Third press: the question was opened and closed before, and has to open again. The single
    // request at the end also shows that none of the three presses sent a quit.
    h.back_key();
    h.step(40);
    ASSERT_TRUE(h.click_button("Canvas/panel_exit/card/btn_yes"));
    ASSERT_EQ(dev.requests.size(), 1u);
    EXPECT_EQ(dev.requests[0].kind, RecordingDevice::Request::Kind::Quit);
}

TEST_F(Menu, TheBackKeyWaitsWhileAStoryLevelLoads) {
    testkit::Harness h;
    menu_manager& mm = open_menu(h);
    // Build index 2, loaded directly. The press during the load is answered with "loading" and
    // must not stop it: the scene still has to arrive.
    mm.Load_level(2);
    h.step(1);
    ASSERT_TRUE(active(h, "Canvas/Panel_loading"));
    h.back_key();
    h.step(1);
    EXPECT_EQ(mm.last_back(), "loading");
    ASSERT_TRUE(h.step_until([&] { return h.world().scenes().active_index() == 2; }, 120));
}

// --- daily reward ---

TEST_F(Menu, TheDailyRewardIsOncePerLocalDay) {
    testkit::Harness h;
    // The calendar keeps its last claim in the store under the given key, so it can be tried here
    // without the menu or its reward panel.
    zulan::DailyCalendar cal(h.store(), "daily_test");
    EXPECT_TRUE(cal.available());
    EXPECT_TRUE(cal.claim());
    EXPECT_FALSE(cal.available());
    // A refused claim returns false, so a caller can pay on the result alone.
    EXPECT_FALSE(cal.claim());
    // The start is noon, so 11 hours lead to 23:00. Two more make it 01:00 on the 11th, a new day
    // only 13 hours after the claim: the date counts, not a span of 24 hours.
    now_ += 11 * 3600;  // 23:00 the same day
    EXPECT_FALSE(cal.available());
    now_ += 2 * 3600;  // past midnight
    EXPECT_TRUE(cal.available());
    EXPECT_TRUE(cal.claim());
    now_ -= 5 * 86400;  // the phone's clock set back: not locked out
    // The clock now stands at a date before the last claim, and the reward is open again. Only a
    // claim on the same date blocks it; a "later than the last claim" test would fail here.
    EXPECT_TRUE(cal.available());
    EXPECT_TRUE(zulan::DailyCalendar(h.store(), "another").available()) << "each key its own";
}

TEST_F(Menu, TheRewardPaysOnceADayAndASecondTapSaysComeBackTomorrow) {
    testkit::Harness h;
    // A balance other than 0 shows that the reward is added and not written over it: 10 + 50 = 60.
    h.store().set_int("coin", 10);
    open_menu(h);
    ASSERT_TRUE(h.click_button("Canvas/panel_buttns/btn_louk"));
    h.step(40);
    ASSERT_TRUE(active(h, "Canvas/panel_louk"));
    ASSERT_TRUE(h.click_button("Canvas/panel_louk/card/btn_claim"));
    h.step(2);
    EXPECT_EQ(h.store().get_int("coin"), 60);
    EXPECT_FALSE(active(h, "Canvas/panel_louk"));
    EXPECT_EQ(h.find_path("Canvas/coin_badge/txt_coin")->get<Text>()->text, "۶۰")
        << "the menu's balance shows the reward at once";
    // The second tap the same day opens the panel to say so, with nothing to claim.
    ASSERT_TRUE(h.click_button("Canvas/panel_buttns/btn_louk"));
    h.step(40);
    ASSERT_TRUE(active(h, "Canvas/panel_louk"));
    EXPECT_FALSE(active(h, "Canvas/panel_louk/card/btn_claim"));
    const auto* reward = h.find_path("Canvas/panel_louk")->get<zulan::daily_reward>();
    // Compared with the component's own text, so rewording the message in the scene does not break
    // the test.
    EXPECT_EQ(h.find_path("Canvas/panel_louk/card/txt_reward")->get<Text>()->text,
              reward->tomorrow);
    ASSERT_TRUE(h.click_button("Canvas/panel_louk/card/btn_close"));
    h.step(2);
    EXPECT_FALSE(active(h, "Canvas/panel_louk"));
    EXPECT_EQ(h.store().get_int("coin"), 60);
    // The next day it offers the claim again.
    now_ += 86400;
    ASSERT_TRUE(h.click_button("Canvas/panel_buttns/btn_louk"));
    h.step(40);
    // The panel is the same object as yesterday, so this also checks that opening it brings the
    // claim button and the amount back after they were replaced.
    EXPECT_TRUE(active(h, "Canvas/panel_louk/card/btn_claim"));
    EXPECT_EQ(h.find_path("Canvas/panel_louk/card/txt_reward")->get<Text>()->text, "۵۰ سکه");
}

TEST_F(Menu, TheBalanceShowsTheSavedCoinsInPersianDigitsAndFollowsThem) {
    testkit::Harness h;
    h.store().set_int("coin", 1230);
    open_menu(h);
    Text* t = h.find_path("Canvas/coin_badge/txt_coin")->get<Text>();
    EXPECT_EQ(t->text, "۱۲۳۰");
    h.store().set_int("coin", 1260);  // a wheel prize of 30
    // The store is changed directly, without telling the menu. One step must be enough for the
    // text to follow.
    h.step(1);
    EXPECT_EQ(t->text, "۱۲۶۰");
}

// --- the hero and the music ---

TEST_F(Menu, TappingTheHeroPlaysHisWheelieWithItsSound) {
    testkit::Harness h;
    open_menu(h);
    GameObject* hero = h.find_path("Canvas/zulan");
    auto* anim = hero->get<Animator>();
    ASSERT_NE(anim, nullptr);
    EXPECT_TRUE(anim->is_in_state("idle"));
    // Drops the sounds of the menu's opening, so that the one checked below belongs to the tap.
    h.world().recorder().clear();
    ASSERT_TRUE(h.click_button("Canvas/zulan"));
    h.step(1);
    EXPECT_TRUE(anim->is_in_state("wheelie"));
    EXPECT_TRUE(h.world().recorder().played("zulan_gazi"));
    // One and a half seconds, enough for the wheelie to end and the animator to return to idle by
    // itself.
    h.step(90);
    EXPECT_TRUE(anim->is_in_state("idle")) << "back on his feet";
}

TEST_F(Menu, TheMenuMusicFollowsTheSettingFromTheFirstFrame) {
    for (bool off : {true, false}) {
        SCOPED_TRACE(off ? "music off" : "music on");
        testkit::Harness h;
        // The saved value is turned round: 1 means the music is off and 0 means it is on.
        h.store().set_int("music", off ? 1 : 0);
        ASSERT_TRUE(h.load("menu"));
        // Two seconds, so that with the music off a late start would be caught too.
        h.step(120);
        EXPECT_EQ(h.world().recorder().played("music_menu"), !off);
    }
}

TEST_F(Menu, TheSettingsTogglesAreWiredAndTickTheirState) {
    testkit::Harness h;
    open_menu(h);
    ASSERT_TRUE(h.click_button("Canvas/panel_buttns/btn_setting"));
    h.step(40);
    const char* music = "Canvas/panel_setting/row_btn_music/btn_music";
    Image* tick =
        h.find_path("Canvas/panel_setting/row_btn_music/btn_music/tik_music")->get<Image>();
    EXPECT_EQ(tick->sprite, "tick_on");
    // The button's own image has alpha 0; what the player sees is the tick, its child.
    EXPECT_EQ(h.find_path(music)->get<Image>()->color.a, 0) << "no square behind the tick";
    ASSERT_TRUE(h.click_button(music));
    EXPECT_EQ(tick->sprite, "tick_off");
    // The key was absent and the tick showed on, so the first tap turns the music off and saves 1.
    // The dialog setting below is saved the same way.
    EXPECT_EQ(h.store().get_int("music"), 1);
    ASSERT_TRUE(h.click_button("Canvas/panel_setting/row_btn_dialog/btn_dialog"));
    EXPECT_EQ(h.store().get_int("dialog"), 1);
}

TEST_F(Menu, TheMenuLoadsCleanAndEveryPanelOpensAndCloses) {
    testkit::Harness h;
    // Errors are compared with the count at the start, and log::last puts the latest one into the
    // failure message.
    int before = log::count(log::Level::Error);
    open_menu(h);
    EXPECT_EQ(log::count(log::Level::Error), before) << log::last(log::Level::Error);
    EXPECT_TRUE(active(h, "Canvas/zulan"));
    // For each panel, the button that opens it and then the one that closes it.
    const std::pair<const char*, std::vector<const char*>> panels[] = {
        {"Canvas/panel_choose", {"Canvas/panel_buttns/btn_play", "Canvas/panel_choose/btn_close"}},
        {"Canvas/panel_setting",
         {"Canvas/panel_buttns/btn_setting", "Canvas/panel_setting/btn_close"}},
        {"Canvas/wheel_luky", {"Canvas/panel_buttns/btn_wheel", "Canvas/wheel_luky/btn_close"}},
        {"Canvas/us", {"Canvas/panel_buttns/btn_us", "Canvas/us/card/btn_close"}},
        {"Canvas/panel_louk", {"Canvas/panel_buttns/btn_louk", "Canvas/panel_louk/card/btn_close"}},
    };
    for (const auto& [panel, buttons] : panels) {
        SCOPED_TRACE(panel);
        ASSERT_TRUE(h.click_button(buttons[0]));
        h.step(40);
        EXPECT_TRUE(active(h, panel));
        ASSERT_TRUE(h.click_button(buttons[1]));
        h.step(40);
        EXPECT_FALSE(active(h, panel));
        // The main buttons and the hero must be back after every panel. The next round depends on
        // it, since its opening button is one of them.
        EXPECT_TRUE(active(h, "Canvas/panel_buttns"));
        EXPECT_TRUE(active(h, "Canvas/zulan"));
    }
    EXPECT_EQ(log::count(log::Level::Error), before) << log::last(log::Level::Error);
}

}  // namespace

namespace {

// --- pinch-zoom of the map ---

TEST_F(Menu, APinchZoomsTheMapAndItsEntriesStayTappableWhereTheyAreDrawn) {
    testkit::Harness h;
    h.store().set_int("story", 1);
    h.store().set_int("level", 5);
    menu_manager& mm = open_menu(h);
    ASSERT_TRUE(h.click_button("Canvas/panel_buttns/btn_play"));
    h.step(30);
    ASSERT_TRUE(h.click_button("Canvas/panel_choose/card_story"));
    h.step(30);
    GameObject* content = h.find_path(kMap);
    auto* rt = content->get<RectTransform>();
    const float w0 = rt->size_delta.x;
    GameObject& entry = *mm.levels[5];
    const Vec2 before = h.screen_point_of(entry);

    // Two fingers spread apart around the entry.
    h.touch_begin(1, before - Vec2{40, 0});
    h.touch_begin(2, before + Vec2{40, 0});
    h.step(1);
    // The fingers start 80 pixels apart and each step adds 24, so they end at 320, four times as
    // far. That is well past the zoom limit, so the size checks below also cover the clamp at 1.6.
    for (int k = 1; k <= 10; ++k) {
        h.touch_move(1, before - Vec2{40.0f + 12 * k, 0});
        h.touch_move(2, before + Vec2{40.0f + 12 * k, 0});
        h.step(1);
    }
    h.touch_end(1);
    h.touch_end(2);
    h.step(2);
    EXPECT_GT(rt->size_delta.x, w0 * 1.3f) << "zoomed in";
    EXPECT_LE(rt->size_delta.x, w0 * 1.6f + 0.5f) << "no further than the limit";
    // The fingers moved evenly to both sides, so their middle stayed on the entry. The entry may
    // drift by at most 8 pixels while the map grows around it.
    EXPECT_NEAR(h.screen_point_of(entry).x, before.x, 8) << "the point between the fingers stays";
    EXPECT_EQ(h.world().scenes().active_name(), "menu") << "a pinch is no tap";

    // The entry opens from where it is now drawn.
    h.tap(entry);
    // Entry 5 is build index 7. The tap goes to where the entry is drawn after the zoom, so
    // drawing and hit testing have to agree.
    EXPECT_TRUE(h.step_until([&] { return h.world().scenes().active_index() == 7; }, 120));
}

TEST_F(Menu, TheMapOpensAtZoomOneAgain) {
    testkit::Harness h;
    h.store().set_int("story", 1);
    menu_manager& mm = open_menu(h);
    mm.Show_map();
    h.step(2);
    auto* rt = h.find_path(kMap)->get<RectTransform>();
    h.world().input().pointer_position = {640, 360};
    // Here the scroll wheel does the zooming, with the pointer resting over the map.
    h.world().input().scroll = 3;
    h.step(1);
    // The width the art has at zoom one, taken from the map_zoom component, so the test holds for
    // any size of art.
    const float art = h.find_path("Canvas/Panel_map/map_view")->get<zulan::map_zoom>()->size.x;
    EXPECT_GT(rt->size_delta.x, art);
    mm.Exit_map();
    h.step(2);
    mm.Show_map();
    h.step(30);
    // An exact match: the zoom is put back to one when the map opens, not merely brought close. No
    // level is saved, so the slide target is the first step, 195.
    EXPECT_EQ(rt->size_delta.x, art);
    EXPECT_NEAR(rt->anchored_position.x, 195, 0.01f);
}

}  // namespace
