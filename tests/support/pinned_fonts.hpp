#pragma once
// The UI font (Vazirmatn, SIL Open Font License: fonts/Vazirmatn-OFL.txt) kept with the tests, for
// tests that measure laid-out text against content: they measure with the font the screens are
// laid out for, whether or not scripts/install-fonts got it onto this machine (without it the game
// falls back to fonts-farsiweb, whose taller lines would make them fail or pass by chance).
#include <filesystem>

#include "engine/text/font.hpp"

namespace zl::test {

// Only the pinned folder: no installed font and no system fallback is looked at.
inline text::FontDirs pinned_font_dirs() {
    const auto dir =
        std::filesystem::path(ZULAN_CONTENT_DIR).parent_path() / "tests" / "support" / "fonts";
    return text::FontDirs{dir, dir, dir};
}

}  // namespace zl::test
