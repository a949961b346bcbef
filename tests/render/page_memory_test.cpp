// Atlas pages in memory: a page's pixels live once (the decoded copy goes when the renderer's
// texture holds them), a scene change lets go of the pages only the old scene drew with, and a
// level loaded behind its loading panel draws its first frame without decoding anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/core/registry.hpp"
#include "engine/platform/offscreen.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/sprite_library.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"
#include "game/game_types.hpp"
#include "tests/render/target_pixels.hpp"

namespace {

using zl::render_test::pixels;

int page_of_file(const zl::SpriteLibrary& lib, const std::string& file) {
    for (size_t i = 0; i < lib.page_count(); ++i)
        if (lib.page(int(i))->file.filename() == file) return int(i);
    return -1;
}

bool contains(const std::vector<int>& v, int x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

struct Frames {
    std::vector<Uint32> first, cached;
};

class PageMemory : public ::testing::Test {
  protected:
    void SetUp() override {
        zulan::register_game_types(zl::Registry::global());
        if (lib.load_dir(zl::SpriteLibrary::default_dir()) == 0) GTEST_SKIP() << "no atlases";
        ASSERT_TRUE(target.ok());
    }
    zl::SpriteLibrary lib;
    zl::OffscreenTarget target{1280, 720};
};

TEST_F(PageMemory, PixelsLiveOnceAndThePictureIsTheSameAsWithTheDecodedCopyKept) {
    for (const char* scene : {"ride_1", "menu"}) {
        SCOPED_TRACE(scene);
        auto still = [&](bool keep) {
            zl::SpriteLibrary fresh;
            fresh.load_dir(zl::SpriteLibrary::default_dir());
            fresh.keep_decoded = keep;
            zl::testkit::Harness h;
            h.world().input().screen_size = {1280, 720};
            EXPECT_TRUE(h.load(scene));
            h.step(90);
            h.world().time().time_scale = 0;
            h.step(2);
            // The first frame scales every sprite as it draws it, later ones copy the kept
            // scaled copies.
            zl::Renderer r(target.renderer(), nullptr, &fresh);
            Frames f;
            r.draw(h.world());
            f.first = pixels(target);
            for (int i = 0; i < 3; ++i) r.draw(h.world());
            f.cached = pixels(target);
            std::vector<int> held = r.pages_held();
            EXPECT_FALSE(held.empty());
            for (int p : held) {
                EXPECT_TRUE(fresh.page_resident(p)) << "page " << p;
                EXPECT_EQ(fresh.page(p)->surface != nullptr, keep)
                    << fresh.page(p)->file.filename() << ": decoded pixels beside the texture";
            }
            return f;
        };
        Frames kept = still(true), freed = still(false);
        EXPECT_TRUE(kept.first == freed.first) << "first frame differs";
        EXPECT_TRUE(kept.cached == freed.cached)
            << "scaled copies read back from the textures differ from those of the decoded pages";
    }
}

TEST_F(PageMemory, ASceneChangeLetsGoOfTheOldScenesPagesAndTheLevelsFirstFrameDecodesNothing) {
    zl::testkit::Harness h;
    h.world().input().screen_size = {1280, 720};
    lib.follow_scenes(h.world());
    ASSERT_TRUE(h.load("menu"));
    h.step(2);
    zl::Renderer r(target.renderer(), nullptr, &lib);
    r.draw(h.world());
    r.draw(h.world());
    const int backdrop = page_of_file(lib, "menu_backdrop.png");
    ASSERT_GE(backdrop, 0);
    ASSERT_TRUE(contains(r.pages_held(), backdrop));
    const std::vector<Uint32> menu_picture = pixels(target);

    // The level loads behind a loading panel, as the map starts it; the menu stays on show.
    // The big pages (road, backdrop, the HUD) are decoded in a frame before the switch.
    std::vector<bool> at_switch;
    auto switched = h.world().scenes().on_switched;
    h.world().scenes().on_switched = [&] {
        for (size_t p = 0; p < lib.page_count(); ++p)
            at_switch.push_back(lib.page(int(p))->surface != nullptr);
        switched();
    };
    auto op = h.world().scenes().load_async("ride_1");
    ASSERT_TRUE(h.step_until([&] { return op->done(); }, 60));
    ASSERT_EQ(at_switch.size(), lib.page_count());
    for (const char* file : {"road.png", "bg_city_morning.png", "hud.png"})
        EXPECT_TRUE(at_switch[size_t(page_of_file(lib, file))]) << file;
    const int decodes = lib.decode_count();
    std::vector<bool> before;
    for (size_t p = 0; p < lib.page_count(); ++p) before.push_back(lib.page(int(p))->resident);
    r.draw(h.world());
    for (size_t p = 0; p < lib.page_count(); ++p)
        EXPECT_TRUE(before[p] || !lib.page(int(p))->resident)
            << lib.page(int(p))->file.filename() << " decoded on the first frame";
    EXPECT_EQ(lib.decode_count(), decodes) << "the level's first frame decoded a page";
    r.draw(h.world());
    EXPECT_EQ(lib.decode_count(), decodes);

    std::vector<int> held = r.pages_held();
    EXPECT_FALSE(contains(held, backdrop)) << "the menu's backdrop texture outlived the menu";
    EXPECT_FALSE(lib.page_resident(backdrop));
    EXPECT_EQ(lib.page(backdrop)->surface, nullptr);
    EXPECT_TRUE(contains(held, page_of_file(lib, "road.png")));
    for (size_t p = 0; p < lib.page_count(); ++p) {
        const auto* page = lib.page(int(p));
        if (contains(held, int(p))) {
            EXPECT_TRUE(page->resident) << page->file.filename();
            EXPECT_EQ(page->surface, nullptr) << page->file.filename() << " kept twice";
        }
        if (!page->resident) {
            EXPECT_EQ(page->surface, nullptr) << page->file.filename();
        }
    }

    // Back on the menu its pages are read again and show the same picture.
    ASSERT_TRUE(h.load("menu"));
    h.step(2);
    r.draw(h.world());
    r.draw(h.world());
    EXPECT_TRUE(contains(r.pages_held(), backdrop));
    EXPECT_FALSE(lib.page_resident(page_of_file(lib, "road.png")));
    EXPECT_TRUE(pixels(target) == menu_picture) << "the menu looks different the second time";
}

}  // namespace
