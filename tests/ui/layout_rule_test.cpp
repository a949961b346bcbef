// The screen layout rule on a small canvas built in code: what it flags (overlaps, exits from the
// safe area, a text spilling out of its box onto a neighbour or off the button it is written on)
// and what it passes over (an element and what lies inside it, stretched backdrops, decorative
// pictures, what a modal panel covers, scrolled content, hidden and transparent elements), with
// pop-in scales applied.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "engine/testing/layout_check.hpp"
#include "engine/text/text_renderer.hpp"
#include "tests/support/pinned_fonts.hpp"
#include "tests/ui/ui_fixture.hpp"

using namespace zl;
using zl::ui_test::UiFixture;

namespace {

struct LayoutRule : UiFixture {
    text::TextRenderer tr{text::TextRenderer::Limits{}, test::pinned_font_dirs()};

    GameObject& image(GameObject& parent, const std::string& name, Vec2 pos, Vec2 size) {
        GameObject& o = element(parent, name, pos, size);
        o.add<Image>();
        return o;
    }

    // Each problem as "a | b" (names, the pair in scene order) or "a | safe area".
    std::set<std::string> problems() {
        std::set<std::string> out;
        for (const auto& p : testkit::layout_problems(h.world(), tr))
            out.insert(p.a->name + " | " + (p.b ? p.b->name : "safe area"));
        return out;
    }
};

TEST_F(LayoutRule, FlagsOverlapsAndExitsAndPassesOverWhatTheRuleExempts) {
    // Canvas 1280 x 720, origin bottom-left; positions are from its centre.
    GameObject& c = canvas();
    GameObject& backdrop = image(c, "backdrop", {0, 0}, {0, 0});
    backdrop.get<RectTransform>()->anchor_min = {0, 0};
    backdrop.get<RectTransform>()->anchor_max = {1, 1};

    button(c, "play", {0, 0}, {200, 80});
    image(*h.find("play"), "icon", {-60, 0}, {60, 60});  // on its button: fine
    image(c, "badge", {150, 0}, {200, 80});              // over the play button's right end
    image(c, "hero", {-100, 0}, {200, 200}).get<RectTransform>()->layout = LayoutRole::Decorative;
    image(c, "ghost", {0, -20}, {100, 100}).get<Image>()->color.a = 0;
    image(c, "hidden", {0, 20}, {100, 100}).set_active(false);
    image(c, "edge", {600, 300}, {120, 160});  // past the right and the top edges

    // A modal panel over the play button: its own two buttons overlap each other.
    GameObject& panel = image(c, "panel", {0, 0}, {500, 300});
    panel.get<RectTransform>()->layout = LayoutRole::Modal;
    button(panel, "yes", {-60, -80}, {160, 60});
    button(panel, "no", {60, -80}, {160, 60});

    // A scroll view along the bottom whose content runs off the screen and under the play
    // button; its items are compared among themselves only.
    GameObject& view = element(c, "view", {0, -300}, {1280, 120});
    view.add<ScrollView>();
    GameObject& content = element(view, "content", {0, 0}, {3000, 120});
    image(content, "item_0", {-1400, 0}, {200, 100});
    image(content, "item_1", {-1250, 0}, {200, 100});
    image(content, "item_far", {0, 300}, {200, 100});

    // Popping in at half scale about its centre it clears its neighbour; at full size it would
    // not.
    image(c, "popping", {-300, 200}, {200, 100});
    image(c, "neighbour", {-170, 200}, {100, 100});
    h.find("popping")->set_local_scale({0.5f, 0.5f});
    Rect drawn =
        drawn_bounds(*h.find("popping"), h.find("popping")->get<RectTransform>()->canvas_rect());
    EXPECT_EQ(drawn, (Rect{290, 535, 100, 50}));
    // A parent scaled up carries its child onto another element.
    GameObject& group = element(c, "group", {-400, -150}, {10, 10});
    group.set_local_scale({3, 3});
    image(group, "grown", {40, 0}, {20, 20});  // drawn at canvas x 330..390
    image(c, "beside", {-265, -150}, {40, 40});

    EXPECT_EQ(problems(), (std::set<std::string>{"play | badge", "edge | safe area", "yes | no",
                                                 "item_0 | item_1", "grown | beside"}));
}

TEST_F(LayoutRule, ATextCountsWhereItsLettersAreDrawnAndTheSafeAreaMovesTheEdges) {
    GameObject& c = canvas();
    // A long word in a narrow box spills out on both sides, onto the image beside it.
    GameObject& label = element(c, "label", {0, 0}, {40, 60});
    auto& t = label.add<Text>();
    t.text = "موتورسواری";
    t.font_size = 40;
    image(c, "coin", {70, 0}, {50, 50});
    // A short word in a wide box does not reach its neighbour although the boxes overlap.
    GameObject& tag = element(c, "tag", {0, 200}, {400, 60});
    tag.add<Text>().text = "کم";
    image(c, "star", {150, 200}, {50, 50});
    // A caption laid out on its button spills out of it; one laid out under its button, like a
    // round button's name, is the button's neighbour, not its content.
    button(c, "go", {0, -200}, {60, 60});
    GameObject& caption = element(*h.find("go"), "caption", {0, 0}, {50, 40});
    caption.add<Text>().text = "موتورسواری";
    button(c, "round", {-400, -200}, {60, 60});
    GameObject& name = element(*h.find("round"), "name", {0, -60}, {200, 40});
    name.add<Text>().text = "موتورسواری";
    EXPECT_EQ(problems(), (std::set<std::string>{"label | coin", "caption | go"}));
    h.find("go")->set_active(false);

    // A cutout on the left: an element in the top-left corner by position, not by anchor, is
    // now inside the cutout's strip.
    image(c, "corner", {-600, 300}, {60, 60});
    EXPECT_EQ(problems(), (std::set<std::string>{"label | coin"}));
    h.world().input().safe_area = {80, 0, 0, 0};
    EXPECT_EQ(problems(), (std::set<std::string>{"label | coin", "corner | safe area"}));
}

TEST_F(LayoutRule, AScrolledPictureCoversItsWindowAlongTheAxesItScrolls) {
    struct Case {
        const char* name;
        float art_w, art_h, x;  // the picture's size and its position in the window
        bool sprite, vertical, bare;
    };
    const Case cases[] = {
        {"wider than the window", 1400, 720, 0, true, false, false},
        {"narrower: bare on both sides", 1200, 720, 0, true, false, true},
        {"wide enough but slid off one edge", 1400, 720, 100, true, false, true},
        {"short across the axis it does not scroll", 1400, 600, 0, true, false, false},
        {"short along the axis it scrolls", 1400, 600, 0, true, true, true},
        {"a plain colour, no picture", 600, 720, 0, false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        h.world().clear_scene();
        GameObject& c = canvas();
        GameObject& view = element(c, "map_view", {0, 0}, {1280, 720});
        auto& sv = view.add<ScrollView>();
        sv.vertical = k.vertical;
        GameObject& art = image(view, "map", {k.x, 0}, {k.art_w, k.art_h});
        art.get<Image>()->sprite = k.sprite ? "map_bg" : "";
        sv.content = art.ref();
        h.step();
        EXPECT_EQ(problems().count("map | map_view"), k.bare ? 1u : 0u);
    }
}

}  // namespace
