#pragma once
// One caption of a score level: the words shown while the bike is between two places on the
// track (the level file puts one before the first obstacle that needs a new skill).
#include <string>

#include "engine/core/fields.hpp"

namespace zulan {

struct score_caption {
    float from = 0;    // shown once the bike is past this x...
    float to = 0;      // ...until it is past this one
    std::string text;  // the card's words ("\n" breaks a line)

    static void describe(zl::RecordDescribe<score_caption>& d);
};

}  // namespace zulan
