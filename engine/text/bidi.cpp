/*
 * Turns UTF-8 text into runs of one direction and one script, in the order they appear on screen.
 * layout_text() cleans the input, the BidiParagraph constructor resolves levels once for the whole
 * paragraph, and line_runs() cuts lines from them without changing them. types_ and levels_ match
 * text_ index for index, which lets a line be given as a range of code points. visual_runs() and
 * is_rtl() do the whole job on a temporary paragraph.
 */
#include "engine/text/bidi.hpp"

#include <fribidi.h>
#include <hb.h>
#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/text/utf8.hpp"

namespace zl::text {

// The constructor and line_runs() cast the vectors' storage to FriBidi's types. If a size
// differed, the library would read and write the wrong elements, so the build stops instead.
static_assert(sizeof(FriBidiCharType) == sizeof(std::uint32_t));
static_assert(sizeof(FriBidiLevel) == sizeof(std::int8_t));
static_assert(sizeof(FriBidiChar) == sizeof(char32_t));

namespace {

// Script of one code point, or 0 for characters that take their neighbours' script
// (spaces, digits, punctuation, combining marks, ZWNJ).
hb_script_t script_of(char32_t cp) {
    const hb_script_t s = hb_unicode_script(hb_unicode_funcs_get_default(), cp);
    if (s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN) {
        return HB_SCRIPT_INVALID;
    }
    return s;
}

std::string script_tag(hb_script_t s, bool rtl) {
    // A run of only digits, spaces or marks has no script of its own and takes one from its
    // direction.
    if (s == HB_SCRIPT_INVALID) return rtl ? "Arab" : "Latn";
    // HarfBuzz writes four letters and no terminator; the fifth byte stays zero and ends the
    // string.
    char tag[5] = {};
    hb_tag_to_string(hb_script_to_iso15924_tag(s), tag);
    return tag;
}

// Rule L2: from the highest level down to the lowest odd one, reverse every stretch of runs
// at that level or above.
void reorder_runs(std::vector<Run>& runs) {
    if (runs.empty()) return;
    int highest = 0;
    // Stays at 127 when no run is right to left, so the loop below does not start and the order is
    // kept.
    int lowest_odd = 127;
    for (const Run& r : runs) {
        highest = std::max(highest, r.level);
        if (r.level % 2 == 1) lowest_odd = std::min(lowest_odd, r.level);
    }
    // Runs A to E at levels 0, 1, 2, 1, 0: level 2 reverses C alone, level 1 reverses B C D, and
    // the result is A D C B E.
    for (int lvl = highest; lvl >= lowest_odd && lvl > 0; --lvl) {
        auto it = runs.begin();
        while (it != runs.end()) {
            if (it->level < lvl) {
                ++it;
                continue;
            }
            auto stop = std::find_if(it, runs.end(), [lvl](const Run& r) { return r.level < lvl; });
            std::reverse(it, stop);
            it = stop;
        }
    }
}

}  // namespace

std::u32string layout_text(std::string_view utf8, bool* had_errors) {
    std::u32string decoded = utf8_decode(utf8, had_errors);
    std::u32string out;
    out.reserve(decoded.size());
    for (char32_t cp : decoded) {
        // Tested before the control range, which would otherwise drop the tab as it lies below
        // 0x20.
        if (cp == U'\t') {
            out.push_back(U' ');
        } else if (cp == U'\n' || !(cp < 0x20 || cp == 0x7F)) {
            out.push_back(cp);
        }
    }
    return out;
}

BidiParagraph::BidiParagraph(std::u32string text, BaseDirection direction)
    : text_(std::move(text)) {
    const auto len = static_cast<FriBidiStrIndex>(text_.size());
    const auto* chars = reinterpret_cast<const FriBidiChar*>(text_.data());
    types_.resize(text_.size());
    levels_.resize(text_.size());
    auto* types = reinterpret_cast<FriBidiCharType*>(types_.data());
    auto* levels = reinterpret_cast<FriBidiLevel*>(levels_.data());

    // FRIBIDI_PAR_ON leaves the choice to the text. The level call below writes the resolved
    // direction back into base, which is where rtl_ comes from.
    FriBidiParType base = FRIBIDI_PAR_ON;
    if (direction == BaseDirection::Rtl) base = FRIBIDI_PAR_RTL;
    if (direction == BaseDirection::Ltr) base = FRIBIDI_PAR_LTR;
    if (text_.empty()) {
        rtl_ = direction == BaseDirection::Rtl;
        return;
    }
    fribidi_get_bidi_types(chars, len, types);
    std::vector<FriBidiBracketType> brackets(text_.size());
    fribidi_get_bracket_types(chars, len, types, brackets.data());
    if (fribidi_get_par_embedding_levels_ex(types, brackets.data(), len, &base, levels) == 0) {
        // Out of memory inside FriBidi: show the text unreordered rather than nothing.
        log::error("text: bidi resolution failed for a {}-character line", text_.size());
        // Auto has no resolved direction here and becomes left to right. The levels are filled to
        // match, so line_runs() still works.
        base = direction == BaseDirection::Rtl ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
        std::fill(levels_.begin(), levels_.end(), base == FRIBIDI_PAR_RTL ? 1 : 0);
    }
    rtl_ = FRIBIDI_IS_RTL(base);
}

std::vector<Run> BidiParagraph::line_runs(std::size_t begin, std::size_t end) const {
    std::vector<Run> runs;
    end = std::min(end, text_.size());
    // Past this check the range holds at least one character, which runs.back() after the loop
    // relies on.
    if (begin >= end) return runs;

    // fribidi_reorder_line rewrites the levels of trailing spaces (rule L1), so work on a copy.
    std::vector<FriBidiLevel> levels(levels_.begin(), levels_.end());
    const FriBidiParType base = rtl_ ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    // The null arguments skip FriBidi's own reordering of characters: only the adjusted levels are
    // wanted, as reorder_runs() orders whole runs later.
    if (fribidi_reorder_line(0, reinterpret_cast<const FriBidiCharType*>(types_.data()),
                             static_cast<FriBidiStrIndex>(end - begin),
                             static_cast<FriBidiStrIndex>(begin), base, levels.data(), nullptr,
                             nullptr) == 0) {
        log::error("text: bidi reordering failed for a {}-character line", end - begin);
    }

    // Split where the level changes, or where one real script gives way to another; shared
    // characters (spaces, digits, marks) stay with the run they sit in.
    hb_script_t run_script = HB_SCRIPT_INVALID;
    for (std::size_t i = begin; i < end; ++i) {
        const int level = levels[i];
        const hb_script_t s = script_of(text_[i]);
        // In Latin, space, Cyrillic at one level, the space stays with the Latin run and the first
        // Cyrillic letter opens a new one.
        const bool new_run =
            runs.empty() || runs.back().level != level ||
            (s != HB_SCRIPT_INVALID && run_script != HB_SCRIPT_INVALID && s != run_script);
        if (new_run) {
            // The tag is set when a run closes, because its first real letter may come late:
            // "12abc" starts with no script and ends as Latin.
            if (!runs.empty()) runs.back().script = script_tag(run_script, runs.back().rtl);
            runs.push_back(Run{{}, level % 2 == 1, level, {}});
            run_script = HB_SCRIPT_INVALID;
        }
        if (run_script == HB_SCRIPT_INVALID) run_script = s;
        utf8_append(runs.back().utf8, text_[i]);
    }
    runs.back().script = script_tag(run_script, runs.back().rtl);
    reorder_runs(runs);
    return runs;
}

std::vector<Run> visual_runs(std::string_view utf8, BaseDirection direction) {
    std::u32string text = layout_text(utf8);
    std::replace(text.begin(), text.end(), U'\n', U' ');
    return BidiParagraph(std::move(text), direction).runs();
}

bool is_rtl(std::string_view utf8, BaseDirection direction) {
    std::u32string text = layout_text(utf8);
    // Without a newline find() gives npos and the minimum keeps the whole text; "ab\ncd" is cut to
    // two characters.
    text.resize(std::min(text.size(), text.find(U'\n')));
    return BidiParagraph(std::move(text), direction).rtl();
}

}  // namespace zl::text
