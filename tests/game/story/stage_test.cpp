// The stage of the story scenes: bubble pictures drawn from Persian lines, speakers' poses and
// the staged sequences' cues.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/render/sprite_library.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/scene/scene_manager.hpp"
#include "game/story/speech_bubbles.hpp"
#include "tests/game/story/story_fixture.hpp"

using namespace zl;
using zulan::test::json;
using zulan::test::ui_object;

namespace {

// The columns and rows where a picture differs from its plain chalk card.
struct Ink {
    // The box starts inside out, with the minimums huge and the maximums at -1, so the first
    // differing pixel sets all four edges. With no such pixel x1 stays -1, which any() reports as
    // empty.
    int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1;
    bool any() const { return x1 >= 0; }
};
// Looks only at rows from top up to, but not including, bottom, and the default bottom is cut to
// the picture's height. Pixels are read as 32-bit values, so the surface must have four bytes per
// pixel.
Ink ink_of(SDL_Surface* s, int top = 0, int bottom = 1 << 30) {
    Ink k;
    // The card colour is packed in the surface's own format, so whole pixels can be compared
    // without taking them apart. A soft glyph edge counts as ink too, since one differing channel
    // is enough.
    Uint32 card = SDL_MapRGBA(s->format, 0xFF, 0xF8, 0xEC, 0xFF);
    SDL_LockSurface(s);
    for (int y = top; y < std::min(bottom, s->h); ++y) {
        // The pitch is in bytes and may be more than the width times four, so the row is found
        // with a byte pointer before the cast.
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            if (row[x] == card) continue;
            k.x0 = std::min(k.x0, x), k.x1 = std::max(k.x1, x);
            k.y0 = std::min(k.y0, y), k.y1 = std::max(k.y1, y);
        }
    }
    SDL_UnlockSurface(s);
    return k;
}

struct Bubbles : ::testing::Test {
    zulan::speech_bubbles b;
    void SetUp() override { b.bubble = "no_such_bubble_art"; }  // the plain 1400 x 400 card
};

TEST_F(Bubbles, PersianLinesSitOnTheRightAndLatinOnesInTheMiddle) {
    struct Case {
        const char* text;
        bool rtl;
    } cases[] = {{"سلام، زولان!", true}, {"OK 42", false}};
    for (const Case& c : cases) {
        // The fields are the sprite name, the speaker and the text. With no speaker, the ink found
        // is that of the line itself.
        SDL_Surface* s = b.draw({"x", "", c.text});
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->w, 1400);
        Ink k = ink_of(s);
        ASSERT_TRUE(k.any()) << c.text;
        int right = s->w - b.margin;
        if (c.rtl) {
            EXPECT_NEAR(k.x1, right, 8) << "a Persian line starts at the right margin";
            EXPECT_GT(k.x0, 700) << "a short line stays on the right";
        } else {
            // A Latin line is judged by the middle of its ink, which must be within 10 pixels of
            // 700 on the 1400 wide card.
            EXPECT_NEAR((k.x0 + k.x1) / 2.0, s->w / 2.0, 10) << c.text;
        }
        EXPECT_GE(k.x0, b.margin - 2);
        EXPECT_LE(k.y1, b.body_height) << "the text stays in the body, above the tail";
        // The caller owns the surface that draw returns and has to free it.
        SDL_FreeSurface(s);
    }
}

TEST_F(Bubbles, ALongLineWrapsInsideTheMarginsAndTheNameGoesAbove) {
    const char* longer =
        "رفیقیم. واسه همین می‌گم: "
        "ناصر موتور فری رو قرض گرفته و "
        "توی جادهٔ کوهستان منتظرته.";
    // A single short word gives the ink height of one row, the measure for the wrapped line below.
    SDL_Surface* one = b.draw({"x", "", "کوتاه"});
    SDL_Surface* two = b.draw({"x", "غلام", longer});
    ASSERT_TRUE(one && two);
    Ink k1 = ink_of(one), k2 = ink_of(two);
    EXPECT_GE(k2.x0, b.margin - 2);
    EXPECT_LE(k2.x1, two->w - b.margin + 2);
    EXPECT_GT(k2.y1 - k2.y0, 2 * (k1.y1 - k1.y0)) << "the long line takes more than one row";
    // The speaker's name is drawn in the top band, on the right.
    Ink name = ink_of(two, 0, 28 + b.name_size);
    ASSERT_TRUE(name.any());
    EXPECT_GT(name.x0, 1000);
    SDL_FreeSurface(one);
    SDL_FreeSurface(two);
}

TEST_F(Bubbles, OpeningTheSceneAddsEachPictureOnceAndKeepsOnesAlreadyMade) {
    zulan::test::StoryWorld s;
    json lines = {{{"sprite", "bubble_test_a"}, {"text", "یک"}},
                  {{"sprite", "bubble_test_b"}, {"text", "دو"}}};
    json scene = {
        {"format", 1},
        {"objects",
         {ui_object("d", true,
                    {{{"type", "speech_bubbles"}, {"bubble", "none"}, {"lines", lines}}})}}};
    s.open(2, {{2, scene}}, 4);
    const SpriteInfo* a = SpriteLibrary::global().find("bubble_test_a");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(SpriteLibrary::global().find("bubble_test_b"), nullptr);
    // The page is copied as a number, so the check after the second load does not depend on the
    // old pointer.
    int page = a->page;
    // Loading the scene again runs the same lines again; an unchanged page shows that the picture
    // from the first load was kept.
    s.h.world().scenes().load(2);
    s.h.step(2);
    EXPECT_EQ(SpriteLibrary::global().find("bubble_test_a")->page, page);
}

TEST_F(Bubbles, LinesWithoutANameOrTextOrADialoguePictureNoLineMakesAreContentErrors) {
    struct Case {
        json lines;
        json dialogs;
        bool bad;
    } cases[] = {
        {{{{"sprite", "p0"}, {"text", "یک"}}, {{"sprite", "p1"}, {"text", "دو"}}},
         {"p0", "p1"},
         false},
        {{{{"sprite", "p0"}, {"text", "یک"}}, {{"sprite", "p0"}, {"text", "دو"}}}, {"p0"}, true},
        {{{{"sprite", ""}, {"text", "یک"}}, {{"sprite", "p1"}, {"text", ""}}}, {"p1"}, true},
        {{{{"sprite", "p0"}, {"text", "یک"}}}, {"p0", "p9"}, true},
    };
    for (const Case& c : cases) {
        zulan::test::StoryWorld s;
        json scene = {
            {"format", 1},
            {"objects",
             {ui_object("d", true,
                        {{{"type", "dialogs_manager"}, {"dialogs", c.dialogs}},
                         {{"type", "speech_bubbles"}, {"bubble", "none"}, {"lines", c.lines}}})}}};
        s.open(2, {{2, scene}}, 4);
        EXPECT_EQ(s.h.world().scenes().error_count() > 0, c.bad) << c.lines.dump();
    }
}

// --- staged sequences ---

json cue(float at, const char* target, const char* action, json more = json::object()) {
    json c = {{"at", at}, {"target", target}, {"action", action}};
    c.update(more);
    return c;
}
json placed(const char* name, bool active = true, json components = json::array()) {
    return {{"name", name}, {"active", active}, {"position", {0, 0}}, {"components", components}};
}

struct Cues : zulan::test::StoryScenes {
    // Turns seconds into frames at 60 a second. Rounding keeps a product that lands just under a
    // whole number from losing a frame.
    void wait(float sec) { h.step(int(std::lround(sec * 60))); }
    Vec2 at(const char* n) { return h.find(n)->position(); }
};

TEST_F(Cues, PlayInTimeOrderFromTheMomentTheSequenceIsShown) {
    // The cues are listed out of order on purpose (1.5, 1, 0.5, 2), so the list order cannot pass
    // for the time order.
    json cues = {cue(1.5f, "bike", "sprite", {{"sprite", "ride_usa"}}),
                 cue(1, "bike", "move", {{"to", {4, 0}}, {"duration", 1}, {"ease", "linear"}}),
                 cue(0.5f, "flag", "show"), cue(2, "bike", "hide")};
    json scene = {{"format", 1},
                  {"objects",
                   {placed("bike", true, {{{"type", "SpriteRenderer"}, {"sprite", "ride_gazi"}}}),
                    placed("flag", false),
                    placed("sequence", false, {{{"type", "cinematic_cues"}, {"cues", cues}}})}}};
    open(3, {{3, scene}});
    // Three seconds is longer than the last cue at 2 s, so a clock that ran while the sequence was
    // hidden would have moved the bike.
    wait(3);
    EXPECT_EQ(at("bike").x, 0) << "nothing plays before the sequence is shown";
    h.find("sequence")->set_active(true);
    h.step();
    // With the step above this is about 0.42 s in, just before the flag's cue at 0.5 s; the next
    // wait goes to about 0.62 s, just after it.
    wait(0.4f);
    EXPECT_FALSE(shown("flag"));
    wait(0.2f);
    EXPECT_TRUE(shown("flag"));
    wait(0.9f);  // 1.5 s in: half way
    // The move runs from 1 s to 2 s and covers 4 units, so at 1.5 s it stands at 2. The slack of
    // 0.15 is a little over two frames at 4 units/s.
    EXPECT_NEAR(at("bike").x, 2, 0.15f);
    EXPECT_EQ(h.find("bike")->get<SpriteRenderer>()->sprite, "ride_usa");
    wait(0.6f);
    // At about 2.1 s both the move and the hide are done. A hidden object keeps its position, so
    // the end of the move can still be read.
    EXPECT_NEAR(at("bike").x, 4, 1e-3f);
    EXPECT_FALSE(shown("bike"));
}

TEST_F(Cues, AWrongActionOrAMissingTargetIsAContentError) {
    // Two separate mistakes: an action that does not exist on a good target, and a good action
    // with no target.
    json cues = {cue(0, "a", "explode"), {{"at", 1}, {"action", "show"}}};
    json bad = {
        {"format", 1},
        {"objects",
         {placed("a"), placed("seq", true, {{{"type", "cinematic_cues"}, {"cues", cues}}})}}};
    // The count from before the load is the base, so only errors added by this scene are judged.
    int before = h.world().scenes().error_count();
    open(3, {{3, bad}});
    EXPECT_GT(h.world().scenes().error_count(), before);
    wait(2);  // and the scene still plays
    EXPECT_EQ(scene(), 3);
}

}  // namespace
