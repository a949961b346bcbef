#pragma once
// Whether the UI font draws a character, so a text field can refuse what would be drawn blank
// (an emoji, a script the bundled fonts lack).
#include "engine/text/font.hpp"

namespace zl::text {

// The UI font (the default family, as find_font finds it in `dirs`) has a glyph for `c`. The
// font is opened once per folder set and kept. False for control characters; true for every
// other one when there is no font at all (nothing is drawn then, so nothing is refused for it).
bool font_covers(char32_t c, const FontDirs& dirs = FontDirs::defaults());

}  // namespace zl::text
