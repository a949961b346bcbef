/*
 * Turns the rasters of one atlas into page PNGs and a json index. Control runs through pack_atlas:
 * it checks names over the whole manifest, loads this atlas's images as RGBA, has pack assign each
 * one a page and position, copies the pixels, saves the pages, and writes the json last. Images,
 * sizes, names and placements are parallel arrays in the order of the name-sorted entries, so none
 * may be reordered or filtered alone between those steps. Bad input ends the run with a PackError,
 * while an unknown option key only prints a warning.
 */
#include "tools/atlaspack/packer.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <numeric>
#include <optional>
#include <sstream>
#include <tuple>

namespace zl::atlaspack {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Keeps empty fields so that the caller can count columns: a line with two tabs in a row yields an
// empty string between them, and a trailing tab yields an empty last field.
std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t tab = line.find('\t', start);
        out.push_back(
            line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return out;
}

std::string read_text(const fs::path& path) {
    // Binary mode matters because pack_atlas reads back a PNG through here, and newline
    // translation on some platforms would alter its bytes.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw PackError(fmt::format("{}: cannot be read", path.string()));
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Writes only when the bytes differ, so an unchanged atlas keeps its timestamp.
bool write_if_changed(const fs::path& path, const std::string& bytes) {
    // The error_code overload does not throw. If the check fails, the file counts as absent and
    // the write below is attempted.
    std::error_code ec;
    if (fs::exists(path, ec)) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        if (ss.str() == bytes) return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw PackError(fmt::format("{}: cannot be written", path.string()));
    return true;
}

double read_number(const json& j, const std::string& what) {
    if (!j.is_number()) throw PackError(fmt::format("{}: expected a number", what));
    return j.get<double>();
}

void read_pivot(const json& j, const std::string& what, SpriteOptions& into) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
        throw PackError(fmt::format("{}: pivot must be [x, y] with numbers from 0 to 1", what));
    double x = j[0].get<double>();
    double y = j[1].get<double>();
    if (!(x >= 0.0 && x <= 1.0 && y >= 0.0 && y <= 1.0))
        throw PackError(
            fmt::format("{}: pivot [{}, {}] lies outside the sprite (0 to 1)", what, x, y));
    // Both halves are set together, and only after every check has passed, so a caller may
    // dereference both once this returns.
    into.pivot_x = x;
    into.pivot_y = y;
}

double read_scale(const json& j, const std::string& what) {
    double s = read_number(j, what);
    // The range test is negated so that a NaN would be refused as well, since every comparison
    // with NaN is false.
    if (!(s > 0.0 && s <= 16.0))
        throw PackError(fmt::format("{}: scale {} is not in (0, 16]", what, s));
    return s;
}

// The row being filled: y is its top edge, h the height of its tallest sprite so far, and x the
// left edge of the next free slot.
struct Shelf {
    int y = 0;
    int h = 0;
    int x = 0;
};

// Places items (indices into sizes) on one W x H page. Items that do not fit are returned in
// `left` when allowed; otherwise the first misfit ends the attempt with false.
bool shelf_page(int W, int H, int pad, const std::vector<Size>& sizes,
                const std::vector<size_t>& items, bool allow_left, std::vector<Placement>& out,
                int page, std::vector<size_t>& left) {
    // The first sprite finds no open shelf and takes the else branch below, which starts one at y
    // = pad.
    Shelf shelf{pad, 0, pad};
    bool shelf_open = false;
    left.clear();
    std::vector<std::pair<size_t, Placement>> placed;
    for (size_t i : items) {
        const Size& s = sizes[i];
        bool ok = false;
        // The right and bottom margins are kept free here; the left and top ones come from
        // starting at pad.
        if (shelf_open && shelf.x + s.w <= W - pad && shelf.y + s.h <= H - pad) {
            ok = true;
        } else {
            // A new shelf starts one padding below the current one: with pad 2, a shelf at y 2 and
            // height 30 puts the next at y 34. Earlier shelves are not revisited, so the space
            // left at their ends stays empty.
            int y = shelf_open ? shelf.y + shelf.h + pad : pad;
            if (pad + s.w <= W - pad && y + s.h <= H - pad) {
                shelf = Shelf{y, 0, pad};
                shelf_open = true;
                ok = true;
            }
        }
        if (!ok) {
            if (!allow_left) return false;
            // The open shelf is left as it was, so a later, smaller sprite can still go on it.
            left.push_back(i);
            continue;
        }
        placed.push_back({i, Placement{page, shelf.x, shelf.y}});
        shelf.x += s.w + pad;
        shelf.h = std::max(shelf.h, s.h);
    }
    // Placements are copied out only once the whole attempt has succeeded, so a failed width does
    // not disturb those of an earlier one.
    for (auto& [i, p] : placed) out[i] = p;
    return true;
}

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// The first page has no number in its name: atlas "demo" gives demo.png, demo.page1.png,
// demo.page2.png. The stale page cleanup in pack_atlas relies on this unbroken numbering.
std::string page_file(const std::string& atlas, size_t page) {
    return page == 0 ? atlas + ".png" : fmt::format("{}.page{}.png", atlas, page);
}

}  // namespace

std::vector<ManifestEntry> read_manifest(const fs::path& path) {
    std::istringstream in(read_text(path));
    std::vector<ManifestEntry> out;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines are counted too, so the number in an error matches the line seen
        // in an editor.
        ++number;
        // The text was read in binary mode, so a CRLF file still has its carriage return here,
        // which would otherwise end up in the png path.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        auto cols = split_tabs(line);
        // The svg column may be empty, as it is only used in error messages.
        if (cols.size() != 4 || cols[0].empty() || cols[1].empty() || cols[3].empty())
            throw PackError(fmt::format("{}:{}: expected atlas<TAB>name<TAB>svg<TAB>png",
                                        path.string(), number));
        out.push_back(ManifestEntry{cols[0], cols[1], cols[2], cols[3]});
    }
    return out;
}

void check_unique_names(const std::vector<ManifestEntry>& entries) {
    // Holds pointers into entries, which stay valid because the vector is not changed here. A
    // failed emplace keeps the earlier entry, so the message can name both files.
    std::map<std::string, const ManifestEntry*> seen;
    for (const auto& e : entries) {
        auto [it, fresh] = seen.emplace(e.name, &e);
        if (!fresh)
            throw PackError(fmt::format(
                "duplicate sprite name '{}': {} and {} (sprite names are SVG file stems and must "
                "be unique across all atlases; rename one)",
                e.name, it->second->svg.string(), e.svg.string()));
    }
}

AtlasOptions parse_options(const std::string& json_text, const std::string& origin) {
    // The flags turn exceptions off and allow comments in the json. Malformed text comes back as a
    // discarded value, which the next line reports with the file's name.
    json j = json::parse(json_text, nullptr, false, true);
    if (j.is_discarded()) throw PackError(fmt::format("{}: not valid json", origin));
    if (!j.is_object()) throw PackError(fmt::format("{}: expected a json object", origin));
    AtlasOptions o;
    for (auto& [key, value] : j.items()) {
        std::string what = fmt::format("{}: \"{}\"", origin, key);
        if (key == "pixels_per_unit") {
            o.pixels_per_unit = read_number(value, what);
            if (!(o.pixels_per_unit > 0.0))
                throw PackError(fmt::format("{}: must be greater than 0", what));
        } else if (key == "scale") {
            o.scale = read_scale(value, what);
        } else if (key == "max_size") {
            // Read as a double so that 1024.0 passes and 1024.5 is refused by the floor test. The
            // range check comes before the cast, which keeps the value within int.
            double m = read_number(value, what);
            if (m < 64 || m > 16384 || std::floor(m) != m)
                throw PackError(fmt::format("{}: must be a whole number from 64 to 16384", what));
            o.max_size = static_cast<int>(m);
        } else if (key == "padding") {
            double p = read_number(value, what);
            if (p < 0 || p > 64 || std::floor(p) != p)
                throw PackError(fmt::format("{}: must be a whole number from 0 to 64", what));
            o.padding = static_cast<int>(p);
        } else if (key == "pivot") {
            // A scratch object lets the atlas pivot share read_pivot with the sprites; it either
            // throws or fills both values dereferenced below.
            SpriteOptions so;
            read_pivot(value, what, so);
            o.pivot_x = *so.pivot_x;
            o.pivot_y = *so.pivot_y;
        } else if (key == "sprites") {
            if (!value.is_object())
                throw PackError(fmt::format("{}: expected an object of sprite names", what));
            for (auto& [name, sj] : value.items()) {
                std::string swhat = fmt::format("{}: sprite \"{}\"", origin, name);
                if (!sj.is_object()) throw PackError(fmt::format("{}: expected an object", swhat));
                // Fields not mentioned stay unset, and pack_atlas then falls back to the
                // atlas-wide value.
                SpriteOptions so;
                for (auto& [skey, sval] : sj.items()) {
                    if (skey == "pivot") {
                        read_pivot(sval, swhat, so);
                    } else if (skey == "scale") {
                        so.scale = read_scale(sval, swhat);
                    } else {
                        fmt::print(stderr, "atlaspack: warning: {}: unknown key \"{}\" ignored\n",
                                   swhat, skey);
                    }
                }
                o.sprites[name] = so;
            }
        } else {
            fmt::print(stderr, "atlaspack: warning: {} is not a known key, ignored\n", what);
        }
    }
    return o;
}

AtlasOptions read_options(const fs::path& path) {
    return parse_options(read_text(path), path.string());
}

Layout pack(const std::vector<Size>& sizes, const std::vector<std::string>& names, int max_size,
            int padding) {
    Layout layout;
    layout.placements.resize(sizes.size());
    // Indices are sorted instead of the sizes themselves, so placements can be stored under the
    // caller's original positions.
    std::vector<size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), size_t{0});
    for (size_t i : order) {
        const Size& s = sizes[i];
        if (s.w <= 0 || s.h <= 0)
            throw PackError(fmt::format("sprite '{}' is empty ({}x{})", names[i], s.w, s.h));
        // Padding counts on both sides: a 4096 px page with padding 2 takes sprites up to 4092 px.
        // The page loop below depends on this check, because a sprite too big for an empty page
        // would be carried over forever.
        if (s.w + 2 * padding > max_size || s.h + 2 * padding > max_size)
            throw PackError(fmt::format(
                "sprite '{}' is {}x{} px and cannot fit a {} px page with {} px padding; draw it "
                "smaller or lower its scale",
                names[i], s.w, s.h, max_size, padding));
    }
    // Tallest first keeps shelves tight; name breaks ties so the layout never depends on the
    // order the files were listed in.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (sizes[a].h != sizes[b].h) return sizes[a].h > sizes[b].h;
        if (sizes[a].w != sizes[b].w) return sizes[a].w > sizes[b].w;
        return names[a] < names[b];
    });

    // A decoded page takes its whole area in memory, so empty space costs as much as art: every
    // page width from the widest sprite up (in steps of 4 px) is tried, and a page is only as
    // tall as its shelves, to a multiple of 4 px.
    int widest = 0;
    for (const Size& s : sizes) widest = std::max(widest, s.w + 2 * padding);
    std::vector<int> widths;
    // Rounds up to a multiple of 4: a 50 px sprite with padding 2 needs 54, so widths start at 56.
    // max_size is added separately because it need not be a multiple of 4, and the rounded start
    // may already reach or exceed it.
    for (int w = std::max(4, (widest + 3) / 4 * 4); w < max_size; w += 4) widths.push_back(w);
    widths.push_back(max_size);
    // Reads the placements written by the latest successful shelf_page call, so it must run before
    // another width is tried.
    auto used_height = [&](const std::vector<size_t>& items) {
        int h = 0;
        for (size_t i : items) h = std::max(h, layout.placements[i].y + sizes[i].h);
        // A lowest sprite edge at 64 with padding 2 gives 66, rounded up to 68. The clamp matters
        // when max_size is not a multiple of 4.
        return std::min(max_size, (h + padding + 3) / 4 * 4);
    };

    std::vector<size_t> remaining = order;
    std::vector<size_t> left;
    while (!remaining.empty()) {
        int page = static_cast<int>(layout.pages.size());
        // The smallest page that takes everything left; equal areas: the less elongated, then
        // the wider.
        std::optional<Size> best;
        for (int w : widths) {
            // Each width is tried at the full max_size height, and the page is cut down to the
            // used height afterwards.
            if (!shelf_page(w, max_size, padding, sizes, remaining, false, layout.placements, page,
                            left))
                continue;
            Size c{w, used_height(remaining)};
            // With equal areas, 128x64 and 64x128 also tie on the longer side; the negated width
            // then makes 128x64 the smaller key, so it wins.
            auto key = [](Size s) { return std::tuple{long{s.w} * s.h, std::max(s.w, s.h), -s.w}; };
            if (!best || key(c) < key(*best)) best = c;
        }
        if (best) {
            // Lay them out again on the chosen width (the last try may have been another).
            shelf_page(best->w, max_size, padding, sizes, remaining, false, layout.placements, page,
                       left);
            layout.pages.push_back(*best);
            break;
        }
        // No single page holds everything, so a full-size one takes what it can. The rest must go
        // to a separate vector, since shelf_page clears left before it reads the items. The
        // leftovers keep their tallest-first order.
        shelf_page(max_size, max_size, padding, sizes, remaining, true, layout.placements, page,
                   left);
        layout.pages.push_back({max_size, max_size});
        remaining = left;
    }
    return layout;
}

std::string atlas_json(const std::string& atlas, const std::vector<std::string>& page_files,
                       const std::vector<Size>& pages, const std::vector<SpriteOut>& sprites) {
    json j;
    j["format"] = 1;
    j["atlas"] = atlas;
    j["pages"] = json::array();
    for (size_t i = 0; i < pages.size(); ++i)
        j["pages"].push_back({{"file", page_files[i]}, {"w", pages[i].w}, {"h", pages[i].h}});
    // Set explicitly so that an atlas without sprites still gets an empty object.
    j["sprites"] = json::object();
    for (const auto& s : sprites) {
        // x and y count pixels from the page's top left corner, whereas pivot is a fraction of the
        // sprite measured from its bottom left.
        j["sprites"][s.name] = {{"page", s.at.page},
                                {"x", s.at.x},
                                {"y", s.at.y},
                                {"w", s.size.w},
                                {"h", s.size.h},
                                {"pivot", {s.pivot_x, s.pivot_y}},
                                {"pixels_per_unit", s.pixels_per_unit}};
    }
    return j.dump(2) + "\n";
}

std::vector<fs::path> pack_atlas(const std::vector<ManifestEntry>& manifest,
                                 const std::string& atlas, const AtlasOptions& options,
                                 const fs::path& out_dir) {
    check_unique_names(manifest);
    std::vector<const ManifestEntry*> entries;
    for (const auto& e : manifest)
        if (e.atlas == atlas) entries.push_back(&e);
    // Sorting by name makes the result independent of the order of lines in the manifest.
    std::sort(entries.begin(), entries.end(),
              [](const ManifestEntry* a, const ManifestEntry* b) { return a->name < b->name; });
    for (const auto& option : options.sprites) {
        // A plain reference: clang 14 lambdas cannot capture structured bindings.
        const std::string& name = option.first;
        bool found = std::any_of(entries.begin(), entries.end(),
                                 [&](const ManifestEntry* e) { return e->name == name; });
        if (!found)
            fmt::print(stderr,
                       "atlaspack: warning: atlas '{}': options given for sprite '{}', which has "
                       "no SVG in this atlas\n",
                       atlas, name);
    }

    std::vector<SurfacePtr> images;
    std::vector<Size> sizes;
    std::vector<std::string> names;
    for (const ManifestEntry* e : entries) {
        SurfacePtr raw(IMG_Load(e->png.string().c_str()));
        if (!raw)
            throw PackError(fmt::format("{}: cannot load raster of {}: {}", e->png.string(),
                                        e->svg.string(), IMG_GetError()));
        // One common format of 4 bytes per pixel lets the rows be copied below as plain bytes,
        // whatever format the PNG was loaded in.
        SurfacePtr rgba(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0));
        if (!rgba)
            throw PackError(
                fmt::format("{}: cannot convert to RGBA: {}", e->png.string(), SDL_GetError()));
        // The size is that of the raster as loaded. No scaling happens here; the scale option only
        // affects pixels_per_unit further down.
        sizes.push_back({rgba->w, rgba->h});
        names.push_back(e->name);
        images.push_back(std::move(rgba));
    }

    Layout layout = pack(sizes, names, options.max_size, options.padding);
    if (entries.empty()) layout.pages.push_back({16, 16});  // an empty atlas still loads

    std::error_code ec;
    // The error code is not examined; if the directory is missing, saving the first page fails and
    // raises the error.
    fs::create_directories(out_dir, ec);
    std::vector<fs::path> written;
    std::vector<std::string> page_files;
    // Each page is saved under this name first and read back, so its bytes can be compared with
    // the existing page before that one is touched.
    fs::path tmp = out_dir / fmt::format(".{}.tmp.png", atlas);
    for (size_t p = 0; p < layout.pages.size(); ++p) {
        Size ps = layout.pages[p];
        SurfacePtr page(SDL_CreateRGBSurfaceWithFormat(0, ps.w, ps.h, 32, SDL_PIXELFORMAT_RGBA32));
        if (!page)
            throw PackError(
                fmt::format("cannot create {}x{} page: {}", ps.w, ps.h, SDL_GetError()));
        auto* dst = static_cast<uint8_t*>(page->pixels);
        for (int row = 0; row < ps.h; ++row) std::memset(dst + row * page->pitch, 0, ps.w * 4);
        for (size_t i = 0; i < images.size(); ++i) {
            const Placement& at = layout.placements[i];
            if (at.page != static_cast<int>(p)) continue;
            const SDL_Surface* src = images[i].get();
            const auto* sp = static_cast<const uint8_t*>(src->pixels);
            // Copied row by row because the two surfaces have different pitches. The bytes are
            // copied without blending, so the alpha values arrive unchanged.
            for (int row = 0; row < src->h; ++row)
                std::memcpy(dst + (at.y + row) * page->pitch + at.x * 4, sp + row * src->pitch,
                            static_cast<size_t>(src->w) * 4);
        }
        if (IMG_SavePNG(page.get(), tmp.string().c_str()) != 0)
            throw PackError(fmt::format("{}: cannot write png: {}", tmp.string(), IMG_GetError()));
        std::string bytes = read_text(tmp);
        fs::remove(tmp, ec);
        page_files.push_back(page_file(atlas, p));
        fs::path target = out_dir / page_files.back();
        if (write_if_changed(target, bytes)) written.push_back(target);
    }
    // Pages left over from a bigger earlier layout would be loaded by nobody but confuse people.
    for (size_t p = std::max<size_t>(1, layout.pages.size());; ++p) {
        fs::path stale = out_dir / page_file(atlas, p);
        if (!fs::exists(stale, ec)) break;
        fs::remove(stale, ec);
    }

    std::vector<SpriteOut> out;
    for (size_t i = 0; i < entries.size(); ++i) {
        SpriteOut s;
        s.name = entries[i]->name;
        s.at = layout.placements[i];
        s.size = sizes[i];
        s.pivot_x = options.pivot_x;
        s.pivot_y = options.pivot_y;
        double scale = options.scale;
        if (auto it = options.sprites.find(s.name); it != options.sprites.end()) {
            if (it->second.pivot_x) s.pivot_x = *it->second.pivot_x;
            if (it->second.pivot_y) s.pivot_y = *it->second.pivot_y;
            // A sprite's own scale replaces the atlas scale and is not multiplied with it.
            if (it->second.scale) scale = *it->second.scale;
        }
        // Keeps the world size constant when the raster is zoomed: at 100 pixels per unit and
        // scale 2, a sprite rasterised at 200 px gets 200 pixels per unit and still measures 1
        // unit.
        s.pixels_per_unit = options.pixels_per_unit * scale;
        out.push_back(s);
    }
    fs::path json_path = out_dir / (atlas + ".json");
    // Written after all the pages, and listed in the result only if its bytes changed.
    if (write_if_changed(json_path, atlas_json(atlas, page_files, layout.pages, out)))
        written.push_back(json_path);
    return written;
}

}  // namespace zl::atlaspack
