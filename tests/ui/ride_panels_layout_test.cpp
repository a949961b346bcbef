// The panels a story ride and a score level open while they are played (pause, game over, the
// fuel offer, victory with a level-up, the gift, rating and extra panels after a victory, a lost
// boss race, the score level's pause, continue and finish) and the ride's chaser markers and
// truck warnings all at once, each brought up the way the game brings it up, on the four screens
// with and without a cutout inset: the screen layout rule holds (docs/CONTENT.md, "Screen
// layout"), and nothing of the ride's display peeks out from behind a panel that has no dimmer
// of its own.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"
#include "engine/testing/layout_check.hpp"
#include "engine/text/text_renderer.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/widgets.hpp"
#include "game/game_types.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/score/gamemanager2.hpp"
#include "tests/support/pinned_fonts.hpp"

using namespace zl;

namespace {

struct Screen {
    int w, h;
};
constexpr Screen kScreens[] = {{1280, 720}, {2400, 1080}, {1024, 768}, {1920, 1200}};

Insets cutout(const Screen& s) {
    const float k = s.h / 1080.0f;
    return {96 * k, 0, 32 * k, 24 * k};
}

zulan::Gamemanager& ride(testkit::Harness& h) {
    return *h.find("GameManager")->get<zulan::Gamemanager>();
}

zulan::gamemanager2& score(testkit::Harness& h) {
    return *h.find("GameManager")->get<zulan::gamemanager2>();
}

// The target bar full: the next frame ends the ride.
void reach_the_target(testkit::Harness& h) {
    ride(h).bar_target->fill_amount = 1;
}

struct PanelState {
    const char* scene;
    const char* name;
    std::function<void(testkit::Harness&)> bring_up;  // then 90 frames pass
    const char* panel;                                // the object that must show afterwards
    // Nothing of the display may show behind it; false for a panel that dims the whole screen
    // and for pieces of the display itself.
    bool clear_behind = true;
    bool riding = false;  // the ride goes on: its buttons stay
};

const std::vector<PanelState> kStates = {
    {"ride_1", "pause", [](auto& h) { h.click_button("Canvas/panel_move/btn_pause"); },
     "Panel_pause", false},
    {"ride_1", "game over", [](auto& h) { ride(h).game_over(); }, "panel_gameOver"},
    {"ride_1", "fuel offer", [](auto& h) { ride(h).bar_petrol->fill_amount = 0; }, "Panel_ADS"},
    {"ride_1", "victory with a level-up",
     [](auto& h) {
         h.store().set_float("skill", 0.97f);  // the skill phase fills the bar: "Level_up"
         reach_the_target(h);
     },
     "Level_up"},
    {"ride_1", "victory, coins landed",
     [](auto& h) {
         ride(h).txttak = 600;  // a long wheelie: coins fly to the panel's counter
         reach_the_target(h);
         h.step(900);
     },
     "victory_panel"},
    {"ride_3", "lost race", reach_the_target, "panel_Failure"},  // the rival is far ahead
    {"ride_3", "gift",
     [](auto& h) {
         h.find("gholam")->set_position({-50, -1.5f});  // the race won
         reach_the_target(h);
         h.step(240);
     },
     "panel_Gift"},
    {"ride_4", "rating",
     [](auto& h) {
         reach_the_target(h);
         h.step(240);  // the skill phase, then the panel in front of the victory panel
     },
     "panel_star"},
    {"ride_5", "extra panel",
     [](auto& h) {
         reach_the_target(h);
         h.step(240);  // the skill phase, then the panel in front of the victory panel
     },
     "Panel_tapsell"},
    {"ride_11", "every marker and warning",
     [](auto& h) {
         // A police unit, a gangster and a parked police car after the rider, and trucks in
         // both lanes, all at once.
         for (const char* m : {"bg_P", "bg_W", "bg_G"})
             h.find(m)->template get<Image>()->color = {1, 1, 1, 1};
         for (const char* w : {"warning_up", "warning_down"}) h.find(w)->set_active(true);
     },
     "warning_down", false, true},
    {"score_1", "pause", [](auto& h) { h.click_button("btn_pouse"); }, "panel_pouse"},
    {"score_1", "continue offer", [](auto& h) { score(h).Open_panel_ADS(); }, "Panel_ADS"},
    {"score_1", "finish",
     [](auto& h) {
         // As the finish line does: the win, and the ride buttons hidden.
         score(h).Win();
         h.find("Panel_move")->set_active(false);
     },
     "effect_win"},
};

bool overlaps(const Rect& a, const Rect& b) {
    const float t = testkit::kLayoutTolerance;
    return std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x) > t &&
           std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y) > t;
}

class RidePanelsLayout : public ::testing::TestWithParam<PanelState> {
  protected:
    void SetUp() override { zulan::register_game_types(Registry::global()); }
    void TearDown() override { log::set_quiet(false); }
    text::TextRenderer text_{text::TextRenderer::Limits{}, test::pinned_font_dirs()};
};

TEST_P(RidePanelsLayout, FitsEveryScreenAndHidesNothingBehindIt) {
    const PanelState& st = GetParam();
    for (const Screen& s : kScreens)
        for (bool inset : {false, true}) {
            SCOPED_TRACE(fmt::format("{} [{}] {}x{}{}", st.scene, st.name, s.w, s.h,
                                     inset ? " with a cutout inset" : ""));
            testkit::Harness h;
            h.world().input().screen_size = {float(s.w), float(s.h)};
            if (inset) h.world().input().safe_area = cutout(s);
            log::set_quiet(true);  // a race without a rival says so, as it should
            ASSERT_TRUE(h.load(st.scene));
            h.step(200);  // past a race's opening countdown
            st.bring_up(h);
            h.step(90);
            ASSERT_EQ(h.world().scenes().active_name(), st.scene);
            GameObject* panel = h.find(st.panel);
            ASSERT_TRUE(panel && panel->active_in_hierarchy()) << st.panel << " is not shown";

            for (const auto& p : testkit::layout_problems(h.world(), text_))
                ADD_FAILURE() << p.describe();

            // The riding controls go with the ride, the brake-pad bar with them.
            if (GameObject* lent = h.find("Lent");
                lent && !st.riding && std::string(st.scene) != "score_1") {
                EXPECT_FALSE(lent->active_in_hierarchy()) << "the brake-pad bar shows";
            }

            if (!st.clear_behind) continue;
            // The panel's own rectangle: what shows outside it must lie clear of it.
            GameObject* card = h.find(st.panel);
            for (GameObject* p = card; p; p = p->parent())
                if (auto* rt = p->get<RectTransform>(); rt && rt->layout == LayoutRole::Modal) {
                    card = p;
                    break;
                }
            const Rect box = drawn_bounds(*card, card->get<RectTransform>()->canvas_rect());
            for (const auto& e : testkit::layout_elements(h.world(), text_))
                if (e.object != card && !e.object->is_descendant_of(card) && overlaps(e.rect, box))
                    ADD_FAILURE() << e.object->path() << " shows behind " << card->path();
        }
}

INSTANTIATE_TEST_SUITE_P(Panels, RidePanelsLayout, ::testing::ValuesIn(kStates),
                         [](const auto& info) {
                             std::string n = std::string(info.param.scene) + "_" + info.param.name;
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace

namespace {

// The brake-pad bar lives with the riding buttons, which a race hides for its opening countdown:
// the rider must still find it, so a brake wears the pad in every ride, races included.
TEST(RideBrakePadBar, EveryRideWearsItsPadOnTheBrake) {
    zulan::register_game_types(Registry::global());
    for (int n = 1; n <= 19; ++n) {
        const std::string scene = fmt::format("ride_{}", n);
        SCOPED_TRACE(scene);
        testkit::Harness h;
        log::set_quiet(true);
        ASSERT_TRUE(h.load(scene));
        h.step(200);  // past a race's countdown
        GameObject* bar = h.find("Lent");
        ASSERT_TRUE(bar && bar->active_in_hierarchy());
        Image* pad = bar->get<Image>();
        ASSERT_NE(pad, nullptr);
        const float before = pad->fill_amount;
        h.key_down("B");
        h.step(2);
        h.key_up("B");
        h.step(2);
        EXPECT_GT(pad->fill_amount, before) << "the brake did not wear the pad";
    }
}

}  // namespace
