// Hands on a real story ride and menu: two thumbs at once (one steering, one holding a wheelie or
// the brake, each followed by its own id), and a game controller doing what the touches do:
// lanes by d-pad or stick, wheelies and brake on buttons, Start and B pausing, the d-pad focus
// walking every button of a menu and "a" clicking it.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/ui/widgets.hpp"
#include "game/game_types.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/ride/player.hpp"

using namespace zl;
using zulan::Gamemanager;

namespace {

constexpr int kFirstRide = 2;  // ride_1's build index

class Hands : public ::testing::Test {
  protected:
    void SetUp() override {
        zulan::register_game_types(Registry::global());
        ASSERT_TRUE(h.load(kFirstRide));
        h.step(60);
        gm = h.world().find_first<Gamemanager>(true);
        ASSERT_NE(gm, nullptr);
        rider = gm->player.get();
        ASSERT_NE(rider, nullptr);
    }
    Button& button(const char* name) {
        GameObject* o = h.find(name);
        EXPECT_NE(o, nullptr) << name;
        return *o->get<Button>();
    }
    // A point of the road with no UI element on it.
    Vec2 free_point() {
        Vec2 p{h.world().input().screen_size.x * 0.5f, h.world().input().screen_size.y * 0.45f};
        EXPECT_EQ(ui_hit_test(h.world(), p), nullptr);
        return p;
    }
    static Vec2 centre(Button& b) {
        Rect r;
        element_rect(b.object(), r);
        return {r.x + r.w / 2, r.y + r.h / 2};
    }
    static bool under(GameObject& o, const char* name) {
        for (GameObject* p = &o; p; p = p->parent())
            if (p->name == name) return true;
        return false;
    }
    testkit::Harness h;
    Gamemanager* gm = nullptr;
    zulan::player* rider = nullptr;
};

// One thumb holds a button while the other swipes; whichever finger came first, the swipe
// changes lane and the button stays held until its own finger lifts.
TEST_F(Hands, OneThumbSteersWhileTheOtherHoldsAWheelieOrTheBrake) {
    struct Case {
        const char* button;
        bool steer_first;
    };
    for (Case c : {Case{"btn_tak1", false}, Case{"btn_tak1", true}, Case{"btn_break", false}}) {
        SCOPED_TRACE(std::string(c.button) + (c.steer_first ? " after the steering finger" : ""));
        SetUp();
        Button& b = button(c.button);
        const int lane = rider->indexWaypoint;
        const Vec2 p = free_point();
        const int64_t steer = 41;
        int64_t hold = 0;
        if (c.steer_first) {
            h.touch_begin(steer, p);
            h.step();
            hold = h.press(b.object());
        } else {
            hold = h.press(b.object());
            h.step();
            h.touch_begin(steer, p);
        }
        h.step();
        h.touch_move(steer, p + Vec2{0, 60});
        h.step();
        EXPECT_EQ(rider->indexWaypoint, lane + 1) << "the swipe changed lane";
        EXPECT_TRUE(b.pressed);
        const bool wheelie = std::string(c.button) == "btn_tak1";
        EXPECT_TRUE(wheelie ? rider->increaceSpeed : rider->isbreak);
        // The steering finger lifts; the button is still held by the other one.
        h.touch_end(steer);
        h.step(2);
        EXPECT_TRUE(b.pressed);
        if (wheelie) {
            EXPECT_TRUE(rider->increaceSpeed);
        }
        // A new swipe by a new finger changes lane again, the held button untouched.
        h.touch_begin(steer + 1, p);
        h.step();
        h.touch_move(steer + 1, p + Vec2{0, 60});
        h.step();
        EXPECT_EQ(rider->indexWaypoint, lane + 2);
        h.touch_end(steer + 1);
        h.touch_end(hold);
        h.step(2);
        EXPECT_FALSE(b.pressed);
        EXPECT_FALSE(rider->increaceSpeed);
    }
}

TEST_F(Hands, AControllerChangesLanesAndHoldsWheeliesAndTheBrake) {
    h.pad_connect(3);
    const int lane = rider->indexWaypoint;
    h.pad_tap(SDL_CONTROLLER_BUTTON_DPAD_UP, 3);
    EXPECT_EQ(rider->indexWaypoint, lane + 1);
    h.pad_tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN, 3);
    EXPECT_EQ(rider->indexWaypoint, lane);

    // The stick: past half way is one lane, however long it is held; it must come back under
    // the lower mark before it counts again.
    h.pad_stick(0, -0.8f, 3);
    h.step(20);
    EXPECT_EQ(rider->indexWaypoint, lane + 1);
    h.pad_stick(0, -0.4f, 3);  // between the marks: still held
    h.step();
    h.pad_stick(0, -0.8f, 3);
    h.step();
    EXPECT_EQ(rider->indexWaypoint, lane + 1);
    h.pad_stick(0, 0, 3);
    h.step();
    h.pad_stick(0, -0.8f, 3);
    h.step();
    EXPECT_EQ(rider->indexWaypoint, lane + 2);
    h.pad_stick(0, 0, 3);
    h.step();

    // "a" holds the first wheelie like a finger on its button; pulling the controller out
    // lets go of it.
    h.pad_button(SDL_CONTROLLER_BUTTON_A, true, 3);
    h.step(5);
    EXPECT_TRUE(button("btn_tak1").pressed);
    EXPECT_TRUE(rider->increaceSpeed);
    h.pad_disconnect(3);
    h.step(2);
    EXPECT_FALSE(button("btn_tak1").pressed);
    EXPECT_FALSE(rider->increaceSpeed);
    EXPECT_EQ(h.world().input().pads_connected, 0);

    // Plugged in again (another id): "x" brakes.
    h.pad_connect(4);
    h.pad_tap(SDL_CONTROLLER_BUTTON_X, 4);
    EXPECT_TRUE(rider->isbreak);
}

TEST_F(Hands, StartPausesAndThePausePanelIsPlayedWithTheDpad) {
    h.pad_connect();
    const int lane = rider->indexWaypoint;
    h.pad_tap(SDL_CONTROLLER_BUTTON_START);
    ASSERT_TRUE(gm->paused);
    auto* ui = h.world().system<UISystem>();
    ASSERT_NE(ui, nullptr);
    // While paused the d-pad moves the focus, not the rider.
    h.pad_tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(rider->indexWaypoint, lane);
    Button* first = ui->pad_focus();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->focused);
    std::vector<Button*> order = ui->focusable_buttons(h.world());
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(first, order.front()) << "the focus starts at the top of the screen";
    for (Button* b : order) EXPECT_TRUE(under(b->object(), "Panel_pause")) << b->object().name;
    // The resume button, reached by the d-pad, goes on with the ride on "a".
    Button& resume = button("btn_resume");
    for (int i = 0; i < 8 && ui->pad_focus() && ui->pad_focus() != &resume; ++i) {
        Vec2 d = centre(resume) - centre(*ui->pad_focus());
        h.pad_tap(
            std::abs(d.y) > std::abs(d.x)
                ? (d.y < 0 ? SDL_CONTROLLER_BUTTON_DPAD_DOWN : SDL_CONTROLLER_BUTTON_DPAD_UP)
                : (d.x < 0 ? SDL_CONTROLLER_BUTTON_DPAD_LEFT : SDL_CONTROLLER_BUTTON_DPAD_RIGHT));
    }
    ASSERT_EQ(ui->pad_focus(), &resume);
    h.pad_tap(SDL_CONTROLLER_BUTTON_A);
    EXPECT_FALSE(gm->paused);
    h.step();
    EXPECT_EQ(ui->pad_focus(), nullptr) << "the focus left with its panel";
    // Riding again, the d-pad steers; B (the back key) pauses once more.
    h.pad_tap(SDL_CONTROLLER_BUTTON_DPAD_UP);
    EXPECT_EQ(rider->indexWaypoint, lane + 1);
    h.pad_tap(SDL_CONTROLLER_BUTTON_B);
    EXPECT_TRUE(gm->paused);
}

// Going to the background (a call, the home key) pauses a running ride; coming back and
// leaving again keeps it paused rather than toggling it.
TEST_F(Hands, GoingToTheBackgroundPausesTheRideAndKeepsItPaused) {
    for (int i = 0; i < 2; ++i) {
        h.world().input().went_to_background = true;
        h.step();
        EXPECT_TRUE(gm->paused) << "time " << i;
        EXPECT_EQ(h.world().time().time_scale, 0);
    }
}

}  // namespace

namespace {

// Every button on the main menu is reached from the first by the d-pad alone, and "a" clicks the
// focused one.
TEST(MenuPad, TheDpadReachesEveryButtonAndAClicksIt) {
    zulan::register_game_types(Registry::global());
    testkit::Harness h;
    ASSERT_TRUE(h.load("menu"));
    h.step(30);
    auto* ui = h.world().system<UISystem>();
    h.pad_connect();
    h.pad_tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    std::vector<Button*> all = ui->focusable_buttons(h.world());
    ASSERT_GE(all.size(), 2u);
    ASSERT_EQ(ui->pad_focus(), all.front());

    std::set<Button*> seen{all.front()};
    std::vector<Button*> todo{all.front()};
    while (!todo.empty()) {
        Button* from = todo.back();
        todo.pop_back();
        for (auto dir : {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                         SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT}) {
            ui->set_pad_focus(from);
            h.pad_tap(dir);
            Button* to = ui->pad_focus();
            ASSERT_NE(to, nullptr);
            if (seen.insert(to).second) todo.push_back(to);
        }
    }
    for (Button* b : all) EXPECT_TRUE(seen.count(b)) << b->object().name << " is never reached";

    // "a" is the finger: the focused button clicks once, on its release.
    Button* target = all.back();
    int clicks = 0;
    target->click_listeners.push_back([&] { ++clicks; });
    ui->set_pad_focus(target);
    h.pad_button(SDL_CONTROLLER_BUTTON_A, true);
    h.step();
    EXPECT_TRUE(target->pressed);
    EXPECT_EQ(clicks, 0);
    h.pad_button(SDL_CONTROLLER_BUTTON_A, false);
    h.step();
    EXPECT_EQ(clicks, 1);
}

}  // namespace

namespace {

// A score level on the controller: "a" is the gas, "x" the brake, the stick leans the bike.
TEST(ScorePad, GasBrakeAndLeansAreHeldLikeTheirButtons) {
    zulan::register_game_types(Registry::global());
    testkit::Harness h;
    ASSERT_TRUE(h.load("score_1"));
    h.step(30);
    h.pad_connect();
    struct Case {
        const char* button;
        SDL_GameControllerButton pad;
        Vec2 stick;
    };
    for (Case c : {Case{"btn_tak1", SDL_CONTROLLER_BUTTON_A, {}},
                   Case{"btn_tak2", SDL_CONTROLLER_BUTTON_X, {}},
                   Case{"btn_rotationback", SDL_CONTROLLER_BUTTON_INVALID, {-0.9f, 0}},
                   Case{"btn_rotationfront", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {}}}) {
        SCOPED_TRACE(c.button);
        GameObject* o = h.find(c.button);
        ASSERT_NE(o, nullptr);
        auto* b = o->get<Button>();
        if (c.pad != SDL_CONTROLLER_BUTTON_INVALID)
            h.pad_button(c.pad, true);
        else
            h.pad_stick(c.stick.x, c.stick.y);
        h.step(3);
        EXPECT_TRUE(b->pressed);
        if (c.pad != SDL_CONTROLLER_BUTTON_INVALID)
            h.pad_button(c.pad, false);
        else
            h.pad_stick(0, 0);
        h.step();
        EXPECT_FALSE(b->pressed);
    }
    h.pad_tap(SDL_CONTROLLER_BUTTON_START);
    GameObject* pause = h.find("panel_pouse");
    ASSERT_NE(pause, nullptr);
    EXPECT_TRUE(pause->active_in_hierarchy()) << "Start pauses";
}

}  // namespace
