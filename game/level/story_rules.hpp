#pragma once
// The story's rules as the level files hold them, checked across the build list: each one-time
// gift is paid by exactly one ride level of the list, and a level file that is not in the list
// holds no rule (its gift, rating panel, extra panel or race hold would never be seen). Score
// mode's "all levels done" is counted from the list too.
#include <filesystem>
#include <string>
#include <vector>

namespace zl {
class ContentLibrary;
}

namespace zulan {

class story_rules {
  public:
    // The level-file fields that are story rules.
    static constexpr const char* kRuleFields[] = {"gift", "rating", "extra", "hold"};

    // Errors ("<file>: /<field>: ..." or "<build list>: ..."), empty when the rules hold. Reads
    // the ride level files of content/scenes/ (those of the list and those left out of it).
    static std::vector<std::string> check(const zl::ContentLibrary& content);
    // The score levels of the build list (the scenes named "score_<n>").
    static int score_levels(const zl::ContentLibrary& content);
};

}  // namespace zulan
