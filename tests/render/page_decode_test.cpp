// A level start decodes the atlas pages its objects draw with (and its behaviours name) while
// the loading panel shows, not on the level's first frame, and leaves the art it never names alone.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/registry.hpp"
#include "engine/render/sprite_library.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/testing/harness.hpp"
#include "engine/ui/widgets.hpp"
#include "game/game_types.hpp"

TEST(PageDecode, AScenesPagesAreDecodedOnceBeforeItsFirstFrameAndOthersAreNot) {
    zulan::register_game_types(zl::Registry::global());
    zl::SpriteLibrary lib;
    if (lib.load_dir(zl::SpriteLibrary::default_dir()) == 0) GTEST_SKIP() << "no atlases built";
    zl::testkit::Harness h;
    ASSERT_TRUE(h.load("ride_1"));
    std::set<int> used;
    h.world().walk([&](zl::GameObject& o) {
        if (!o.active_in_hierarchy()) return false;  // a closed panel's art waits till it opens
        for (auto* sr : o.get_all<zl::SpriteRenderer>())
            if (auto* i = lib.find(sr->sprite)) used.insert(i->page);
        for (auto* img : o.get_all<zl::Image>())
            if (auto* i = lib.find(img->sprite)) used.insert(i->page);
        return true;
    });
    used.erase(-1);
    ASSERT_FALSE(used.empty());
    EXPECT_GE(lib.decode_pages_of(h.world().roots()), int(used.size()));
    for (int p : used) EXPECT_NE(lib.page(p)->surface, nullptr) << lib.page(p)->file;
    // Art the ride never names stays on disk, and so do the rides the garage did not choose
    // (the ride's settings list every one; the chosen one, ride_gazi, spawned as it woke).
    for (size_t p = 0; p < lib.page_count(); ++p) {
        std::string file = lib.page(int(p))->file.filename().string();
        if (file.rfind("menu", 0) == 0 || file.rfind("shop", 0) == 0 ||
            file.rfind("story", 0) == 0 || file.rfind("bg_night", 0) == 0 ||
            (file.rfind("bike_", 0) == 0 && file != "bike_gazi.png")) {
            EXPECT_EQ(lib.page(int(p))->surface, nullptr) << file;
        }
    }
    ASSERT_NE(lib.find("ride_gazi"), nullptr);
    EXPECT_NE(lib.page(lib.find("ride_gazi")->page)->surface, nullptr);
    EXPECT_EQ(lib.decode_pages_of(h.world().roots()), 0) << "decoded once";
}
