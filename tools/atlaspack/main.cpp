// zl_atlaspack: packs the rasterised sprites of one atlas. Run by cmake/assets.cmake:
//   zl_atlaspack --manifest sprites.tsv --atlas demo --out build/assets/atlas
//                [--options content/art/demo/atlas.json]
// The manifest lists every sprite of every atlas (atlas, name, svg, png; tab separated) so
// that a name used twice anywhere fails the build, naming both SVG files.
#include <fmt/format.h>

#include <string>

#include "tools/atlaspack/packer.hpp"

namespace {

int usage() {
    fmt::print(stderr,
               "usage: zl_atlaspack --manifest FILE --atlas NAME --out DIR [--options FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string manifest, atlas, out, options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc) return usage();
        std::string value = argv[++i];
        if (arg == "--manifest")
            manifest = value;
        else if (arg == "--atlas")
            atlas = value;
        else if (arg == "--out")
            out = value;
        else if (arg == "--options")
            options = value;
        else
            return usage();
    }
    if (manifest.empty() || atlas.empty() || out.empty()) return usage();
    try {
        auto entries = zl::atlaspack::read_manifest(manifest);
        zl::atlaspack::AtlasOptions opts;
        if (!options.empty()) opts = zl::atlaspack::read_options(options);
        auto written = zl::atlaspack::pack_atlas(entries, atlas, opts, out);
        for (const auto& w : written) fmt::print("atlaspack: wrote {}\n", w.string());
    } catch (const zl::atlaspack::PackError& e) {
        fmt::print(stderr, "atlaspack: error: atlas '{}': {}\n", atlas, e.what());
        return 1;
    } catch (const std::exception& e) {
        fmt::print(stderr, "atlaspack: error: atlas '{}': {}\n", atlas, e.what());
        return 1;
    }
    return 0;
}
