#include "server/names.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <vector>

namespace zs {

namespace {

constexpr UChar32 kZwnj = 0x200C;

bool is_letter_or_digit(UChar32 c) {
    switch (u_charType(c)) {
        case U_UPPERCASE_LETTER:
        case U_LOWERCASE_LETTER:
        case U_TITLECASE_LETTER:
        case U_MODIFIER_LETTER:
        case U_OTHER_LETTER:
        case U_DECIMAL_DIGIT_NUMBER:
        case U_LETTER_NUMBER:
        case U_OTHER_NUMBER:
            return true;
        default:
            return false;
    }
}

bool is_mark(UChar32 c) {
    auto t = u_charType(c);
    return t == U_NON_SPACING_MARK || t == U_COMBINING_SPACING_MARK || t == U_ENCLOSING_MARK;
}

bool is_variation_selector(UChar32 c) {
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

// Why a code point may not stand in a name, or nullptr when it may.
const char* refusal(UChar32 c) {
    if (c == kZwnj || is_variation_selector(c)) return nullptr;
    switch (u_charType(c)) {
        case U_CONTROL_CHAR:
            return "control characters are not allowed";
        case U_FORMAT_CHAR:  // zero-width space and joiner, bidi controls, BOM, soft hyphen
            return "invisible and direction-changing characters are not allowed";
        case U_UNASSIGNED:
        case U_PRIVATE_USE_CHAR:
        case U_SURROGATE:
            return "unassigned and private characters are not allowed";
        default:
            break;
    }
    // Fillers that draw nothing (Hangul fillers, the combining grapheme joiner) and the blank
    // braille pattern.
    if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || c == 0x2800)
        return "invisible characters are not allowed";
    return nullptr;
}

// The letter a variant is compared as.
UChar32 fold_letter(UChar32 c) {
    switch (c) {
        case 0x064A:        // ARABIC LETTER YEH
        case 0x0649:        // ALEF MAKSURA
        case 0x06D2:        // YEH BARREE
            return 0x06CC;  // FARSI YEH
        case 0x0643:        // ARABIC LETTER KAF
            return 0x06A9;  // KEHEH
        case 0x0629:        // TEH MARBUTA
        case 0x06C0:        // HEH WITH YEH ABOVE
        case 0x06D5:        // AE
        case 0x06C1:        // HEH GOAL
        case 0x06BE:        // HEH DOACHASHMEE
            return 0x0647;  // HEH
        default:
            break;
    }
    if (c >= 0x0660 && c <= 0x0669) return '0' + (c - 0x0660);  // Arabic-Indic digits
    if (c >= 0x06F0 && c <= 0x06F9) return '0' + (c - 0x06F0);  // Persian digits
    return c;
}

bool dropped_from_key(UChar32 c) {
    return c == 0x0640                      // tatweel
           || (c >= 0x064B && c <= 0x065F)  // vowel marks, hamza above and below
           || c == 0x0670;                  // superscript alef
}

}  // namespace

DisplayName normalise_display_name(std::string_view raw) {
    DisplayName out;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    const icu::Normalizer2* fold = icu::Normalizer2::getNFKCCasefoldInstance(status);
    if (U_FAILURE(status)) {
        out.why = "names cannot be checked on this server";
        return out;
    }
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(raw.data(), int32_t(raw.size())));
    // fromUTF8 puts U+FFFD for what is not UTF-8; a name that holds one was not valid text.
    if (text.indexOf(UChar32(0xFFFD)) >= 0) {
        out.why = "the name is not valid text";
        return out;
    }
    icu::UnicodeString composed = nfc->normalize(text, status);
    if (U_FAILURE(status)) {
        out.why = "the name is not valid text";
        return out;
    }

    // Spaces: one between words, none at the ends. Refused characters end the check.
    std::vector<UChar32> cps;
    for (int32_t i = 0; i < composed.length();) {
        UChar32 c = composed.char32At(i);
        i += U16_LENGTH(c);
        if (u_isUWhiteSpace(c)) {
            if (!cps.empty() && cps.back() != ' ') cps.push_back(' ');
            continue;
        }
        if (const char* why = refusal(c)) {
            out.why = why;
            return out;
        }
        cps.push_back(c);
    }
    while (!cps.empty() && cps.back() == ' ') cps.pop_back();
    // The non-joiner only between two letters (marks on the first count with it).
    std::vector<UChar32> kept;
    for (size_t i = 0; i < cps.size(); ++i) {
        if (cps[i] == kZwnj) {
            bool after_letter =
                !kept.empty() && (is_letter_or_digit(kept.back()) || is_mark(kept.back()));
            bool before_letter = i + 1 < cps.size() && is_letter_or_digit(cps[i + 1]);
            if (!after_letter || !before_letter) continue;
        }
        kept.push_back(cps[i]);
    }
    bool visible = false;
    icu::UnicodeString shown;
    for (UChar32 c : kept) {
        visible = visible || is_letter_or_digit(c);
        shown.append(c);
    }
    if (!visible) {
        out.why = "the name has no letter or digit";
        return out;
    }
    out.length = int(kept.size());

    icu::UnicodeString folded = fold->normalize(shown, status);
    if (U_FAILURE(status)) {
        out.why = "the name is not valid text";
        return out;
    }
    icu::UnicodeString key;
    for (int32_t i = 0; i < folded.length();) {
        UChar32 c = folded.char32At(i);
        i += U16_LENGTH(c);
        if (dropped_from_key(c) || c == kZwnj) continue;
        key.append(fold_letter(c));
    }
    shown.toUTF8String(out.shown);
    key.toUTF8String(out.key);
    out.ok = true;
    return out;
}

}  // namespace zs
