/*
 * Turns a family, file name or path into a font file and keeps the opened SDL_ttf faces. find_font
 * tries the names from candidates folder by folder, then settles for some face of the fallback
 * folder. FontCache::get opens a file at a size and remembers failures as well as successes;
 * font_covers joins the two through a static cache of its own. Returned fonts belong to their
 * cache and become invalid when it is cleared or destroyed.
 */
#include "engine/text/font.hpp"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "engine/core/log.hpp"
#include "engine/text/font_coverage.hpp"

#ifndef ZULAN_ASSET_DIR
// Without a build setting the folder is relative to the working directory.
#define ZULAN_ASSET_DIR "assets"
#endif

namespace zl::text {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool is_font_file_name(std::string_view name) {
    const std::string l = lower(name);
    return l.ends_with(".ttf") || l.ends_with(".otf");
}

bool is_file(const fs::path& p) {
    // With an error_code, a path that cannot be examined counts as no file instead of throwing.
    std::error_code ec;
    return !p.empty() && fs::is_regular_file(p, ec);
}

// File names a request may be stored under, best first. Families follow the usual
// Family-Weight.ttf naming and farsiweb's "b" suffix (nazli.ttf / nazlib.ttf).
std::vector<std::string> candidates(std::string_view name, bool bold) {
    // A full file name is the only candidate, so bold has no effect on it.
    if (is_font_file_name(name)) return {std::string(name)};
    std::vector<std::string> out;
    // The spelling as given outranks the weight: for a bold "Nazli", Nazli-Regular.ttf is tried
    // before nazlib.ttf.
    for (const std::string& family : {std::string(name), lower(name)}) {
        if (bold) {
            out.push_back(family + "-Bold.ttf");
            out.push_back(family + "-bold.ttf");
            out.push_back(family + "b.ttf");
        }
        out.push_back(family + "-Regular.ttf");
        out.push_back(family + "-regular.ttf");
        out.push_back(family + ".ttf");
    }
    return out;
}

fs::path first_in(const fs::path& dir, const std::vector<std::string>& names) {
    // An empty folder joined with a name would give a path in the working directory.
    if (dir.empty()) return {};
    for (const std::string& n : names) {
        fs::path p = dir / n;
        if (is_file(p)) return p;
    }
    return {};
}

// Any face of the fallback folder, preferring Nazli (a plain text face; Titr and Homa are
// display faces), in a stable order.
fs::path any_face(const fs::path& dir, bool bold) {
    fs::path named = first_in(dir, bold ? std::vector<std::string>{"nazlib.ttf", "nazli.ttf"}
                                        : std::vector<std::string>{"nazli.ttf"});
    if (!named.empty()) return named;
    std::vector<fs::path> files;
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec)) return {};
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        if (is_file(e.path()) && is_font_file_name(e.path().filename().string())) {
            files.push_back(e.path());
        }
    }
    // Directory iteration has no defined order, so without the sort the face chosen could differ
    // between machines.
    std::sort(files.begin(), files.end());
    return files.empty() ? fs::path{} : files.front();
}

std::string font_key(const fs::path& file, int size_px, bool bold) {
    return fmt::format("{}|{}|{}", file.string(), size_px, bold ? 1 : 0);
}

}  // namespace

FontDirs FontDirs::defaults() {
#ifdef ZULAN_FONT_DIR
    const fs::path installed = ZULAN_FONT_DIR;
#else
    // Left empty, this folder is skipped by first_in.
    const fs::path installed;
#endif
    return FontDirs{fs::path(ZULAN_ASSET_DIR) / "fonts", "/usr/share/fonts/truetype/farsiweb",
                    installed};
}

fs::path find_font(std::string_view family_or_file, bool bold) {
    return find_font(family_or_file, bold, FontDirs::defaults());
}

fs::path find_font(std::string_view family_or_file, bool bold, const FontDirs& dirs) {
    std::string name(family_or_file.empty() ? kDefaultFontFamily : family_or_file);
    if (name.find('/') != std::string::npos) {
        if (is_file(name)) return fs::path(name);
        // For example, "/old/place/nazli.ttf" goes on as "nazli.ttf".
        name = fs::path(name).filename().string();  // a stale path: look for its file name
    }
    const std::vector<std::string> names = candidates(name, bold);
    // Each folder is searched for all names before the next one, so a regular face in assets wins
    // over a bold one in a later folder.
    if (fs::path p = first_in(dirs.assets, names); !p.empty()) return p;
    if (fs::path p = first_in(dirs.installed, names); !p.empty()) return p;
    if (fs::path p = first_in(dirs.fallback, names); !p.empty()) return p;
    if (fs::path p = any_face(dirs.fallback, bold); !p.empty()) {
        log::warn("text: font '{}' not found in {}; falling back to {}", name, dirs.assets.string(),
                  p.string());
        return p;
    }
    log::error("text: no font for '{}' in {} nor {} (run scripts/install-fonts)", name,
               dirs.assets.string(), dirs.fallback.string());
    return {};
}

FontCache::FontCache() {
    ready_ = TTF_Init() == 0;
    if (!ready_) log::error("text: TTF_Init failed: {}", TTF_GetError());
}

FontCache::~FontCache() {
    // Fonts must be closed before TTF_Quit, which may shut the library down. Only a successful
    // TTF_Init is paired with a quit.
    clear();
    if (ready_) TTF_Quit();
}

void FontCache::clear() {
    for (auto& [key, font] : fonts_) {
        if (font) TTF_CloseFont(font);
    }
    fonts_.clear();
}

TTF_Font* FontCache::get(const fs::path& file, int size_px, bool synthetic_bold) {
    if (!ready_) return nullptr;
    // Clamping comes before the key is built, so sizes 0 and 1 share one entry, as do 1024 and
    // 2000.
    size_px = std::clamp(size_px, 1, 1024);
    const std::string key = font_key(file, size_px, synthetic_bold);
    // A stored null is returned too, so a file that failed is not tried or logged again until
    // clear.
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;

    TTF_Font* font = file.empty() ? nullptr : TTF_OpenFont(file.c_str(), size_px);
    if (!font) {
        log::error("text: cannot open font '{}' at {} px: {}", file.string(), size_px,
                   file.empty() ? "no font file" : TTF_GetError());
    } else {
        // Light hinting keeps Persian curves smooth; kerning matters for Latin pairs.
        TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
        TTF_SetFontKerning(font, 1);
        // The style is set on the font object itself, so bold has to be part of the key; a shared
        // entry would embolden regular text as well.
        if (synthetic_bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    }
    fonts_.emplace(key, font);
    return font;
}

bool font_covers(char32_t c, const FontDirs& dirs) {
    // Control characters (U+0000..U+001F, U+007F..U+009F) and values beyond Unicode are never
    // covered, whatever the font holds.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c > 0x10FFFF) return false;
    // One open face per folder set, kept for the run (opened on the UI thread, like the cache).
    static FontCache* cache = new FontCache();
    static std::unordered_map<std::string, TTF_Font*> faces;
    const std::string key =
        dirs.assets.string() + "|" + dirs.installed.string() + "|" + dirs.fallback.string();
    auto it = faces.find(key);
    // The search runs once per folder set and a null result is kept too, so fonts installed later
    // are not noticed during the run.
    if (it == faces.end()) {
        const fs::path file = find_font(kDefaultFontFamily, false, dirs);
        it = faces.emplace(key, file.empty() ? nullptr : cache->get(file, 24)).first;
    }
    // With no font to ask, every character that passed the range test counts as covered.
    return !it->second || TTF_GlyphIsProvided32(it->second, Uint32(c)) != 0;
}

}  // namespace zl::text
