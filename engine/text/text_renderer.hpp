#pragma once
// Shaped, bidi-ordered text to SDL surfaces, cached by (style, text): a frame whose texts
// did not change shapes nothing. Headless: needs no video subsystem.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <SDL.h>

#include "engine/text/bidi.hpp"
#include "engine/text/font.hpp"

namespace zl::text {

// Auto: the start side of each paragraph, so Persian lines sit on the right.
enum class Align { Auto, Left, Center, Right };

struct TextStyle {
    std::string font{kDefaultFontFamily};  // family, file name in the fonts folder, or a path
    int size_px = 24;                      // em size in pixels, 1..1024
    SDL_Color color{255, 255, 255, 255};   // alpha scales the whole text
    int wrap_width = 0;                    // pixels; 0: break only at '\n'
    Align align = Align::Auto;
    BaseDirection direction = BaseDirection::Auto;
    bool bold = false;  // the family's bold face, or emboldened outlines when it has none
};

struct RenderedText {
    // ARGB8888 with straight alpha; every pixel carries the text colour, so linear filtering
    // of the texture leaves no dark fringe. Null for empty text or when no font could be had.
    SDL_Surface* surface = nullptr;
    int width = 0;   // of the widest line; never more than wrap_width unless a word is wider
    int height = 0;  // line skip per line
    int line_count = 0;
    bool rtl = false;  // first paragraph runs right to left: anchor the surface on the right

    RenderedText() = default;
    ~RenderedText();
    RenderedText(const RenderedText&) = delete;
    RenderedText& operator=(const RenderedText&) = delete;
};

class TextRenderer {
  public:
    struct Limits {
        std::size_t max_entries = 512;
        std::size_t max_bytes = std::size_t{32} << 20;  // pixel memory of cached surfaces
    };

    TextRenderer();
    explicit TextRenderer(Limits limits, FontDirs dirs = FontDirs::defaults());

    // Never null. Holding the result keeps its surface alive even after the cache drops it.
    std::shared_ptr<const RenderedText> render(const TextStyle& style, std::string_view utf8);

    // Calls into the shaper (measuring or rendering one run) since construction.
    std::uint64_t shape_count() const { return shape_count_; }
    std::size_t cache_size() const { return entries_.size(); }
    std::size_t cache_bytes() const { return bytes_; }
    void clear_cache();

    FontCache& fonts() { return fonts_; }

  private:
    using Entry = std::pair<std::string, std::shared_ptr<const RenderedText>>;

    std::shared_ptr<RenderedText> build(const TextStyle& style, std::string_view utf8);
    TTF_Font* font_for(const TextStyle& style);
    int run_width(TTF_Font* font, const Run& run);
    SDL_Surface* run_surface(TTF_Font* font, const Run& run);
    void evict();

    Limits limits_;
    FontDirs dirs_;
    FontCache fonts_;
    std::unordered_map<std::string, std::pair<std::filesystem::path, bool>> resolved_;
    std::list<Entry> lru_;  // most recent first
    std::unordered_map<std::string, std::list<Entry>::iterator> entries_;
    std::size_t bytes_ = 0;
    std::uint64_t shape_count_ = 0;
};

}  // namespace zl::text
