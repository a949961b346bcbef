// The build-time atlas packer and sound generator. Only built when cmake/assets.cmake wires the
// packer library into the test binary.
#ifdef ZULAN_HAVE_ATLASPACK

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tools/atlaspack/packer.hpp"

namespace fs = std::filesystem;
using namespace zl::atlaspack;

namespace {

// Binary mode keeps the bytes as they are on disk, which the comparisons of PNG and WAV files rely
// on. The open is not checked: a file that cannot be opened comes back as an empty string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Creates missing parent folders, then replaces whatever the file held. The temporary stream
// closes at the end of its statement, so the text is on disk before a caller parses it or hands it
// to a script.
void spit(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Scratch folder that lives as long as the object. It has to be created while a test is running,
// because its name comes from the current test; outside one, current_test_info() is null. The
// process id keeps test binaries running side by side out of each other's folders.
struct TempDir {
    fs::path path;
    TempDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = fs::temp_directory_path() /
               ("zulan_atlaspack_" + std::to_string(::getpid()) + "_" + info->name());
        // Process ids get reused, so an aborted run may have left a folder of the same name; old
        // output in it could make an existence check pass or fail wrongly.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

// True when the two sprites keep at least `pad` px between them (or sit on different pages).
bool apart(const Placement& a, Size sa, const Placement& b, Size sb, int pad) {
    if (a.page != b.page) return true;
    // A gap along one axis is enough. With pad 2, a sprite at x = 2 that is 100 wide needs its
    // right-hand neighbour at x = 104 or beyond.
    return a.x + sa.w + pad <= b.x || b.x + sb.w + pad <= a.x || a.y + sa.h + pad <= b.y ||
           b.y + sb.h + pad <= a.y;
}

// One packing input with its expected page count. The label becomes part of the test's name, so it
// must be unique and use letters, digits and underscores.
struct PackCase {
    const char* label;
    std::vector<Size> sizes;
    int max_size;
    int padding;
    size_t pages;
};

}  // namespace

class AtlasPackLayout : public ::testing::TestWithParam<PackCase> {};

TEST_P(AtlasPackLayout, PlacesEverySpriteInsideItsPageWithPaddingAndNoOverlap) {
    const PackCase& c = GetParam();
    std::vector<std::string> names;
    for (size_t i = 0; i < c.sizes.size(); ++i) names.push_back("s" + std::to_string(i));
    // placements runs parallel to sizes and names: entry i is where sprite i went, whatever order
    // the packer worked in.
    Layout l = pack(c.sizes, names, c.max_size, c.padding);
    ASSERT_EQ(l.pages.size(), c.pages);
    for (Size p : l.pages) {
        EXPECT_LE(p.w, c.max_size);
        EXPECT_LE(p.h, c.max_size);
        // Page sides are rounded up to a multiple of 4 but may not pass max_size. One 50 px sprite
        // needs 2 + 50 + 2 = 54 and gets 56. The second condition allows for a max_size that is
        // not itself a multiple of 4.
        EXPECT_TRUE(p.w % 4 == 0 || p.w == c.max_size) << p.w << "x" << p.h;
        EXPECT_TRUE(p.h % 4 == 0 || p.h == c.max_size) << p.w << "x" << p.h;
    }
    for (size_t i = 0; i < c.sizes.size(); ++i) {
        const Placement& a = l.placements[i];
        // The cast turns a negative page into a huge number, so one check covers both ends. It
        // must be fatal because the next line indexes with the value.
        ASSERT_LT(static_cast<size_t>(a.page), l.pages.size());
        Size page = l.pages[a.page];
        // Padding is also owed along the page border, not just between sprites, so the first
        // usable pixel is at (padding, padding).
        EXPECT_GE(a.x, c.padding);
        EXPECT_GE(a.y, c.padding);
        EXPECT_LE(a.x + c.sizes[i].w + c.padding, page.w) << names[i];
        EXPECT_LE(a.y + c.sizes[i].h + c.padding, page.h) << names[i];
        // Starting at i + 1 tests each pair once and keeps a sprite from being compared with
        // itself.
        for (size_t j = i + 1; j < c.sizes.size(); ++j)
            EXPECT_TRUE(apart(a, c.sizes[i], l.placements[j], c.sizes[j], c.padding))
                << names[i] << " and " << names[j];
    }
}

// The sizes sit on the limits. exact_fit uses 2 + 252 + 2 = 256, the whole page. no_padding fills
// 128 x 128 with four 64 px squares and no spare pixel. odd_max would need 2 + 700 + 2 + 700 + 2 =
// 1406, more than 1000, so its second sprite opens a new page.
INSTANTIATE_TEST_SUITE_P(
    Cases, AtlasPackLayout,
    ::testing::Values(
        PackCase{"one_small", {{50, 50}}, 4096, 2, 1},
        PackCase{"exact_fit", {{252, 252}}, 256, 2, 1},
        PackCase{
            "mixed", {{220, 160}, {50, 50}, {360, 120}, {900, 600}, {1, 1}, {60, 60}}, 4096, 2, 1},
        PackCase{"no_padding", {{64, 64}, {64, 64}, {64, 64}, {64, 64}}, 128, 0, 1},
        // Four 100 px squares fit a 256 page (2 + 100 + 2 + 100 + 2), so ten need three pages.
        PackCase{"split_pages",
                 {{100, 100},
                  {100, 100},
                  {100, 100},
                  {100, 100},
                  {100, 100},
                  {100, 100},
                  {100, 100},
                  {100, 100},
                  {100, 100},
                  {100, 100}},
                 256,
                 2,
                 3},
        // The 200 x 10 strip no longer fits beside or under the 250 px shelf.
        PackCase{"tall_and_wide", {{10, 200}, {200, 10}, {120, 120}, {30, 250}}, 256, 2, 2},
        PackCase{"odd_max", {{700, 700}, {700, 700}}, 1000, 2, 2}),
    [](const auto& info) { return std::string(info.param.label); });

// A decoded page takes its whole area in memory: no columns or rows beyond what the shelves need.
TEST(AtlasPack, APageIsOnlyAsBigAsItsShelves) {
    struct Case {
        std::vector<Size> sizes;
        Size page;
    };
    // Expected sizes include the rounding to a multiple of 4: 1410 rows become 1412, and 2 + 50 +
    // 2 = 54 becomes 56. Widths 2004 and 224 are multiples already.
    for (const Case& c : {
             // Two road tiles and two kerbs, one a shelf: 2 + 600 + 2 + 600 + 2 + 100 + 2 + 100 +
             // 2 = 1410 rows, 2 + 2000 + 2 columns.
             Case{{{2000, 600}, {2000, 600}, {2000, 100}, {2000, 100}}, {2004, 1412}},
             // Stacked, 224 by 2 + 160 + 2 + 160 + 2 = 326 (328): the area of side by side
             // (448 by 164), and squarer.
             Case{{{220, 160}, {220, 160}}, {224, 328}},
             Case{{{50, 50}}, {56, 56}},
         }) {
        std::vector<std::string> names;
        for (size_t i = 0; i < c.sizes.size(); ++i) names.push_back("s" + std::to_string(i));
        Layout l = pack(c.sizes, names, 4096, 2);
        // Fatal, since pages[0] is read right after.
        ASSERT_EQ(l.pages.size(), 1u);
        EXPECT_EQ(l.pages[0].w, c.page.w);
        EXPECT_EQ(l.pages[0].h, c.page.h);
    }
}

TEST(AtlasPack, LayoutDoesNotDependOnInputOrder) {
    // Three sprites share the size 40 x 40, so size alone cannot order them. Names are the one
    // thing that tells them apart in both runs, so ties must not fall back on input position.
    std::vector<Size> sizes{{40, 40}, {40, 40}, {80, 20}, {20, 80}, {40, 40}};
    std::vector<std::string> names{"e", "b", "c", "a", "d"};
    Layout first = pack(sizes, names, 128, 2);
    std::vector<Size> rs(sizes.rbegin(), sizes.rend());
    std::vector<std::string> rn(names.rbegin(), names.rend());
    Layout second = pack(rs, rn, 128, 2);
    ASSERT_EQ(first.pages.size(), second.pages.size());
    for (size_t i = 0; i < names.size(); ++i) {
        const Placement& a = first.placements[i];
        // The second run got the lists reversed, so sprite i of the first run is at size - 1 - i
        // here: "e" is at 0 in the first and at 4 in the second.
        const Placement& b = second.placements[names.size() - 1 - i];
        EXPECT_EQ(a.page, b.page) << names[i];
        EXPECT_EQ(a.x, b.x) << names[i];
        EXPECT_EQ(a.y, b.y) << names[i];
    }
}

TEST(AtlasPack, RejectsSpritesThatCannotFitAnEmptyPage) {
    // With padding 2 on both sides a 256 page holds at most 252 px, so 253 is one too many in
    // either direction. A sprite with no width is refused too.
    for (Size s : {Size{253, 10}, Size{10, 253}, Size{0, 10}}) {
        try {
            pack({s}, {"huge_bus"}, 256, 2);
            ADD_FAILURE() << s.w << "x" << s.h << " was accepted";
        } catch (const PackError& e) {
            // The message has to carry the sprite's name, or whoever runs the build cannot tell
            // which drawing to shrink.
            EXPECT_NE(std::string(e.what()).find("huge_bus"), std::string::npos) << e.what();
        }
    }
}

TEST(AtlasPack, DuplicateNameNamesBothFiles) {
    // The two coins belong to different atlases, so this shows that names must be unique across
    // the whole manifest, not just within one atlas.
    std::vector<ManifestEntry> m{{"ride", "coin", "content/art/ride/coin.svg", "a.png"},
                                 {"ui", "panel", "content/art/ui/panel.svg", "b.png"},
                                 {"ui", "coin", "content/art/ui/icons/coin.svg", "c.png"}};
    try {
        check_unique_names(m);
        FAIL() << "duplicate accepted";
    } catch (const PackError& e) {
        std::string msg = e.what();
        EXPECT_NE(msg.find("'coin'"), std::string::npos) << msg;
        EXPECT_NE(msg.find("content/art/ride/coin.svg"), std::string::npos) << msg;
        EXPECT_NE(msg.find("content/art/ui/icons/coin.svg"), std::string::npos) << msg;
    }
    // Drops the second coin, which is the last entry; what remains is unique and must pass.
    m.pop_back();
    EXPECT_NO_THROW(check_unique_names(m));
}

TEST(AtlasPack, ManifestReadsTabSeparatedLinesAndReportsTheBadLine) {
    TempDir dir;
    // Covers what the reader has to skip or strip: a comment line, a Windows line ending and a
    // blank line. The exact png path checked below would not match if the carriage return stayed
    // on it.
    spit(dir.path / "ok.tsv",
         "# atlas\tname\tsvg\tpng\nride\tcoin\tc.svg\t/x/c.png\r\n\nui\tb\tb.svg\t/x/b.png\n");
    auto m = read_manifest(dir.path / "ok.tsv");
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].atlas, "ride");
    EXPECT_EQ(m[0].name, "coin");
    EXPECT_EQ(m[0].png, fs::path("/x/c.png"));
    EXPECT_EQ(m[1].name, "b");

    // The second line uses spaces instead of tabs, so it does not split into four fields. The
    // error must give file and line, counted from 1.
    spit(dir.path / "bad.tsv", "ride\tcoin\tc.svg\t/x/c.png\nride coin c.svg\n");
    try {
        read_manifest(dir.path / "bad.tsv");
        FAIL() << "malformed manifest accepted";
    } catch (const PackError& e) {
        EXPECT_NE(std::string(e.what()).find("bad.tsv:2"), std::string::npos) << e.what();
    }
    // A missing manifest is an error, not an empty list, which would look like a project without
    // sprites.
    EXPECT_THROW(read_manifest(dir.path / "missing.tsv"), PackError);
}

TEST(AtlasPackOptions, ReadsAtlasAndSpriteSettings) {
    AtlasOptions o = parse_options(R"({
        "pixels_per_unit": 50, "scale": 2, "max_size": 2048, "padding": 4,
        "sprites": { "bike": { "pivot": [0.5, 0.0], "scale": 1.5 }, "coin": { "pivot": [1, 1] } }
    })",
                                   "atlas.json");
    EXPECT_DOUBLE_EQ(o.pixels_per_unit, 50.0);
    EXPECT_DOUBLE_EQ(o.scale, 2.0);
    EXPECT_EQ(o.max_size, 2048);
    EXPECT_EQ(o.padding, 4);
    // Fatal check first, because operator[] would quietly add an empty entry for a missing name
    // and the dereferences below would then read empty optionals.
    ASSERT_EQ(o.sprites.count("bike"), 1u);
    EXPECT_DOUBLE_EQ(*o.sprites["bike"].pivot_x, 0.5);
    EXPECT_DOUBLE_EQ(*o.sprites["bike"].pivot_y, 0.0);
    EXPECT_DOUBLE_EQ(*o.sprites["bike"].scale, 1.5);
    // A sprite without its own scale stays unset even though the atlas sets 2. The packer needs
    // that difference to choose between the sprite's value and the atlas's.
    EXPECT_FALSE(o.sprites["coin"].scale.has_value());

    AtlasOptions d = parse_options("{}", "atlas.json");
    EXPECT_DOUBLE_EQ(d.pixels_per_unit, 100.0);
    EXPECT_EQ(d.max_size, 4096);
    EXPECT_EQ(d.padding, 2);
}

TEST(AtlasPackOptions, RejectsBadValuesNamingTheFileAndKey) {
    struct Bad {
        const char* json;
        const char* expect;
    };
    // Each entry pairs a bad document with a piece of text its error must contain. Values are not
    // coerced: the string "100" is not a number and 100.5 is not cut to a whole size. Pivot
    // coordinates must lie between 0 and 1, at atlas level and per sprite.
    for (const Bad& b :
         {Bad{"{ \"scale\": ", "not valid json"}, Bad{"[1, 2]", "json object"},
          Bad{R"({"scale": 0})", "\"scale\""},
          Bad{R"({"pixels_per_unit": "100"})", "\"pixels_per_unit\""},
          Bad{R"({"max_size": 100.5})", "\"max_size\""}, Bad{R"({"padding": -1})", "\"padding\""},
          Bad{R"({"pivot": [-0.1, 0]})", "outside"},
          Bad{R"({"sprites": {"bike": {"pivot": [0.5]}}})", "sprite \"bike\""},
          Bad{R"({"sprites": {"bike": {"pivot": [0.5, 1.2]}}})", "outside"},
          Bad{R"({"sprites": {"bike": {"pivot": ["a", 0]}}})", "pivot"},
          Bad{R"({"sprites": {"bike": 3}})", "sprite \"bike\""}}) {
        try {
            parse_options(b.json, "content/art/ride/atlas.json");
            ADD_FAILURE() << "accepted: " << b.json;
        } catch (const PackError& e) {
            std::string msg = e.what();
            // The path passed in serves as a label for messages; the JSON itself comes from the
            // string.
            EXPECT_NE(msg.find("content/art/ride/atlas.json"), std::string::npos) << msg;
            EXPECT_NE(msg.find(b.expect), std::string::npos) << b.json << " -> " << msg;
        }
    }
}

// End to end over real PNG files: what lands in the page is what was in each sprite.
class AtlasPackFiles : public ::testing::Test {
  protected:
    TempDir dir;
    // Filled by add_png in call order. Tests also push entries by hand and pop the last one, so
    // that order matters.
    std::vector<ManifestEntry> manifest;

    // Writes a single-colour PNG and lists it in the manifest. The colour reads 0xRRGGBBAA, the
    // same layout pixel() returns, so the two compare directly. A failed ASSERT here leaves just
    // this helper, not the calling test.
    void add_png(const std::string& atlas, const std::string& name, int w, int h, uint32_t rgba) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(s, nullptr);
        // SDL_FillRect stores the value without blending, so a half-transparent colour reaches the
        // file with its alpha intact.
        SDL_FillRect(
            s, nullptr,
            SDL_MapRGBA(s->format, rgba >> 24, (rgba >> 16) & 255, (rgba >> 8) & 255, rgba & 255));
        fs::path png = dir.path / "raster" / atlas / (name + ".png");
        fs::create_directories(png.parent_path());
        ASSERT_EQ(IMG_SavePNG(s, png.string().c_str()), 0);
        SDL_FreeSurface(s);
        // The svg path is just text for error messages; no such file is created.
        manifest.push_back({atlas, name, "content/art/" + atlas + "/" + name + ".svg", png});
    }

    // Expects an RGBA32 surface and coordinates inside it. Reading single bytes gives the same
    // result on either byte order, and rows are stepped by pitch because SDL may pad them.
    static uint32_t pixel(SDL_Surface* s, int x, int y) {
        const auto* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
        return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    }
};

TEST_F(AtlasPackFiles, WritesPagesAndJsonThatMatchTheSprites) {
    add_png("ride", "coin", 50, 50, 0xFFC233FF);
    add_png("ride", "bike", 220, 160, 0xE0334AFF);
    // Alpha 0x80 would come out changed if the packer blended or premultiplied sprites while
    // copying them into the page.
    add_png("ride", "cone", 40, 70, 0xFF8A2A80);
    add_png("ui", "panel", 90, 60, 0x2F5DC8FF);  // other atlas: only checked for its name
    AtlasOptions opts = parse_options(
        R"({"scale": 2, "pivot": [0.25, 1], "sprites": {"bike": {"pivot": [0.5, 0], "scale": 1}}})",
        "atlas.json");
    fs::path out = dir.path / "atlas";
    auto written = pack_atlas(manifest, "ride", opts, out);
    // Two files were written: the page image and its JSON.
    EXPECT_EQ(written.size(), 2u);

    nlohmann::json j = nlohmann::json::parse(slurp(out / "ride.json"));
    EXPECT_EQ(j["format"], 1);
    EXPECT_EQ(j["atlas"], "ride");
    ASSERT_EQ(j["pages"].size(), 1u);
    EXPECT_EQ(j["pages"][0]["file"], "ride.png");
    EXPECT_EQ(j["sprites"].size(), 3u);
    EXPECT_FALSE(j["sprites"].contains("panel"));
    EXPECT_EQ(j["sprites"]["bike"]["pivot"], nlohmann::json::array({0.5, 0.0}));
    // The default 100 pixels per unit is multiplied by the scale in force: 100 x 1 for the bike,
    // 100 x 2 for the coin.
    EXPECT_EQ(j["sprites"]["bike"]["pixels_per_unit"], 100.0);  // sprite scale 1 wins
    EXPECT_EQ(j["sprites"]["coin"]["pivot"], nlohmann::json::array({0.25, 1.0}));  // atlas pivot
    EXPECT_EQ(j["sprites"]["coin"]["pixels_per_unit"], 200.0);                     // atlas scale 2

    SDL_Surface* raw = IMG_Load((out / "ride.png").string().c_str());
    ASSERT_NE(raw, nullptr) << IMG_GetError();
    // IMG_Load picks the surface format from the file, while pixel() needs four bytes in R, G, B,
    // A order.
    SDL_Surface* page = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->w, j["pages"][0]["w"]);
    EXPECT_EQ(page->h, j["pages"][0]["h"]);
    const std::map<std::string, uint32_t> colour{
        {"coin", 0xFFC233FF}, {"bike", 0xE0334AFF}, {"cone", 0xFF8A2A80}};
    for (auto& [name, rgba] : colour) {
        const auto& s = j["sprites"][name];
        int x = s["x"], y = s["y"], w = s["w"], h = s["h"];
        // Opposite corners together prove the position and the size in the JSON: a shift or a
        // wrong width or height would land on padding or on another colour.
        EXPECT_EQ(pixel(page, x, y), rgba) << name;
        EXPECT_EQ(pixel(page, x + w - 1, y + h - 1), rgba) << name;
        // x - 1 stays inside the page because padding of 2 puts the first sprite at x = 2.
        EXPECT_EQ(pixel(page, x - 1, y), 0u) << name << ": padding left of the sprite";
        EXPECT_EQ(pixel(page, x + w, y + h - 1) & 0xFF, 0u) << name << ": padding to the right";
    }
    SDL_FreeSurface(page);

    // A second run with the same input changes nothing on disk.
    std::string png_before = slurp(out / "ride.png");
    std::string json_before = slurp(out / "ride.json");
    // An empty list means that nothing was written, so unchanged art does not touch the output
    // files.
    EXPECT_TRUE(pack_atlas(manifest, "ride", opts, out).empty());
    EXPECT_EQ(slurp(out / "ride.png"), png_before);
    EXPECT_EQ(slurp(out / "ride.json"), json_before);
}

TEST_F(AtlasPackFiles, SplitsIntoPagesAndRemovesPagesNoLongerNeeded) {
    // Two 100 px squares per row and two rows fit a 256 page, so four cars go on the first page
    // and the fifth needs a second.
    for (int i = 0; i < 5; ++i) add_png("ride", "car" + std::to_string(i), 100, 100, 0x1FB5C2FF);
    fs::path out = dir.path / "atlas";
    AtlasOptions small = parse_options(R"({"max_size": 256})", "atlas.json");
    pack_atlas(manifest, "ride", small, out);
    nlohmann::json j = nlohmann::json::parse(slurp(out / "ride.json"));
    ASSERT_EQ(j["pages"].size(), 2u);
    EXPECT_EQ(j["pages"][1]["file"], "ride.page1.png");
    EXPECT_TRUE(fs::exists(out / "ride.page1.png"));
    int on_second = 0;
    for (auto& [name, s] : j["sprites"].items()) on_second += s["page"] == 1;
    EXPECT_EQ(on_second, 1);

    // With default options the five cars share one page. The old second page must be deleted from
    // disk, not merely left out of the JSON.
    pack_atlas(manifest, "ride", AtlasOptions{}, out);
    j = nlohmann::json::parse(slurp(out / "ride.json"));
    EXPECT_EQ(j["pages"].size(), 1u);
    EXPECT_FALSE(fs::exists(out / "ride.page1.png"));
}

TEST_F(AtlasPackFiles, FailsClearlyOnAMissingRasterOrDuplicateName) {
    add_png("ride", "coin", 10, 10, 0xFFFFFFFF);
    // The entry names a PNG that was not written. The error is expected to give the svg path, the
    // file an artist would recognise.
    manifest.push_back({"ride", "fule", "content/art/ride/fule.svg", dir.path / "nope.png"});
    try {
        pack_atlas(manifest, "ride", AtlasOptions{}, dir.path / "atlas");
        FAIL() << "missing raster accepted";
    } catch (const PackError& e) {
        EXPECT_NE(std::string(e.what()).find("content/art/ride/fule.svg"), std::string::npos)
            << e.what();
    }
    // The broken entry goes first, so the next failure can come from the duplicate name alone.
    manifest.pop_back();
    add_png("bg", "coin", 10, 10, 0xFFFFFFFF);
    // Packing an atlas that does not hold either copy still refuses the duplicate.
    EXPECT_THROW(pack_atlas(manifest, "ui", AtlasOptions{}, dir.path / "atlas"), PackError);
}

#ifdef ZULAN_GENSOUND
namespace {

// The zeros double as the result for a file that could not be read as WAV. all_zero starts true
// and stays so with no data, so a silence check must look at data_bytes as well.
struct WavInfo {
    int channels = 0;
    int rate = 0;
    int bits = 0;
    size_t data_bytes = 0;
    bool all_zero = true;
};

// Reads the canonical RIFF header that sox writes.
WavInfo read_wav(const fs::path& p) {
    std::string b = slurp(p);
    WavInfo w;
    // 44 bytes is the plain header: 12 for RIFF, 24 for the format chunk and 8 for the data
    // chunk's head. A missing file arrives here as an empty string and returns the defaults.
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return w;
    // WAV numbers are little-endian. Going through uint8_t stops bytes from 0x80 up being
    // sign-extended where char is signed.
    auto u16 = [&](size_t o) { return int(uint8_t(b[o])) | int(uint8_t(b[o + 1])) << 8; };
    auto u32 = [&](size_t o) { return size_t(u16(o)) | size_t(u16(o + 2)) << 16; };
    size_t pos = 12;
    while (pos + 8 <= b.size()) {
        std::string id = b.substr(pos, 4);
        size_t len = u32(pos + 4);
        if (id == "fmt ") {
            // The chunk body starts at pos + 8. Channels sit 2 bytes into it, the sample rate 4
            // and the bit depth 14, hence 10, 12 and 22.
            w.channels = u16(pos + 10);
            w.rate = static_cast<int>(u32(pos + 12));
            w.bits = u16(pos + 22);
        } else if (id == "data") {
            // The stated length is capped at what the file holds, so the scan cannot run past the
            // buffer.
            w.data_bytes = std::min(len, b.size() - pos - 8);
            for (size_t i = 0; i < w.data_bytes; ++i) w.all_zero &= b[pos + 8 + i] == 0;
            break;
        }
        // Chunks are padded to an even length: a 5-byte body advances by 8 + 5 + 1 = 14.
        pos += 8 + len + (len & 1);
    }
    return w;
}

// Runs the script through the shell, with env as an extra NAME=value in front of the command.
// Paths are single-quoted, so they must not contain a quote themselves. The result is the raw
// status from std::system; compare it with 0 and nothing else.
int gensound(const fs::path& def, const fs::path& out, const std::string& env = "") {
    std::string cmd = env + " SOX='" + std::string(ZULAN_SOX) + "' bash '" ZULAN_GENSOUND "' '" +
                      def.string() + "' '" + out.string() + "' 2>/dev/null";
    return std::system(cmd.c_str());
}

}  // namespace

TEST(GenSound, WritesMono16BitAtTheGameRateAndRepeatsExactly) {
    TempDir dir;
    // White noise is random by nature, so identical bytes from two runs show that the generator
    // repeats. The two 0.1 s parts are mixed, not joined end to end, so the result stays 0.1 s
    // long.
    spit(dir.path / "blip.sound",
         "# test\nkind sfx\npart synth 0.1 square 880\npart synth 0.1 whitenoise\njoin mix\n"
         "post norm -3\n");
    // The notes last 1 + 0.5 + 0.5 = 2 beats, rest included. At 120 beats a minute that is one
    // second.
    spit(dir.path / "tune.sound", "kind music\nbpm 120\ntrack square -10 C5/1 r/0.5 F#4/0.5\n");
    ASSERT_EQ(gensound(dir.path / "blip.sound", dir.path / "a.wav"), 0);
    ASSERT_EQ(gensound(dir.path / "blip.sound", dir.path / "b.wav"), 0);
    EXPECT_EQ(slurp(dir.path / "a.wav"), slurp(dir.path / "b.wav"));
    WavInfo w = read_wav(dir.path / "a.wav");
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.rate, 22050);
    EXPECT_EQ(w.bits, 16);
    // 0.1 s is 2205 samples of 2 bytes, 4410 in total; the tolerance of 4 bytes allows two samples
    // of rounding.
    EXPECT_NEAR(static_cast<double>(w.data_bytes), 0.1 * 22050 * 2, 4);
    EXPECT_FALSE(w.all_zero);

    ASSERT_EQ(gensound(dir.path / "tune.sound", dir.path / "t.wav"), 0);
    EXPECT_EQ(read_wav(dir.path / "t.wav").data_bytes, size_t{22050} * 2);  // 2 beats at 120
}

TEST(GenSound, VoiceWithoutEspeakBecomesSilenceInsteadOfFailing) {
    TempDir dir;
    spit(dir.path / "line.sound", "kind voice\ntext بزن بریم\n");
    // Points the script at a speech program that does not exist, so the result is the same whether
    // or not the machine has one.
    ASSERT_EQ(gensound(dir.path / "line.sound", dir.path / "v.wav", "ESPEAK=/nonexistent/espeak"),
              0);
    WavInfo w = read_wav(dir.path / "v.wav");
    EXPECT_EQ(w.rate, 22050);
    EXPECT_EQ(w.data_bytes, size_t{11025} * 2);
    EXPECT_TRUE(w.all_zero);
}

TEST(GenSound, BadDefinitionsFailWithoutWritingOutput) {
    TempDir dir;
    // In order: no kind, no parts, an unknown keyword, an impossible note, a zero tempo, no tempo,
    // an unknown waveform and a voice without text.
    for (const char* text :
         {"part synth 0.1 sine 440\n", "kind sfx\n", "kind sfx\nbogus 1\n",
          "kind music\nbpm 120\ntrack sine -6 H9/1\n", "kind music\nbpm 0\ntrack sine -6 C4/1\n",
          "kind music\ntrack sine -6 C4/1\n", "kind sfx\npart synth 0.1 nosuchwave 440\n",
          "kind voice\n"}) {
        spit(dir.path / "bad.sound", text);
        EXPECT_NE(gensound(dir.path / "bad.sound", dir.path / "bad.wav"), 0) << text;
        // The output path is shared by the cases, so a partial file left by one would also fail
        // those after it.
        EXPECT_FALSE(fs::exists(dir.path / "bad.wav")) << text;
    }
}
#endif  // ZULAN_GENSOUND

#endif  // ZULAN_HAVE_ATLASPACK
