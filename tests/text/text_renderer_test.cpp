/*
 * Renders short Persian and Latin texts and judges the result by its pixels, its widths and the
 * log. The helpers at the top compare alpha, that is, how strongly a pixel is covered, so most
 * checks do not depend on the text colour. shape_count serves as the meter for the cache: it grows
 * when a text is shaped and stands still when a stored result is returned. The TextRender tests
 * skip without a font; the TextRenderNoFont ones bring their own folders.
 */
#include "engine/text/text_renderer.hpp"

#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/text/utf8.hpp"
#include "tests/text/text_fixture.hpp"

using namespace zl::text;
using zl::text::testing_support::ScratchDir;

namespace {

// pitch is the length of a row in bytes and can be more than four times the width, so the row is
// found in bytes first and x then steps in whole pixels. Nothing is checked: x and y must lie
// inside the surface.
std::uint32_t pixel(const SDL_Surface* s, int x, int y) {
    return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) +
                                                  static_cast<std::ptrdiff_t>(y) * s->pitch)[x];
}
// Alpha is the top byte of an ARGB pixel: 0x800A78E6 gives 128.
int alpha(const SDL_Surface* s, int x, int y) {
    return static_cast<int>(pixel(s, x, y) >> 24);
}

// Leftmost and rightmost inked columns within rows [y0, y1); {-1, -1} when blank.
std::pair<int, int> ink_span(const SDL_Surface* s, int y0, int y1) {
    int lo = -1;
    int hi = -1;
    // Rows outside the surface are cut off, so callers may pass a band that overshoots it.
    for (int y = std::max(0, y0); y < std::min(s->h, y1); ++y) {
        for (int x = 0; x < s->w; ++x) {
            if (alpha(s, x, y) > 0) {
                if (lo < 0 || x < lo) lo = x;
                hi = std::max(hi, x);
            }
        }
    }
    return {lo, hi};
}

// Where `piece` sits in `whole` (same height): the x with the least coverage difference, and
// that difference (0: pixel-exact).
std::pair<int, long> best_match(const RenderedText& whole, const RenderedText& piece) {
    // A difference of -1 means no position tried yet; it is also what comes back when piece is
    // wider than whole.
    std::pair<int, long> best{-1, -1};
    for (int x = 0; x + piece.width <= whole.width; ++x) {
        long d = 0;
        for (int y = 0; y < std::min(whole.height, piece.height); ++y) {
            for (int i = 0; i < piece.width; ++i) {
                d += std::abs(alpha(whole.surface, x + i, y) - alpha(piece.surface, i, y));
            }
        }
        // The strict comparison keeps the leftmost position when several match equally well.
        if (best.second < 0 || d < best.second) best = {x, d};
    }
    return best;
}

class TextRender : public ::testing::Test {
  protected:
    void SetUp() override {
        zl::log::set_quiet(true);
        zl::log::reset_counts();
        // Without a font the whole test is skipped here, before its body runs.
        if (find_font(kDefaultFontFamily).empty()) {
            GTEST_SKIP() << "no font installed (scripts/install-fonts or fonts-farsiweb)";
        }
        // Each test gets its own fixture, so tests may change this style freely without affecting
        // others.
        style.size_px = 28;
        style.color = {250, 200, 40, 255};
    }
    void TearDown() override { zl::log::set_quiet(false); }

    TextRenderer renderer;
    TextStyle style;
};

}  // namespace

TEST_F(TextRender, PersianLettersJoin) {
    // Joined (initial/medial/final) forms are narrower than the isolated ones; beh in
    // particular shrinks to a short tooth in the middle of a word.
    for (const std::string word : {"ببببب", "پیشنهاد", "مستطیل"}) {
        const auto whole = renderer.render(style, word);
        ASSERT_NE(whole->surface, nullptr) << word;
        // A surface alone could be blank, so this asks for real ink.
        EXPECT_GT(ink_span(whole->surface, 0, whole->height).second, 0) << word;
        int isolated = 0;
        for (char32_t c : utf8_decode(word)) {
            isolated += renderer.render(style, utf8_encode(std::u32string(1, c)))->width;
        }
        // Whole-number form of "less than 90 per cent": with 100 pixels of isolated letters the
        // word may take at most 89.
        EXPECT_LT(whole->width * 10, isolated * 9) << word;
        // A ZWNJ between the letters stops joining and brings the width back up.
        std::string apart;
        for (char32_t c : utf8_decode(word)) {
            // Nothing goes before the first letter, so five letters get four separators.
            if (!apart.empty()) apart += "\u200C";
            utf8_append(apart, c);
        }
        EXPECT_LT(whole->width, renderer.render(style, apart)->width) << word;
    }
}

TEST_F(TextRender, PersianRunsReadRightToLeft) {
    // "ا ب" is one right-to-left run: alef, first in memory, must land right of beh.
    const auto line = renderer.render(style, "ا ب");
    const auto alef = renderer.render(style, "ا");
    const auto beh = renderer.render(style, "ب");
    ASSERT_NE(line->surface, nullptr);
    // The space in the line keeps the two letters apart, so each one must appear in it exactly as
    // it does when rendered alone. A difference of 0 proves the position found is that letter and
    // not just the nearest likeness.
    const auto [alef_x, alef_diff] = best_match(*line, *alef);
    const auto [beh_x, beh_diff] = best_match(*line, *beh);
    EXPECT_EQ(alef_diff, 0);
    EXPECT_EQ(beh_diff, 0);
    EXPECT_GT(alef_x, beh_x);
}

TEST_F(TextRender, DigitsInPersianLineSitAtTheLeftInReadingOrder) {
    const auto line = renderer.render(style, "سکه 120");
    const auto digits = renderer.render(style, "120");
    // The trailing space belongs to the word's run and has to be rendered with it, otherwise the
    // two widths would not add up to the line's.
    const auto word = renderer.render(style, "سکه ");
    ASSERT_NE(line->surface, nullptr);
    ASSERT_NE(digits->surface, nullptr);
    EXPECT_TRUE(line->rtl);
    EXPECT_EQ(line->width, digits->width + word->width);
    // The line's left part is exactly the "120" run, pixel for pixel.
    ASSERT_EQ(line->height, digits->height);
    int differing = 0;
    for (int y = 0; y < digits->height; ++y) {
        for (int x = 0; x < digits->width; ++x) {
            // The comparison adds 1 for each pixel that differs.
            differing += alpha(line->surface, x, y) != alpha(digits->surface, x, y);
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(TextRender, SurfaceCarriesTheTextColourAndItsAlpha) {
    style.color = {10, 120, 230, 128};
    const auto r = renderer.render(style, "سلام Zulan");
    ASSERT_NE(r->surface, nullptr);
    EXPECT_EQ(r->surface->format->format, SDL_PIXELFORMAT_ARGB8888);
    int max_alpha = 0;
    for (int y = 0; y < r->height; ++y) {
        for (int x = 0; x < r->width; ++x) {
            // The mask drops alpha: 10, 120, 230 is 0x0A78E6. Fully transparent pixels are checked
            // too, so the colour must be the same over the whole surface and only alpha may vary.
            ASSERT_EQ(pixel(r->surface, x, y) & 0xFFFFFFu, 0x0A78E6u);
            max_alpha = std::max(max_alpha, alpha(r->surface, x, y));
        }
    }
    // The colour's own alpha caps the coverage: a fully covered pixel comes out near 128, with
    // some room below for rounding.
    EXPECT_GE(max_alpha, 120);
    EXPECT_LE(max_alpha, 128);
}

TEST_F(TextRender, SameTextShapesOnce) {
    renderer.render(style, "سکه 120");
    const auto after_first = renderer.shape_count();
    EXPECT_GT(after_first, 0u);
    const auto a = renderer.render(style, "سکه 120");
    const auto b = renderer.render(style, "سکه 120");
    EXPECT_EQ(renderer.shape_count(), after_first);
    // The handles themselves are equal, so the second call returned the stored result and not a
    // copy that looks the same.
    EXPECT_EQ(a, b);

    // A steady frame of several labels shapes nothing after the first frame.
    const std::vector<std::string> frame = {"امتیاز", "سکه 120", "Level 3", "بنزین ۸۰٪", ""};
    for (const auto& t : frame) renderer.render(style, t);
    // Taken after one pass over the labels; the fifteen renders that follow must not raise it.
    const auto steady = renderer.shape_count();
    for (int i = 0; i < 3; ++i) {
        for (const auto& t : frame) renderer.render(style, t);
    }
    EXPECT_EQ(renderer.shape_count(), steady);

    // Any style change is a new entry.
    TextStyle other = style;
    other.color.g = 0;
    renderer.render(other, "سکه 120");
    EXPECT_GT(renderer.shape_count(), steady);
}

TEST_F(TextRender, LeastRecentlyUsedEntryIsDropped) {
    // Room for two entries and a budget of 1 GiB, so here only the number of entries can cause an
    // eviction.
    TextRenderer small(TextRenderer::Limits{2, std::size_t{1} << 30});
    const auto held = small.render(style, "اول");
    small.render(style, "دوم");
    small.render(style, "اول");  // touch: "دوم" is now the oldest
    small.render(style, "سوم");  // evicts "دوم"
    EXPECT_EQ(small.cache_size(), 2u);
    // Read again after the evictions, so that the next two checks tell a hit from a miss: the
    // touched text is still stored, the dropped one has to be shaped anew.
    auto count = small.shape_count();
    small.render(style, "اول");
    EXPECT_EQ(small.shape_count(), count);
    small.render(style, "دوم");
    EXPECT_GT(small.shape_count(), count);

    // A held result outlives its eviction.
    for (const char* t : {"۱", "۲", "۳"}) small.render(style, t);
    ASSERT_NE(held->surface, nullptr);
    EXPECT_GT(ink_span(held->surface, 0, held->height).second, 0);

    // The byte budget evicts too, but always keeps the newest entry.
    TextRenderer tiny(TextRenderer::Limits{100, 1});
    tiny.render(style, "اول");
    tiny.render(style, "دوم");
    // Any image is larger than the 1-byte budget, so the second render pushes out the first but
    // stays itself, which leaves the cache over its limit.
    EXPECT_EQ(tiny.cache_size(), 1u);
    EXPECT_GT(tiny.cache_bytes(), 1u);
}

TEST_F(TextRender, WrapsByWordsAndAlignsPersianRight) {
    const std::string text = "این یک متن طولانی است که باید در چند خط شکسته شود و 42 سکه";
    style.wrap_width = 260;
    // The alignment has not been set, so the right alignment checked below has to come from the
    // direction of the text.
    const auto right = renderer.render(style, text);
    ASSERT_NE(right->surface, nullptr);
    ASSERT_GE(right->line_count, 3);
    EXPECT_LE(right->width, 260);
    EXPECT_GT(right->width, 150);

    const int skip = (right->height - 1) / right->line_count;  // rough band per line
    auto last_line = [&](const RenderedText& r) {
        const int top = r.height - skip;
        // Starting a quarter of a band lower keeps tails that hang down from the line above out of
        // the measurement.
        return ink_span(r.surface, top + skip / 4, r.height);
    };
    // The last line is short; right-aligned it hugs the right edge, left-aligned the left.
    const int bearing = style.size_px / 2;  // side bearings differ from face to face
    const auto [r_lo, r_hi] = last_line(*right);
    // Needs a last line clearly shorter than the block. Another text or wrap width can break
    // differently and fill that line, so change them with care.
    EXPECT_GT(r_lo, right->width / 3);
    EXPECT_GT(r_hi, right->width - bearing);

    style.align = Align::Left;
    const auto left = renderer.render(style, text);
    // Alignment moves lines but must not change where they break.
    EXPECT_EQ(left->line_count, right->line_count);
    const auto [l_lo, l_hi] = last_line(*left);
    EXPECT_LT(l_lo, bearing);
    EXPECT_LT(l_hi, left->width * 2 / 3);

    style.align = Align::Center;
    const auto mid = renderer.render(style, text);
    const auto [c_lo, c_hi] = last_line(*mid);
    // Compares the blank space on both sides: in a width of 250 with ink from 80 to 169, the left
    // gap is 80 and the right one 250 - 1 - 169 = 80.
    EXPECT_NEAR(c_lo, mid->width - 1 - c_hi, bearing);
}

TEST_F(TextRender, EnglishParagraphsAlignLeftByDefault) {
    style.wrap_width = 200;
    const auto r = renderer.render(style, "Ride to the top of the hill before the fuel runs out");
    ASSERT_NE(r->surface, nullptr);
    EXPECT_FALSE(r->rtl);
    ASSERT_GE(r->line_count, 2);
    EXPECT_LE(r->width, 200);
    const int band = r->height / r->line_count;
    for (int line = 0; line < r->line_count; ++line) {
        // At size 28 the ink of a line has to begin within the first 14 columns.
        EXPECT_LT(ink_span(r->surface, line * band + band / 4, (line + 1) * band).first,
                  style.size_px / 2)
            << line;
    }
}

TEST_F(TextRender, NewlinesMakeLinesAndLongWordsOverflow) {
    const auto one = renderer.render(style, "سطر اول");
    const auto two = renderer.render(style, "سطر اول\nسطر دوم");
    EXPECT_EQ(one->line_count, 1);
    EXPECT_EQ(two->line_count, 2);
    // Asks for more than one and a half times the height instead of exactly double, which leaves
    // the line spacing to the font.
    EXPECT_GT(two->height, one->height * 3 / 2);

    const auto blank = renderer.render(style, "\n\n");
    // Two line breaks separate three empty lines; they count as lines even though there is nothing
    // to draw.
    EXPECT_EQ(blank->line_count, 3);
    EXPECT_EQ(blank->surface, nullptr);

    style.wrap_width = 10;  // narrower than any word: one word a line, none cut
    const auto narrow = renderer.render(style, "سکه سکه");
    EXPECT_EQ(narrow->line_count, 2);
    // The style is rebuilt from font, size and colour only, which leaves out the wrap width, so
    // the word is measured unwrapped. Equal widths show that the long word was neither cut nor
    // squeezed into 10 pixels.
    EXPECT_EQ(narrow->width,
              renderer.render(TextStyle{style.font, style.size_px, style.color}, "سکه")->width);
}

TEST_F(TextRender, BoldIsHeavier) {
    // Rendered before bold is switched on, because both calls use the same style object.
    const auto regular = renderer.render(style, "پیشنهاد ویژه");
    style.bold = true;
    const auto bold = renderer.render(style, "پیشنهاد ویژه");
    ASSERT_NE(bold->surface, nullptr);
    auto ink = [](const RenderedText& r) {
        long sum = 0;
        for (int y = 0; y < r.height; ++y) {
            for (int x = 0; x < r.width; ++x) sum += alpha(r.surface, x, y);
        }
        return sum;
    };
    // More than a tenth extra ink is required: 1000 for the regular face would need over 1100 for
    // the bold one.
    EXPECT_GT(ink(*bold), ink(*regular) * 11 / 10);
}

TEST_F(TextRender, BadInputGivesSafeResults) {
    const auto empty = renderer.render(style, "");
    EXPECT_EQ(empty->surface, nullptr);
    EXPECT_EQ(empty->width, 0);
    // Nothing was rendered before, so zero shows that an empty text returns without being shaped.
    EXPECT_EQ(renderer.shape_count(), 0u);

    renderer.render(style, "سکه");  // font lookup done (may warn about a fallback)
    const int warnings = zl::log::count(zl::log::Level::Warn);
    const auto broken = renderer.render(style, "سکه \xFF\xFE 5");
    EXPECT_NE(broken->surface, nullptr);
    // Two bad bytes in one text give a single warning, and the rest of the text is still drawn.
    EXPECT_EQ(zl::log::count(zl::log::Level::Warn), warnings + 1);
    EXPECT_NE(zl::log::last(zl::log::Level::Warn).find("malformed"), std::string::npos);

    style.size_px = -3;
    // A negative size must still give an image.
    EXPECT_NE(renderer.render(style, "سکه")->surface, nullptr);
    style.size_px = 1 << 20;
    style.font = "NoSuchFamily";  // falls back to whatever face there is
    EXPECT_NE(renderer.render(TextStyle{"NoSuchFamily", 20}, "سکه")->surface, nullptr);
}

TEST(TextRenderNoFont, MissingFontsGiveEmptyResultsNotCrashes) {
    zl::log::set_quiet(true);
    zl::log::reset_counts();
    ScratchDir empty;
    // One folder exists but is empty and the other does not exist, so both kinds of failed lookup
    // are covered.
    TextRenderer r(TextRenderer::Limits{}, FontDirs{empty.path(), empty.path() / "none"});
    const auto out = r.render(TextStyle{}, "سکه 120");
    EXPECT_EQ(out->surface, nullptr);
    EXPECT_EQ(out->width, 0);
    EXPECT_GE(zl::log::count(zl::log::Level::Error), 1);
    // Taken after the first failure, so a second lookup that reported again would raise it.
    const int errors = zl::log::count(zl::log::Level::Error);
    r.render(TextStyle{}, "دیگر");  // the failed lookup is remembered, not repeated
    EXPECT_EQ(zl::log::count(zl::log::Level::Error), errors);
    zl::log::set_quiet(false);
}

TEST(TextRenderNoFont, FallsBackToFarsiwebWhenAssetsHaveNoFont) {
    const FontDirs system = FontDirs::defaults();
    // The asset folder is left empty in this lookup, so it tells whether the fallback folder
    // itself has the face.
    if (find_font("nazli.ttf", false, FontDirs{"", system.fallback}).empty()) {
        GTEST_SKIP() << "fonts-farsiweb not installed";
    }
    zl::log::set_quiet(true);
    zl::log::reset_counts();
    ScratchDir empty;
    TextRenderer r(TextRenderer::Limits{}, FontDirs{empty.path(), system.fallback});
    const auto out = r.render(TextStyle{}, "سکه 120");
    EXPECT_NE(out->surface, nullptr);
    // A usable face was found, but not the wanted one: exactly one warning.
    EXPECT_EQ(zl::log::count(zl::log::Level::Warn), 1);
    r.render(TextStyle{}, "دیگر");  // resolved once per family
    EXPECT_EQ(zl::log::count(zl::log::Level::Warn), 1);
    zl::log::set_quiet(false);
}
