// Headless runs let go on a scene change of what the old scene touched, as the window does: the
// atlas pages it read and the speech bubbles a dialogue added (added again on a later visit), so
// a whole story played headless holds only its scene on show. A bubble's picture is drawn only
// when something asks for its pixels: a headless run that shows nothing draws none.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/registry.hpp"
#include "engine/render/sprite_library.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"
#include "game/game_types.hpp"
#include "game/story/speech_bubbles.hpp"

namespace {

int pages_in_memory(const zl::SpriteLibrary& lib, bool made_in_memory) {
    int n = 0;
    for (size_t i = 0; i < lib.page_count(); ++i) {
        const zl::SpriteLibrary::Page* p = lib.page(int(i));
        n += p->surface && p->file.empty() == made_in_memory;
    }
    return n;
}

TEST(HeadlessPages, ASceneChangeLetsGoOfTheOldScenesPagesAndItsSpeechBubbles) {
    zulan::register_game_types(zl::Registry::global());
    zl::SpriteLibrary& lib = zl::SpriteLibrary::global();
    zl::testkit::Harness h;
    lib.release_pages_on_scene_change(h.world());
    ASSERT_TRUE(h.load("dialogue_1"));
    auto* bubbles = h.world().find_first<zulan::speech_bubbles>();
    ASSERT_NE(bubbles, nullptr);
    ASSERT_FALSE(bubbles->lines.empty());
    const std::string first = bubbles->lines.front().sprite;
    const zl::SpriteInfo* info = lib.find(first);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(pages_in_memory(lib, true), 0) << "a bubble was drawn that nothing showed";
    const zl::SpriteInfo* art = lib.find(bubbles->bubble);
    ASSERT_NE(art, nullptr);
    EXPECT_EQ(info->rect.w, art->rect.w);
    EXPECT_EQ(info->rect.h, art->rect.h);
    // Asked for, the picture is drawn at the size its sprite was given, and only that one.
    SDL_Surface* drawn = lib.page_surface(info->page);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->w, info->rect.w);
    EXPECT_EQ(drawn->h, info->rect.h);
    EXPECT_EQ(pages_in_memory(lib, true), 1);

    ASSERT_TRUE(h.load("menu"));
    EXPECT_EQ(lib.find(first), nullptr) << "the bubble outlived its dialogue";
    EXPECT_EQ(pages_in_memory(lib, true), 0);
    const int read_in_menu = pages_in_memory(lib, false);

    // Back in the dialogue its bubbles are added again, and drawn again when asked for; leaving
    // it again lets them go again.
    ASSERT_TRUE(h.load("dialogue_1"));
    info = lib.find(first);
    ASSERT_NE(info, nullptr);
    ASSERT_NE(lib.page_surface(info->page), nullptr);
    EXPECT_EQ(pages_in_memory(lib, true), 1);
    ASSERT_TRUE(h.load("menu"));
    EXPECT_EQ(pages_in_memory(lib, true), 0);
    EXPECT_LE(pages_in_memory(lib, false), read_in_menu) << "pages pile up over scene changes";
}

// A picture drawn on use is drawn once, when its pixels are first asked for, and only at the size
// its sprite was given: anything else leaves the sprite without pixels rather than a picture the
// renderer would read past.
TEST(HeadlessPages, APictureDrawnOnUseIsDrawnOnceAndOnlyAtItsSize) {
    struct Case {
        const char* what;
        int w, h;  // what the drawing makes; 0: nothing
        bool drawn;
    } cases[] = {{"the size given", 40, 20, true},
                 {"wider", 41, 20, false},
                 {"shorter", 40, 19, false},
                 {"nothing", 0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zl::SpriteLibrary lib;
        int calls = 0;
        lib.add_sprite_drawn_on_use("pic", 40, 20, [&] {
            ++calls;
            return c.w ? SDL_CreateRGBSurfaceWithFormat(0, c.w, c.h, 32, SDL_PIXELFORMAT_ARGB8888)
                       : nullptr;
        });
        const zl::SpriteInfo* info = lib.find("pic");
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->rect.w, 40);
        EXPECT_EQ(info->rect.h, 20);
        EXPECT_EQ(calls, 0) << "drawn before anything asked";
        EXPECT_EQ(lib.page_surface(info->page) != nullptr, c.drawn);
        EXPECT_EQ(lib.page_surface(info->page) != nullptr, c.drawn);
        EXPECT_EQ(calls, 1);
    }
}

}  // namespace
