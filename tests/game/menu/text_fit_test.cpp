// Texts of the menu and of the story ride's panels fit the boxes they are given: every label is
// laid out at its own size, wrapped at its box's width, and must not need more lines than the
// box is tall (a title wrapping out of its header band, a caption spilling over a button).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/registry.hpp"
#include "engine/testing/harness.hpp"
#include "engine/text/text_renderer.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/widgets.hpp"
#include "game/game_types.hpp"
#include "game/ride/Gamemanager.hpp"

using namespace zl;

namespace {

TEST(TextFit, EveryMenuAndRidePanelLabelFitsItsBox) {
    zulan::register_game_types(Registry::global());
    text::TextRenderer tr;
    // The canvas drawn at the reference resolution (scale 1): sizes are in canvas units.
    for (const char* scene : {"menu", "ride_1"}) {
        SCOPED_TRACE(scene);
        testkit::Harness h;
        h.world().input().screen_size = {1920, 1080};
        ASSERT_TRUE(h.load(scene));
        // The ride's pause panel joins the HUD on the first pause.
        if (auto* gm = h.world().find_first<zulan::Gamemanager>(true)) {
            h.step(2);
            gm->btn_pause();
            ASSERT_NE(h.find("Panel_pause"), nullptr);
        }
        h.world().walk([&](GameObject& o) {
            auto* t = o.get<Text>();
            auto* rt = o.get<RectTransform>();
            if (!t || !rt || t->text.empty()) return true;
            const Rect r = rt->canvas_rect();
            text::TextStyle style;
            style.font = t->font;
            style.size_px = std::max(1, int(std::lround(t->font_size)));
            style.bold = t->bold;
            style.wrap_width = int(std::lround(r.w));
            auto laid = tr.render(style, t->text);
            const int fits = std::max(1, int(r.h / laid->height + 0.25f));
            EXPECT_LE(laid->line_count, fits)
                << o.path() << ": \"" << t->text << "\" takes " << laid->line_count
                << " lines in a box of " << r.w << " x " << r.h;
            EXPECT_LE(laid->width, int(std::lround(r.w)) + 1) << o.path() << ": " << t->text;
            return true;
        });
    }
}

}  // namespace
