#pragma once
// Right-to-left layout of one line: splits logical text into directional runs (FriBidi) and
// puts them in visual order, so each run can be shaped on its own with its own direction.
// Pure logic, no fonts: tests check the order without rendering anything.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zl::text {

// Paragraph direction. Auto takes it from the first strong letter (Persian -> right to left)
// and falls back to left to right when there is none (digits or punctuation only).
enum class BaseDirection { Auto, Rtl, Ltr };

struct Run {
    std::string utf8;    // logical order, as the shaper wants it; RTL runs are NOT reversed
    bool rtl = false;    // shape right to left (odd embedding level)
    int level = 0;       // resolved embedding level
    std::string script;  // ISO 15924 tag for the shaper: "Arab", "Latn", ...
    bool operator==(const Run&) const = default;
};

// One paragraph with its embedding levels resolved; lines cut from it are reordered on
// their own, as the bidi algorithm asks (levels come from the whole paragraph).
class BidiParagraph {
  public:
    BidiParagraph(std::u32string text, BaseDirection direction);

    bool rtl() const { return rtl_; }
    const std::u32string& text() const { return text_; }

    // Runs of code points [begin, end), in visual order left to right. Trailing spaces of the
    // line fall back to the paragraph level.
    std::vector<Run> line_runs(std::size_t begin, std::size_t end) const;
    std::vector<Run> runs() const { return line_runs(0, text_.size()); }

  private:
    std::u32string text_;
    std::vector<std::uint32_t> types_;  // FriBidiCharType per code point
    std::vector<std::int8_t> levels_;   // FriBidiLevel per code point
    bool rtl_ = false;
};

// Decodes UTF-8 for layout: malformed bytes become U+FFFD, tab becomes a space, other control
// characters (carriage return, NUL, ...) are dropped. '\n' is kept for the caller to split on.
std::u32string layout_text(std::string_view utf8, bool* had_errors = nullptr);

// Visual runs of a single line, left to right. A '\n' inside reads as a space.
std::vector<Run> visual_runs(std::string_view utf8, BaseDirection direction = BaseDirection::Auto);

// Resolved direction of the text's first paragraph.
bool is_rtl(std::string_view utf8, BaseDirection direction = BaseDirection::Auto);

}  // namespace zl::text
