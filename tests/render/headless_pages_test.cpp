// Headless runs let go on a scene change of what the old scene touched, as the window does: the
// atlas pages it read and the speech bubbles a dialogue drew in memory (drawn again on a later
// visit), so a whole story played headless holds only its scene on show.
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
    ASSERT_NE(lib.find(first), nullptr);
    const int made = pages_in_memory(lib, true);
    EXPECT_GE(made, int(bubbles->lines.size()));

    ASSERT_TRUE(h.load("menu"));
    EXPECT_EQ(lib.find(first), nullptr) << "the bubble outlived its dialogue";
    EXPECT_EQ(pages_in_memory(lib, true), 0);
    const int read_in_menu = pages_in_memory(lib, false);

    // Back in the dialogue its bubbles are drawn again; leaving it again lets them go again.
    ASSERT_TRUE(h.load("dialogue_1"));
    ASSERT_NE(lib.find(first), nullptr);
    EXPECT_EQ(pages_in_memory(lib, true), made);
    ASSERT_TRUE(h.load("menu"));
    EXPECT_EQ(pages_in_memory(lib, true), 0);
    EXPECT_LE(pages_in_memory(lib, false), read_in_menu) << "pages pile up over scene changes";
}

}  // namespace
