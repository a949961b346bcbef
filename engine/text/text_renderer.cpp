/*
 * Turns styled UTF-8 into shaped ARGB surfaces and keeps recent results for reuse. render looks
 * the style and text up in a map whose values point into a recency list; on a miss, build decodes
 * the text, splits it into bidi paragraphs, wraps them into lines, renders each run in white and
 * stamps the runs into one coloured surface. evict then trims the list from its old end. The map,
 * the list and the byte total describe the same entries, so they must change together.
 */
#include "engine/text/text_renderer.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

#include <fmt/format.h>

#include "engine/core/log.hpp"
#include "engine/text/utf8.hpp"

namespace zl::text {

namespace {

struct Line {
    // Points into build's paragraph vector, so that vector must not grow once lines exist. begin
    // and end are a half-open range of code points in that paragraph.
    const BidiParagraph* para = nullptr;
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Only U+0020 separates words for wrapping. Other spaces, such as the no-break space U+00A0, stay
// inside a word.
bool is_break_space(char32_t c) {
    return c == U' ';
}

// Direction and script are state kept on the font, which successive runs share, so they must be
// set again before each measuring or rendering call. A script tag has exactly four letters;
// otherwise "Zyyy", the ISO 15924 code for common script, is used.
void set_direction(TTF_Font* font, const Run& run) {
    TTF_SetFontDirection(font, run.rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
    TTF_SetFontScriptName(font, run.script.size() == 4 ? run.script.c_str() : "Zyyy");
}

// Judges by the face's own style name, so "SemiBold" and "Black" count as bold too. A face without
// a style name counts as not bold, and font_for then asks for emboldened outlines.
bool face_is_bold(TTF_Font* font) {
    const char* style = TTF_FontFaceStyleName(font);
    if (!style) return false;
    std::string s(style);
    // tolower is undefined for negative values, hence the unsigned char parameter.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s.find("bold") != std::string::npos || s.find("black") != std::string::npos;
}

// Each TextStyle field goes into the key; a field added there but left out here would let two
// different styles share one surface. The text comes last, so its content cannot run into a later
// field.
std::string cache_key(const TextStyle& s, std::string_view text) {
    std::string key =
        fmt::format("{}\x1f{}\x1f{}.{}.{}.{}\x1f{}\x1f{}\x1f{}\x1f{}\x1f", s.font, s.size_px,
                    s.color.r, s.color.g, s.color.b, s.color.a, s.wrap_width,
                    static_cast<int>(s.align), static_cast<int>(s.direction), s.bold ? 1 : 0);
    key.append(text);
    return key;
}

// Copies a run's coverage into the text surface. Every run has the same colour, so the result
// keeps the text colour everywhere and takes the larger coverage where glyphs overhang a
// neighbouring run (a plain blend onto a transparent surface would darken the edges).
void stamp(SDL_Surface* dst, SDL_Surface* src, int x0, int y0, std::uint8_t alpha) {
    if (SDL_MUSTLOCK(src)) SDL_LockSurface(src);
    // Clips the source to the destination. With x0 = -3 copying starts at source column 3, which
    // lands in column 0; a run wholly outside gives an empty range.
    const int y_from = std::max(0, -y0);
    const int y_to = std::min(src->h, dst->h - y0);
    const int x_from = std::max(0, -x0);
    const int x_to = std::min(src->w, dst->w - x0);
    for (int y = y_from; y < y_to; ++y) {
        const auto* s =
            reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(src->pixels) +
                                                   static_cast<std::ptrdiff_t>(y) * src->pitch);
        auto* d =
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(dst->pixels) +
                                             static_cast<std::ptrdiff_t>(y + y0) * dst->pitch);
        for (int x = x_from; x < x_to; ++x) {
            // Scales coverage by the text's alpha, rounding to nearest: coverage 255 with alpha
            // 128 gives (32640 + 127) / 255 = 128.
            const std::uint32_t a = ((s[x] >> 24) * alpha + 127) / 255;
            std::uint32_t& out = d[x + x0];
            if (a > (out >> 24)) out = (out & 0x00FFFFFFu) | (a << 24);
        }
    }
    if (SDL_MUSTLOCK(src)) SDL_UnlockSurface(src);
}

}  // namespace

RenderedText::~RenderedText() {
    if (surface) SDL_FreeSurface(surface);
}

TextRenderer::TextRenderer() : TextRenderer(Limits{}) {}

// An entry limit of 0 is raised to 1, in line with evict, which keeps the newest entry.
TextRenderer::TextRenderer(Limits limits, FontDirs dirs) : limits_(limits), dirs_(std::move(dirs)) {
    limits_.max_entries = std::max<std::size_t>(limits_.max_entries, 1);
}

// The map holds iterators into the list, so both are emptied together. Resolved font paths, opened
// fonts and the shape count stay, and results still held by callers keep their surfaces.
void TextRenderer::clear_cache() {
    entries_.clear();
    lru_.clear();
    bytes_ = 0;
}

std::shared_ptr<const RenderedText> TextRenderer::render(const TextStyle& style,
                                                         std::string_view utf8) {
    std::string key = cache_key(style, utf8);
    if (auto it = entries_.find(key); it != entries_.end()) {
        // splice moves the node without copying it, so the iterator stored in the map stays valid.
        lru_.splice(lru_.begin(), lru_, it->second);
        return it->second->second;
    }
    std::shared_ptr<const RenderedText> made = build(style, utf8);
    const RenderedText& r = *made;
    // Results without a surface are cached too, at a cost of 0 bytes, so an empty text is not
    // built again.
    bytes_ += r.surface ? static_cast<std::size_t>(r.surface->pitch) * r.surface->h : 0;
    // The list takes a copy of the key before the map takes the original by move; evict needs that
    // copy to find the map entry.
    lru_.emplace_front(key, made);
    entries_.emplace(std::move(key), lru_.begin());
    evict();
    return made;
}

void TextRenderer::evict() {
    // The newest entry always stays, even when it alone is over the byte budget.
    while (lru_.size() > 1 && (lru_.size() > limits_.max_entries || bytes_ > limits_.max_bytes)) {
        const Entry& old = lru_.back();
        if (const SDL_Surface* s = old.second->surface) {
            bytes_ -= static_cast<std::size_t>(s->pitch) * s->h;
        }
        // The key is read from the list node, so the map entry has to go before the node is
        // popped.
        entries_.erase(old.first);
        lru_.pop_back();
    }
}

// Resolves (font, bold) to a file once and remembers it for all sizes; the size matters only when
// the font is opened. A search that found nothing is remembered as an empty path, so it is not
// repeated.
TTF_Font* TextRenderer::font_for(const TextStyle& style) {
    int size = style.size_px;
    if (size < 1 || size > 1024) {
        size = std::clamp(size, 1, 1024);
        log::warn("text: font size {} px out of range, using {}", style.size_px, size);
    }
    const std::string key = fmt::format("{}|{}", style.font, style.bold ? 1 : 0);
    auto it = resolved_.find(key);
    if (it == resolved_.end()) {
        std::filesystem::path file = find_font(style.font, style.bold, dirs_);
        bool synthetic = false;
        // A bold request may have been answered with a regular face. The face is opened plain to
        // read its style name, and emboldening is chosen only if that name is not bold, so a real
        // bold face is not thickened twice.
        if (style.bold && !file.empty()) {
            TTF_Font* plain = fonts_.get(file, size, false);
            synthetic = plain && !face_is_bold(plain);
        }
        it = resolved_.emplace(key, std::make_pair(std::move(file), synthetic)).first;
    }
    const auto& [file, synthetic] = it->second;
    if (file.empty()) return nullptr;
    return fonts_.get(file, size, synthetic);
}

// Measures one run with the same direction and script that run_surface will use. A failed
// measurement counts as width 0, so wrapping carries on.
int TextRenderer::run_width(TTF_Font* font, const Run& run) {
    set_direction(font, run);
    ++shape_count_;
    int w = 0;
    int h = 0;
    if (TTF_SizeUTF8(font, run.utf8.c_str(), &w, &h) != 0) return 0;
    return w;
}

// Returns a surface the caller must free, or null on failure. White at full alpha is enough,
// because stamp reads only the alpha byte and build supplies the colour.
SDL_Surface* TextRenderer::run_surface(TTF_Font* font, const Run& run) {
    set_direction(font, run);
    ++shape_count_;
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, run.utf8.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) {
        log::error("text: shaping a {}-byte run failed: {}", run.utf8.size(), TTF_GetError());
        return nullptr;
    }
    // stamp reads pixels as 32-bit values with alpha in the top byte, so other formats are
    // converted first.
    if (s->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(s);
        s = converted;
    }
    return s;
}

std::shared_ptr<RenderedText> TextRenderer::build(const TextStyle& style, std::string_view utf8) {
    auto out = std::make_shared<RenderedText>();
    bool bad_utf8 = false;
    const std::u32string text = layout_text(utf8, &bad_utf8);
    if (bad_utf8) log::warn("text: malformed UTF-8 in \"{}\"", utf8_truncate(utf8, 40, "…"));
    // Returns a result with no surface and zero sizes, as it does below when no font is found.
    if (text.empty()) return out;

    TTF_Font* font = font_for(style);
    if (!font) return out;

    std::vector<BidiParagraph> paras;
    // Splits at each newline and keeps empty pieces: "a\n" gives "a" and "", so a trailing newline
    // adds a blank line.
    for (std::size_t start = 0;;) {
        const std::size_t nl = text.find(U'\n', start);
        const std::size_t stop = nl == std::u32string::npos ? text.size() : nl;
        paras.emplace_back(text.substr(start, stop - start), style.direction);
        if (nl == std::u32string::npos) break;
        start = nl + 1;
    }
    out->rtl = paras.front().rtl();

    int space_w = 0;
    if (TTF_GlyphMetrics32(font, U' ', nullptr, nullptr, nullptr, nullptr, &space_w) != 0) {
        // Falls back to a quarter of the em, 6 px at size 24.
        space_w = style.size_px / 4;
    }

    // Lines: greedy by words, each word measured alone (joined within itself); a word wider
    // than the wrap width gets a line of its own and overflows rather than being cut.
    std::vector<Line> lines;
    for (const BidiParagraph& p : paras) {
        const std::u32string& t = p.text();
        if (style.wrap_width <= 0 || t.empty()) {
            lines.push_back({&p, 0, t.size()});
            continue;
        }
        std::size_t line_begin = 0;
        std::size_t line_end = 0;  // end of the last word placed on the line
        bool has_word = false;
        int width = 0;
        std::size_t i = 0;
        while (i < t.size()) {
            if (is_break_space(t[i])) {
                ++i;
                continue;
            }
            const std::size_t wb = i;
            while (i < t.size() && !is_break_space(t[i])) ++i;
            int w = 0;
            for (const Run& r : p.line_runs(wb, i)) w += run_width(font, r);
            // Counts each space since the last word, or since the line's start for leading spaces.
            const int gap = static_cast<int>(wb - (has_word ? line_end : line_begin)) * space_w;
            // With wrap width 100, spaces of 5 and words of 40, 50 and 30, the first two make 95;
            // the third would make 130, so it starts a new line of width 30. Spaces at the break
            // belong to neither line.
            if (has_word && width + gap + w > style.wrap_width) {
                lines.push_back({&p, line_begin, line_end});
                line_begin = wb;
                width = w;
            } else {
                width += gap + w;
            }
            line_end = i;
            has_word = true;
        }
        // Trailing spaces are dropped, except in a paragraph of spaces only, which keeps its whole
        // text.
        lines.push_back({&p, line_begin, has_word ? line_end : t.size()});
    }

    struct Placed {
        SDL_Surface* surface;
        int x;
    };
    std::vector<std::vector<Placed>> line_runs(lines.size());
    std::vector<int> line_widths(lines.size(), 0);
    int max_width = 0;
    for (std::size_t li = 0; li < lines.size(); ++li) {
        int x = 0;
        // Runs are placed left to right in the order line_runs returns them. One that fails to
        // render is left out and takes no width.
        for (const Run& r : lines[li].para->line_runs(lines[li].begin, lines[li].end)) {
            if (SDL_Surface* s = run_surface(font, r)) {
                line_runs[li].push_back({s, x});
                x += s->w;
            }
        }
        line_widths[li] = x;
        max_width = std::max(max_width, x);
    }

    const int skip = std::max(1, TTF_FontLineSkip(font));
    const int n = static_cast<int>(lines.size());
    out->line_count = n;
    out->width = max_width;
    // The last line takes the font height rather than a full skip: three lines with skip 30 and
    // height 28 need 2 * 30 + 28 = 88.
    out->height = (n - 1) * skip + std::max(1, TTF_FontHeight(font));

    if (max_width > 0) {
        out->surface = SDL_CreateRGBSurfaceWithFormat(0, out->width, out->height, 32,
                                                      SDL_PIXELFORMAT_ARGB8888);
        if (!out->surface) {
            log::error("text: cannot make a {}x{} text surface: {}", out->width, out->height,
                       SDL_GetError());
        }
    }
    if (SDL_Surface* dst = out->surface) {
        // Fills the surface with the text colour at alpha 0; stamp later changes only the alpha
        // byte.
        const std::uint32_t rgb = (std::uint32_t{style.color.r} << 16) |
                                  (std::uint32_t{style.color.g} << 8) | style.color.b;
        for (int y = 0; y < dst->h; ++y) {
            auto* row =
                reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(dst->pixels) +
                                                 static_cast<std::ptrdiff_t>(y) * dst->pitch);
            std::fill(row, row + dst->w, rgb);
        }
        for (std::size_t li = 0; li < lines.size(); ++li) {
            Align align = style.align;
            if (align == Align::Auto) align = lines[li].para->rtl() ? Align::Right : Align::Left;
            // Lines align within the widest line, not the wrap width. A 150 px line in a 200 px
            // surface starts at 50 for Right and 25 for Center.
            const int slack = max_width - line_widths[li];
            const int x0 = align == Align::Right ? slack : align == Align::Center ? slack / 2 : 0;
            for (const Placed& p : line_runs[li]) {
                stamp(dst, p.surface, x0 + p.x, static_cast<int>(li) * skip, style.color.a);
            }
        }
    }
    // Placed does not free its surface, so this loop must run even when no destination surface
    // could be made.
    for (auto& runs : line_runs) {
        for (const Placed& p : runs) SDL_FreeSurface(p.surface);
    }
    return out;
}

}  // namespace zl::text
