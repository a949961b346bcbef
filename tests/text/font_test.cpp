/*
 * Checks how find_font turns a family name, file name or path into a font file, and how FontCache
 * opens and keeps fonts. The fixture tests put dummy files in an asset and a fallback folder, then
 * compare the path returned and often the number of warnings or errors logged. Cache tests that
 * need a font SDL_ttf can open search the default folders and skip if nothing turns up. The last
 * two tests do without the fixture and look at the installed and the pinned fonts.
 */
#include "engine/text/font.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "tests/support/pinned_fonts.hpp"
#include "tests/text/text_fixture.hpp"

using namespace zl::text;
using zl::text::testing_support::ScratchDir;
namespace fs = std::filesystem;

namespace {

// Writes a single byte, enough for a lookup by name but not a font that can be opened. The parent
// folder must already exist, since a failed write goes unnoticed here.
void touch(const fs::path& p) {
    std::ofstream(p) << "x";
}

class TextFont : public ::testing::Test {
  protected:
    void SetUp() override {
        zl::log::set_quiet(true);
        // The counts live in the log, not in the fixture, so without this reset one test's
        // warnings would add to the next one's.
        zl::log::reset_counts();
        fs::create_directories(assets.path() / "fonts");
        fs::create_directories(fallback.path() / "farsiweb");
        dirs = {assets.path() / "fonts", fallback.path() / "farsiweb"};
    }
    void TearDown() override { zl::log::set_quiet(false); }

    int warnings() const { return zl::log::count(zl::log::Level::Warn); }
    int errors() const { return zl::log::count(zl::log::Level::Error); }

    // Both ScratchDirs build their path from the same suite name, test name and process id, so
    // they are one folder on disk. Only the subfolders "fonts" and "farsiweb" keep the two sets of
    // files apart.
    ScratchDir assets;
    ScratchDir fallback;
    FontDirs dirs;
};

}  // namespace

TEST_F(TextFont, PicksTheFamilyFacesFromTheAssetFolder) {
    touch(dirs.assets / "Vazirmatn-Regular.ttf");
    touch(dirs.assets / "Vazirmatn-Bold.ttf");
    // Present so that the asset folder has to win over an available fallback.
    touch(dirs.fallback / "nazli.ttf");
    EXPECT_EQ(find_font("Vazirmatn", false, dirs), dirs.assets / "Vazirmatn-Regular.ttf");
    EXPECT_EQ(find_font("Vazirmatn", true, dirs), dirs.assets / "Vazirmatn-Bold.ttf");
    EXPECT_EQ(find_font("", true, dirs), dirs.assets / "Vazirmatn-Bold.ttf");  // default family
    // A full file name picks that very file, even though bold is false.
    EXPECT_EQ(find_font("Vazirmatn-Bold.ttf", false, dirs), dirs.assets / "Vazirmatn-Bold.ttf");
    EXPECT_EQ(warnings() + errors(), 0);
}

TEST_F(TextFont, BoldRequestTakesRegularWhenThereIsNoBoldFace) {
    touch(dirs.assets / "Vazirmatn-Regular.ttf");
    EXPECT_EQ(find_font("Vazirmatn", true, dirs), dirs.assets / "Vazirmatn-Regular.ttf");
    EXPECT_EQ(warnings(), 0);
}

TEST_F(TextFont, FallsBackToFarsiwebWithOneWarning) {
    // Sorts before nazli.ttf, so the result below shows a preference for nazli and not just the
    // first file.
    touch(dirs.fallback / "homa.ttf");
    touch(dirs.fallback / "nazli.ttf");
    touch(dirs.fallback / "nazlib.ttf");
    EXPECT_EQ(find_font("Vazirmatn", false, dirs), dirs.fallback / "nazli.ttf");
    EXPECT_EQ(warnings(), 1);
    EXPECT_NE(zl::log::last(zl::log::Level::Warn).find("Vazirmatn"), std::string::npos);
    EXPECT_EQ(find_font("Vazirmatn", true, dirs), dirs.fallback / "nazlib.ttf");
    // The warning comes with each lookup that falls back, not once per family.
    EXPECT_EQ(warnings(), 2);
    // Asking for a fallback face by name is no fallback: no warning.
    EXPECT_EQ(find_font("homa.ttf", false, dirs), dirs.fallback / "homa.ttf");
    EXPECT_EQ(find_font("nazli", true, dirs), dirs.fallback / "nazlib.ttf");
    EXPECT_EQ(warnings(), 2);
}

TEST_F(TextFont, FallbackWithoutNazliTakesAnyFace) {
    touch(dirs.fallback / "titr.ttf");
    touch(dirs.fallback / "homa.ttf");
    touch(dirs.fallback / "readme.txt");
    // homa.ttf is expected although titr.ttf was written first, so the choice does not follow
    // creation order.
    EXPECT_EQ(find_font("Vazirmatn", false, dirs), dirs.fallback / "homa.ttf");
}

TEST_F(TextFont, PathsAreUsedAsGivenOrByFileName) {
    // Lies one level above dirs.assets, so a search of the font folders by name would not find it.
    const fs::path own = assets.path() / "own.ttf";
    touch(own);
    EXPECT_EQ(find_font(own.string(), true, dirs), own);
    touch(dirs.assets / "moved.ttf");
    EXPECT_EQ(find_font("/no/such/dir/moved.ttf", false, dirs), dirs.assets / "moved.ttf");
}

TEST_F(TextFont, NoFontAnywhereGivesEmptyPathAndAnError) {
    EXPECT_TRUE(find_font("Vazirmatn", false, dirs).empty());
    EXPECT_EQ(errors(), 1);
    EXPECT_TRUE(find_font("x", false, FontDirs{"", "/no/such/dir"}).empty());
}

TEST_F(TextFont, CacheOpensEachFontOnceAndReportsBadFilesOnce) {
    FontCache cache;
    ASSERT_TRUE(cache.ready());
    touch(dirs.assets / "broken.ttf");
    EXPECT_EQ(cache.get(dirs.assets / "broken.ttf", 20), nullptr);
    EXPECT_EQ(cache.get(dirs.assets / "broken.ttf", 20), nullptr);
    EXPECT_EQ(cache.get("", 20), nullptr);
    // Three failed calls give two errors: the repeated broken.ttf adds none, the empty path adds
    // its own.
    EXPECT_EQ(errors(), 2);

    // Looked up without dirs, because the scratch folders hold no usable font. The bad-file checks
    // above have run even when this skips.
    const fs::path real = find_font("Vazirmatn");
    if (real.empty()) GTEST_SKIP() << "no font installed (scripts/install-fonts)";
    TTF_Font* a = cache.get(real, 20);
    ASSERT_NE(a, nullptr);
    // The same path and size must return the same pointer; a change of size or of the third
    // argument must give another font.
    EXPECT_EQ(cache.get(real, 20), a);
    EXPECT_NE(cache.get(real, 21), a);
    EXPECT_NE(cache.get(real, 20, true), a);
    EXPECT_NE(cache.get(real, -5), nullptr);  // clamped, not refused
}

TEST_F(TextFont, CachesShareTheFontLibrary) {
    const fs::path real = find_font("Vazirmatn");
    if (real.empty()) GTEST_SKIP() << "no font installed (scripts/install-fonts)";
    // Held by pointer so that it can be destroyed while the second cache is still in use.
    auto first = std::make_unique<FontCache>();
    FontCache second;
    ASSERT_NE(first->get(real, 16), nullptr);
    TTF_Font* kept = second.get(real, 16);
    ASSERT_NE(kept, nullptr);
    first.reset();  // must not shut SDL_ttf down under the second cache
    EXPECT_GT(TTF_WasInit(), 0);
    int w = 0;
    int h = 0;
    // Measuring returns 0 on success, which shows that the kept font still works after the first
    // cache is gone.
    EXPECT_EQ(TTF_SizeUTF8(kept, "سکه", &w, &h), 0);
    EXPECT_GT(w, 0);
}

// scripts/install-fonts puts the UI font into the source tree's build/assets/fonts; every build
// (whatever its own folder) draws with it rather than with the fallback face.
TEST(TextFontInstalled, EveryBuildFindsTheInstalledUiFont) {
    const fs::path installed = FontDirs::defaults().installed;
    if (installed.empty() || !fs::exists(installed / "Vazirmatn-Regular.ttf"))
        GTEST_SKIP() << "no font installed (scripts/install-fonts)";
    // An empty family means the default one. Only the file name is compared, so the folder it came
    // from is not checked.
    EXPECT_EQ(find_font("").filename(), "Vazirmatn-Regular.ttf");
    EXPECT_EQ(find_font("", true).filename(), "Vazirmatn-Bold.ttf");
}

// The layout tests measure with the UI font kept with the tests, both faces, and nothing else: a
// missing file there must fail here rather than let them measure with no font at all.
TEST(TextFontPinned, TheLayoutTestsFontFolderHoldsBothUiFaces) {
    const FontDirs pinned = zl::test::pinned_font_dirs();
    const fs::path regular = find_font("", false, pinned), bold = find_font("", true, pinned);
    // Comparing whole paths shows that the faces come from the pinned asset folder and not from a
    // fallback.
    EXPECT_EQ(regular, pinned.assets / "Vazirmatn-Regular.ttf");
    EXPECT_EQ(bold, pinned.assets / "Vazirmatn-Bold.ttf");
    FontCache cache;
    // Finding a file proves only that it exists; opening it shows that it is a usable font.
    EXPECT_NE(cache.get(regular, 36), nullptr);
    EXPECT_NE(cache.get(bold, 36), nullptr);
}
