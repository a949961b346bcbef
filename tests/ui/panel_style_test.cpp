// One panel style across every scene (docs/CONTENT.md, "Panels"): every panel that opens over a
// scene ("layout": "modal") dims the screen behind it, its corner close button (the round cross)
// sits at the top left of the card it closes, and its title is in the card's lapis band on the
// right, right-aligned, bold and chalk-white. Every scene of content/scenes is built, each panel
// checked whether it shows or not; the story ride's pause panel, spawned at the first pause, too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/widgets.hpp"
#include "game/game_types.hpp"
#include "tests/support/scene_files.hpp"

using namespace zl;

namespace {

// The style's pieces.
const char* const kCard = "panel_bg";  // the card art with the lapis band
const Color kBand{0x2F / 255.0f, 0x5D / 255.0f, 0xC8 / 255.0f, 1};   // a plain band's colour
const Color kTitle{0xFF / 255.0f, 0xF8 / 255.0f, 0xEC / 255.0f, 1};  // chalk
const char* const kCornerClose[] = {"round_close", "shop_btn_close"};

bool same(const Color& a, const Color& b) {
    auto near = [](float x, float y) { return std::abs(x - y) < 0.01f; };
    return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b) && near(a.a, b.a);
}

const RectTransform* rect_of(const GameObject* o) {
    return o ? o->get<RectTransform>() : nullptr;
}

bool modal(const GameObject& o) {
    const RectTransform* rt = o.get<RectTransform>();
    return rt && rt->layout == LayoutRole::Modal;
}

const Image* image_of(const GameObject* o) {
    const Image* img = o ? o->get<Image>() : nullptr;
    return img && img->enabled() && img->color.a > 0 ? img : nullptr;
}

const GameObject* child(const GameObject* o, const std::string& name) {
    if (!o) return nullptr;
    for (auto& c : o->children())
        if (c->name == name) return c.get();
    return nullptr;
}

const GameObject* modal_above(const GameObject& o) {
    for (const GameObject* p = o.parent(); p; p = p->parent())
        if (modal(*p)) return p;
    return nullptr;
}

// The panel dims (or covers) the screen behind it: its own dim, an image of its own stretched
// over its parent (a dimmer, or a cover of the whole screen), a "dim" child, or, for a panel
// that opens on another panel, a see-through image of its own over that panel, which dims.
bool dims(const GameObject& panel) {
    const RectTransform* rt = panel.get<RectTransform>();
    if (rt->dim.a > 0) return true;
    if (image_of(&panel) && rt->stretched()) return true;
    if (image_of(child(&panel, "dim"))) return true;
    if (const GameObject* outer = modal_above(panel)) return image_of(&panel) && dims(*outer);
    return false;
}

// A button with a caption under it (the quit question's "no") is one of a row, not a corner
// button.
bool captioned(const GameObject& o) {
    for (auto& c : o.children()) {
        const Text* t = c->get<Text>();
        if ((t && !t->text.empty()) || captioned(*c)) return true;
    }
    return false;
}

struct Centre {
    float x, y;
};
Centre centre(const Rect& r) {
    return {r.x + r.w / 2, r.y + r.h / 2};
}

// Every problem of the panels of the built scene, each naming the panel and the piece.
std::vector<std::string> problems(World& w) {
    std::vector<std::string> out;
    std::vector<const GameObject*> panels;
    w.walk([&](GameObject& o) {
        if (modal(o)) panels.push_back(&o);
        return true;
    });
    for (const GameObject* panel : panels) {
        const std::string name = panel->path();
        if (!dims(*panel)) out.push_back(name + ": does not dim the screen behind it");
        std::vector<const GameObject*> inside;
        std::function<void(const GameObject&)> collect = [&](const GameObject& o) {
            for (auto& c : o.children()) {
                if (modal(*c)) continue;  // a panel of its own
                inside.push_back(c.get());
                collect(*c);
            }
        };
        collect(*panel);
        for (const GameObject* o : inside) {
            const GameObject* holder = o->parent();
            const RectTransform* ort = rect_of(o);
            const RectTransform* hrt = rect_of(holder);
            if (!ort || !hrt) continue;
            const Rect card = hrt->canvas_rect(), box = ort->canvas_rect();
            const Centre c = centre(box), k = centre(card);
            const Image* img = o->get<Image>();
            const bool corner_close = o->get<Button>() && img && !captioned(*o) &&
                                      std::any_of(std::begin(kCornerClose), std::end(kCornerClose),
                                                  [&](const char* s) { return img->sprite == s; });
            if (corner_close && !(c.x < k.x && c.y > card.y + 0.75f * card.h))
                out.push_back(
                    fmt::format("{}: the close button is not at the top left of {} "
                                "(at {:.0f}, {:.0f} from its middle)",
                                o->path(), holder->name, c.x - k.x, c.y - k.y));
            const Text* t = o->get<Text>();
            if (o->name != "title" || !t) continue;
            if (!(c.x > k.x && c.y > card.y + 0.7f * card.h))
                out.push_back(fmt::format("{}: the title is not in the band on the right of {}",
                                          o->path(), holder->name));
            if (t->align != TextAlign::Right || !t->bold || !same(t->color, kTitle))
                out.push_back(o->path() + ": the title is not right-aligned bold chalk");
            const Image* own = image_of(holder);
            const Image* card_art = image_of(child(holder, "card"));
            const Image* header = image_of(child(holder, "header"));
            const bool band = (own && own->sprite == kCard) ||
                              (card_art && card_art->sprite == kCard) ||
                              (header && header->sprite.empty() && same(header->color, kBand));
            if (!band) out.push_back(o->path() + ": the title has no lapis band behind it");
        }
    }
    return out;
}

class PanelStyle : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        zulan::register_game_types(Registry::global());
        log::set_quiet(true);
    }
    void TearDown() override { log::set_quiet(false); }
};

TEST_P(PanelStyle, EveryPanelDimsClosesTopLeftAndHasTheBandTitle) {
    testkit::Harness h;
    h.world().input().screen_size = {1920, 1080};
    ASSERT_TRUE(h.load(GetParam()));
    h.step(2);
    if (GetParam() == "ride_1") {
        h.back_key();  // the first pause spawns the pause panel
        h.step(2);
        ASSERT_NE(h.find("Panel_pause"), nullptr);
    }
    for (const std::string& p : problems(h.world())) ADD_FAILURE() << GetParam() << ": " << p;
}

INSTANTIATE_TEST_SUITE_P(EveryScene, PanelStyle, ::testing::ValuesIn(zl::test::every_scene_file()),
                         [](const auto& info) { return info.param; });

// The check itself finds each fault: a panel with no dim, a close button on the right and a
// title in the middle of a card of another art.
TEST(PanelStyleCheck, NamesAPanelWithoutDimACloseOnTheRightAndAStrayTitle) {
    zulan::register_game_types(Registry::global());
    testkit::Harness h;
    h.world().input().screen_size = {1920, 1080};
    log::set_quiet(true);
    const char* scene = R"({"format": 1, "objects": [{"name": "Canvas", "components": [
      {"type": "Canvas"},
      {"type": "RectTransform", "anchor_min": [0, 0], "anchor_max": [1, 1], "size_delta": [0, 0]}],
     "children": [{"name": "panel", "components": [
        {"type": "RectTransform", "layout": "modal", "size_delta": [900, 600]},
        {"type": "Image", "sprite": "shop_popup"}],
       "children": [
        {"name": "btn_close", "components": [
          {"type": "RectTransform", "anchored_position": [380, 240], "size_delta": [96, 96]},
          {"type": "Image", "sprite": "round_close"}, {"type": "Button"}]},
        {"name": "title", "components": [
          {"type": "RectTransform", "anchored_position": [0, 240], "size_delta": [820, 90]},
          {"type": "Text", "text": "x", "color": "#FFF8EC", "bold": true}]}]}]}]})";
    h.content().add_scene("bad_panel", nlohmann::json::parse(scene));
    ASSERT_TRUE(h.load("bad_panel"));
    h.step(1);
    std::vector<std::string> p = problems(h.world());
    log::set_quiet(false);
    auto has = [&](const char* what) {
        return std::any_of(p.begin(), p.end(),
                           [&](const std::string& s) { return s.find(what) != std::string::npos; });
    };
    EXPECT_TRUE(has("does not dim"));
    EXPECT_TRUE(has("close button is not at the top left"));
    EXPECT_TRUE(has("not in the band on the right"));
    EXPECT_TRUE(has("not right-aligned"));
    EXPECT_TRUE(has("no lapis band"));

    // The same panel in the style passes.
    h.find("panel")->get<RectTransform>()->dim = {0.17f, 0.13f, 0.2f, 0.6f};
    h.find("panel")->get<Image>()->sprite = kCard;
    h.find("btn_close")->get<RectTransform>()->anchored_position = {-380, 240};
    auto* title = h.find("title");
    title->get<RectTransform>()->anchored_position = {235, 243};
    title->get<RectTransform>()->size_delta = {370, 90};
    title->get<Text>()->align = TextAlign::Right;
    EXPECT_EQ(problems(h.world()), std::vector<std::string>{});
}

}  // namespace
