#include "engine/text/bidi.hpp"

#include <gtest/gtest.h>

#include "engine/text/utf8.hpp"

using namespace zl::text;
// Inside a TEST body plain `Run` would name testing::Test::Run.
using TextRun = zl::text::Run;

namespace {

struct Piece {
    std::string utf8;
    bool rtl;
    bool operator==(const Piece&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const Piece& p) {
        return os << '[' << p.utf8 << (p.rtl ? "|rtl]" : "|ltr]");
    }
};

std::vector<Piece> pieces(const std::vector<TextRun>& runs) {
    std::vector<Piece> out;
    for (const TextRun& r : runs) out.push_back({r.utf8, r.rtl});
    return out;
}

}  // namespace

// Expected runs are listed left to right as they appear on screen; each run's own text is
// logical (the shaper lays RTL runs out right to left).
TEST(TextBidi, VisualOrderOfMixedLines) {
    struct Case {
        const char* what;
        std::string text;
        BaseDirection base;
        std::vector<Piece> visual;
    };
    const Case cases[] = {
        {"digits after Persian sit at the left end",
         "سکه 120",
         BaseDirection::Auto,
         {{"120", false}, {"سکه ", true}}},
        {"Persian digits likewise",
         "۱۲۰ سکه",
         BaseDirection::Auto,
         {{" سکه", true}, {"۱۲۰", false}}},
        {"Latin word inside Persian",
         "سلام Zulan عزیز",
         BaseDirection::Auto,
         {{" عزیز", true}, {"Zulan", false}, {"سلام ", true}}},
        {"pure Latin", "Hello world", BaseDirection::Auto, {{"Hello world", false}}},
        {"pure Persian, ZWNJ inside a word",
         "می‌روم به خانه",
         BaseDirection::Auto,
         {{"می‌روم به خانه", true}}},
        {"brackets around a number keep with Persian",
         "قیمت (120) تومان",
         BaseDirection::Auto,
         {{") تومان", true}, {"120", false}, {"قیمت (", true}}},
        {"line opening with a bracketed number",
         "(120) سکه",
         BaseDirection::Auto,
         {{") سکه", true}, {"120", false}, {"(", true}}},
        {"version string stays one left-to-right run",
         "نسخه v1.2 آماده",
         BaseDirection::Auto,
         {{" آماده", true}, {"v1.2", false}, {"نسخه ", true}}},
        {"Persian inside an English line",
         "Score: سکه 5",
         BaseDirection::Auto,
         {{"Score: ", false}, {"5", false}, {"سکه ", true}}},
        {"Latin and brackets in an English line",
         "[12] abc",
         BaseDirection::Auto,
         {{"[12] abc", false}}},
        {"digits only read left to right", "120", BaseDirection::Auto, {{"120", false}}},
        {"forced right-to-left paragraph", "Zulan 2", BaseDirection::Rtl, {{"Zulan 2", false}}},
        {"forced left-to-right paragraph",
         "سکه 120",
         BaseDirection::Ltr,
         {{"120", false}, {"سکه ", true}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pieces(visual_runs(c.text, c.base)), c.visual) << c.what;
    }
}

TEST(TextBidi, RunsCarryLevelsAndScripts) {
    const std::vector<TextRun> runs = visual_runs("سکه 120 و ۵");
    // Digits inside right-to-left text are at level 2: left to right, nested in level 1.
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0], (TextRun{"۵", false, 2, "Arab"}));
    EXPECT_EQ(runs[1], (TextRun{" و ", true, 1, "Arab"}));
    EXPECT_EQ(runs[2], (TextRun{"120", false, 2, "Latn"}));
    EXPECT_EQ(runs[3], (TextRun{"سکه ", true, 1, "Arab"}));

    const std::vector<TextRun> latin = visual_runs("Hello");
    ASSERT_EQ(latin.size(), 1u);
    EXPECT_EQ(latin[0].level, 0);
    EXPECT_EQ(latin[0].script, "Latn");
}

TEST(TextBidi, ParagraphDirection) {
    EXPECT_TRUE(is_rtl("سکه"));
    EXPECT_TRUE(is_rtl("120 سکه"));  // first strong letter decides, not the first character
    EXPECT_FALSE(is_rtl("Zulan سکه"));
    EXPECT_FALSE(is_rtl("120"));  // no strong letter
    EXPECT_FALSE(is_rtl(""));
    EXPECT_TRUE(is_rtl("120", BaseDirection::Rtl));
    EXPECT_FALSE(is_rtl("سکه", BaseDirection::Ltr));
    EXPECT_FALSE(is_rtl("abc\nسکه"));  // only the first paragraph counts
}

TEST(TextBidi, WrappedLineReordersOnItsOwn) {
    // Cut after "Zulan ": the space, now trailing, returns to the paragraph's direction and
    // moves to the line's left end instead of staying glued to the Latin word.
    const BidiParagraph p(layout_text("سلام Zulan game"), BaseDirection::Auto);
    ASSERT_TRUE(p.rtl());
    EXPECT_EQ(pieces(p.line_runs(0, 11)),
              (std::vector<Piece>{{" ", true}, {"Zulan", false}, {"سلام ", true}}));
    EXPECT_EQ(pieces(p.line_runs(11, 15)), (std::vector<Piece>{{"game", false}}));
    EXPECT_TRUE(p.line_runs(4, 4).empty());
    EXPECT_EQ(p.line_runs(11, 999), p.line_runs(11, 15));  // an end past the text is clamped
}

TEST(TextBidi, ControlCharactersAndBadBytesDoNotReachTheShaper) {
    bool errors = false;
    EXPECT_EQ(layout_text("a\tb\r\n\x01"
                          "c",
                          &errors),
              U"a b\nc");
    EXPECT_FALSE(errors);
    EXPECT_EQ(pieces(visual_runs("ab\xFF")), (std::vector<Piece>{{"ab\uFFFD", false}}));
    EXPECT_EQ(pieces(visual_runs("سکه\n120")),
              (std::vector<Piece>{{"120", false}, {"سکه ", true}}));
    EXPECT_TRUE(visual_runs("").empty());
    EXPECT_TRUE(visual_runs(std::string("\0", 1)).empty());
}
