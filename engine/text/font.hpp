#pragma once
// Finding font files and keeping opened fonts. The UI font (Vazirmatn) is installed into
// the build's asset folder by scripts/install-fonts; Debian's fonts-farsiweb is the fallback.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

#include <SDL_ttf.h>

namespace zl::text {

inline constexpr std::string_view kDefaultFontFamily = "Vazirmatn";

struct FontDirs {
    std::filesystem::path assets;    // build/assets/fonts
    std::filesystem::path fallback;  // /usr/share/fonts/truetype/farsiweb
    // Where scripts/install-fonts puts the fonts (the source tree's build/assets/fonts), looked in
    // after `assets`: every build (Debug, Release, sanitizers) finds them there.
    std::filesystem::path installed = {};
    static FontDirs defaults();
};

// `family_or_file` is a family ("Vazirmatn": tries Vazirmatn-Bold.ttf / Vazirmatn-Regular.ttf /
// Vazirmatn.ttf), a file name ("nazli.ttf") or a path to an existing file (used as is). Empty
// means the default family. Looks in the asset fonts folder, then in the fallback folder;
// when neither has the font it takes the fallback folder's own face (Nazli, bold: Nazli Bold)
// and logs one warning. A bold request may return a regular face when no bold one exists.
// Returns an empty path (and logs an error) when there is no font at all.
std::filesystem::path find_font(std::string_view family_or_file, bool bold = false);
std::filesystem::path find_font(std::string_view family_or_file, bool bold, const FontDirs& dirs);

// Opened fonts by (file, pixel size, synthetic bold), owned until the cache goes. Each cache
// holds one reference on SDL_ttf (TTF_Init / TTF_Quit count their calls), so several caches
// and other TTF users may live side by side. Not thread safe: use from the UI thread.
class FontCache {
  public:
    FontCache();
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // nullptr when the file cannot be opened (logged once per file and size). `size_px` is
    // the em size in pixels, clamped to 1..1024. `synthetic_bold` emboldens the outlines,
    // for when there is no bold face file.
    TTF_Font* get(const std::filesystem::path& file, int size_px, bool synthetic_bold = false);

    bool ready() const { return ready_; }  // false when TTF_Init failed
    std::size_t size() const { return fonts_.size(); }
    void clear();

  private:
    bool ready_ = false;
    std::unordered_map<std::string, TTF_Font*> fonts_;  // nullptr: failed to open
};

}  // namespace zl::text
