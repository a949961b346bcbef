// Atlas packer: lays rasterised sprites out on shelves and writes <atlas>.png + <atlas>.json.
// Runs at build time only; the game reads the json (format documented in docs/ART.md).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zl::atlaspack {

// One line of the build's sprite manifest: every SVG of every atlas, so that names can be
// checked for uniqueness across atlases even when only one atlas is packed.
struct ManifestEntry {
    std::string atlas;
    std::string name;  // SVG file stem
    std::filesystem::path svg;
    std::filesystem::path png;
};

// Per-sprite overrides from content/art/<atlas>/atlas.json.
struct SpriteOptions {
    std::optional<double> pivot_x;  // 0 = left edge, 1 = right edge
    std::optional<double> pivot_y;  // 0 = bottom edge, 1 = top edge (world y points up)
    std::optional<double> scale;    // raster zoom; pixels per unit grow with it
};

struct AtlasOptions {
    double pixels_per_unit = 100.0;  // at scale 1: 100 px of SVG = 1 world unit
    double scale = 1.0;              // raster zoom for the whole atlas
    int max_size = 4096;             // largest page side in px
    int padding = 2;                 // transparent px between sprites and around the page edge
    double pivot_x = 0.5;            // pivot of every sprite without its own
    double pivot_y = 0.5;
    std::map<std::string, SpriteOptions> sprites;
};

struct Size {
    int w = 0;
    int h = 0;
};

struct Placement {
    int page = 0;
    int x = 0;
    int y = 0;
};

struct Layout {
    std::vector<Placement> placements;  // same order as the sizes given to pack()
    std::vector<Size> pages;
};

// Thrown for every input problem; the message is meant for the artist reading the build log.
struct PackError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::vector<ManifestEntry> read_manifest(const std::filesystem::path& path);

// Throws PackError naming both SVG files when two sprites share a name.
void check_unique_names(const std::vector<ManifestEntry>& entries);

AtlasOptions parse_options(const std::string& json_text, const std::string& origin);
AtlasOptions read_options(const std::filesystem::path& path);

// Shelf packing, tallest first, on the page of least area: sides are multiples of 4 px (or
// max_size), the height only what the shelves take.
// Throws PackError if one sprite cannot fit an empty page. Deterministic for equal input.
Layout pack(const std::vector<Size>& sizes, const std::vector<std::string>& names, int max_size,
            int padding);

struct SpriteOut {
    std::string name;
    Placement at;
    Size size;
    double pivot_x = 0.5;
    double pivot_y = 0.5;
    double pixels_per_unit = 100.0;
};

// The json text written next to the page PNGs (ends with a newline).
std::string atlas_json(const std::string& atlas, const std::vector<std::string>& page_files,
                       const std::vector<Size>& pages, const std::vector<SpriteOut>& sprites);

// Packs every manifest entry of `atlas` into out_dir. Files whose bytes would not change are
// left untouched so that the build's downstream steps stay quiet. Returns the files written.
std::vector<std::filesystem::path> pack_atlas(const std::vector<ManifestEntry>& manifest,
                                              const std::string& atlas, const AtlasOptions& options,
                                              const std::filesystem::path& out_dir);

}  // namespace zl::atlaspack
