#pragma once
// Display names as players see them on the boards, and the folded form two names are compared
// by. Unicode work goes through ICU (Debian's libicu).
//
// The shown name: Unicode NFC; every kind of white space is a space, runs of them one, none at
// either end; the zero-width non-joiner (U+200C, which Persian spelling needs) stays between two
// letters and goes elsewhere. Refused: controls, format characters other than the non-joiner
// (zero-width space and joiner, bidi embeddings, overrides, isolates and marks, the BOM),
// invisible fillers, unassigned and private-use code points, and a name with no letter or digit.
//
// The folded form (unique per title): NFKC with case folding (which also drops the non-joiner
// and other ignorables), Arabic and Persian letter variants as one (ي ى → ی, ك → ک, ة ۀ ە ه ہ ھ
// → ه), Arabic-Indic and Persian digits as ASCII digits, tatweel and Arabic vowel marks dropped.
#include <string>
#include <string_view>

namespace zs {

struct DisplayName {
    bool ok = false;
    std::string shown;  // what is stored and shown
    std::string key;    // the folded form
    std::string why;    // why it was refused
    int length = 0;     // code points of the shown name
};

DisplayName normalise_display_name(std::string_view raw);

}  // namespace zs
