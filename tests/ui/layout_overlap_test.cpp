// Every scene that exists, laid out on four screens (16:9, a 20:9 phone, a 4:3 tablet, 16:10),
// each with and without a safe-area inset: once it has settled (pop-in motions over), no two of
// its elements overlap and none leaves the safe area (the rule of docs/CONTENT.md, "Screen
// layout"). Scenes with panels that open are also checked with each panel opened by its button.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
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
#include "engine/ui/ui_system.hpp"
#include "game/game_types.hpp"
#include "tests/support/pinned_fonts.hpp"
#include "tests/support/scene_files.hpp"

using namespace zl;

namespace {

struct Screen {
    int w, h;
    std::string name() const { return fmt::format("{}x{}", w, h); }
};
constexpr Screen kScreens[] = {{1280, 720}, {2400, 1080}, {1024, 768}, {1920, 1200}};

// A display cutout on the left of a phone held sideways, a rounded corner on the right and the
// home bar along the bottom, in screen pixels, scaled with the screen's height.
Insets cutout(const Screen& s) {
    const float k = s.h / 1080.0f;
    return {96 * k, 0, 32 * k, 24 * k};
}

// A state of a scene beyond its first settled frames: buttons tapped in order (an object path;
// "back" for the device back key; "show <path>" shows a panel its scene opens only on its way
// out; "wait <frames>" for a longer motion), each followed by time for the panel to open.
struct State {
    const char* scene;
    const char* name;
    std::vector<std::string> taps;
};

const char* const kButtons = "Canvas/panel_buttns/";
const char* const kShopWelcome = "Canvas/garage/popup_tutrial/card/btn_ok";
const std::vector<State> kStates = {
    {"menu", "mode choice", {std::string(kButtons) + "btn_play"}},
    {"menu", "level map", {std::string(kButtons) + "btn_play", "Canvas/panel_choose/card_story"}},
    {"menu", "settings", {std::string(kButtons) + "btn_setting"}},
    {"menu", "lucky wheel", {std::string(kButtons) + "btn_wheel"}},
    {"menu",
     "wheel prize",
     {std::string(kButtons) + "btn_wheel", "Canvas/wheel_luky/wheel/btn_spin", "wait 600"}},
    {"menu", "daily reward", {std::string(kButtons) + "btn_louk"}},
    {"menu", "about us", {std::string(kButtons) + "btn_us"}},
    {"menu", "quit question", {"back"}},
    {"menu", "loading", {"show Canvas/Panel_loading"}},
    {"shop", "bikes", {kShopWelcome}},
    {"shop", "clothes", {kShopWelcome, "Canvas/garage/tabs/tab_cloths"}},
    {"shop", "dialogue", {kShopWelcome, "Canvas/garage/tabs/tab_dialog"}},
    {"shop", "special rides", {kShopWelcome, "Canvas/garage/btn_special"}},
    {"shop", "buying a bike", {kShopWelcome, "Canvas/garage/btn_next", "Canvas/garage/btn_buy"}},
    {"shop",
     "buying an outfit",
     {kShopWelcome, "Canvas/garage/tabs/tab_cloths", "Canvas/garage/popup_tutrial2/card/btn_ok",
      "Canvas/garage/panel_T_shirt/btn_next_cloths", "Canvas/garage/panel_T_shirt/btn_buy_cloths"}},
    {"menu_scores", "levels after the ranks", {"Canvas/tab_2", "Canvas/tab_0"}},
    {"menu_scores", "bikes", {"Canvas/tab_1"}},
    {"menu_scores", "leaderboards", {"Canvas/tab_2"}},
    {"menu_scores", "display name", {"Canvas/tab_2", "Canvas/page_board/board/btn_register"}},
    {"story", "page 2", {"Canvas/btn_next"}},
    {"story", "page 3", {"Canvas/btn_next", "Canvas/btn_next"}},
    {"story", "page 4", {"Canvas/btn_next", "Canvas/btn_next", "Canvas/btn_next"}},
    {"dialogue_1", "second line", {"Canvas/btn_next"}},
    {"dialogue_2", "second line", {"Canvas/btn_next"}},
    {"dialogue_3", "second line", {"Canvas/btn_next"}},
    {"dialogue_4", "second line", {"Canvas/btn_next"}},
    {"dialogue_5", "second line", {"Canvas/btn_next"}},
    {"dialogue_6", "second line", {"Canvas/btn_next"}},
    {"dialogue_7", "second line", {"Canvas/btn_next"}},
    {"cinematic_1", "two seconds on", {"wait 120"}},
    {"cinematic_2", "two seconds on", {"wait 120"}},
    {"cinematic_3", "two seconds on", {"wait 120"}},
};

// (scene, screen) pairs that still fail, to be fixed and taken off this list: a pair listed here
// that passes fails the test, so the list only shrinks.
// clang-format off
const std::set<std::string> kKnownFailures = {
};
// clang-format on

class LayoutOverlap : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override { zulan::register_game_types(Registry::global()); }
    void TearDown() override { log::set_quiet(false); }

    // The problems of one state at one screen; each line names the state and the elements.
    std::vector<std::string> check(const std::string& scene, const Screen& s, bool inset,
                                   const State* state) {
        std::vector<std::string> out;
        const std::string where =
            fmt::format("{} {}{} [{}]", scene, s.name(), inset ? " with a cutout inset" : "",
                        state ? state->name : "settled");
        testkit::Harness h;
        h.store().set_int("story", 1);  // the opening story seen: the play button opens the map
        h.world().input().screen_size = {float(s.w), float(s.h)};
        if (inset) h.world().input().safe_area = cutout(s);
        log::set_quiet(true);
        if (!h.load(scene)) {
            out.push_back(where + ": does not load");
            return out;
        }
        h.step(150);
        if (state)
            for (const std::string& tap : state->taps) {
                if (tap == "back")
                    h.back_key();
                else if (tap.starts_with("wait "))
                    h.step(std::stoi(tap.substr(5)));
                else if (tap.starts_with("show ")) {
                    if (GameObject* o = h.find_path(tap.substr(5)))
                        o->set_active(true);
                    else
                        out.push_back(where + ": no object " + tap.substr(5));
                } else if (!h.click_button(tap))
                    out.push_back(where + ": no button " + tap);
                h.step(90);
            }
        if (h.world().scenes().active_name() != scene) {
            out.push_back(where + ": left for " + h.world().scenes().active_name());
            return out;
        }
        if (inset) {
            // The cutout must reach the layout: a safe area as wide as the screen would let
            // every check pass without testing the inset at all.
            const Rect safe = ui_root_rect(h.world());
            const float k = canvas_scale(h.world());
            if (!(safe.w * k < s.w - 1 && safe.h * k < s.h - 1))
                out.push_back(
                    fmt::format("{}: the cutout inset does not reach the layout "
                                "(safe area {:.0f} x {:.0f} canvas units)",
                                where, safe.w, safe.h));
        }
        for (const auto& p : testkit::layout_problems(h.world(), text_))
            out.push_back(where + ": " + p.describe());
        return out;
    }

    text::TextRenderer text_{text::TextRenderer::Limits{}, test::pinned_font_dirs()};
};

TEST_P(LayoutOverlap, NoElementsOverlapOrLeaveTheSafeArea) {
    const std::string& scene = GetParam();
    std::vector<const State*> states{nullptr};
    for (const State& st : kStates)
        if (scene == st.scene) states.push_back(&st);
    for (const Screen& s : kScreens) {
        std::vector<std::string> problems;
        for (bool inset : {false, true})
            for (const State* st : states) {
                auto p = check(scene, s, inset, st);
                problems.insert(problems.end(), p.begin(), p.end());
            }
        const std::string pair = scene + " " + s.name();
        if (kKnownFailures.count(pair)) {
            EXPECT_FALSE(problems.empty()) << pair << " passes now: take it off kKnownFailures";
            continue;
        }
        const size_t shown = std::min<size_t>(problems.size(), 40);
        for (size_t i = 0; i < shown; ++i) ADD_FAILURE() << problems[i];
        if (problems.size() > shown)
            ADD_FAILURE() << pair << ": " << problems.size() - shown << " more";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryScene, LayoutOverlap,
                         ::testing::ValuesIn(zl::test::every_scene_file()),
                         [](const auto& info) { return info.param; });

}  // namespace
