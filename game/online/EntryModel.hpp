#pragma once
// What one leaderboard row shows: place, player and value, as text.
#include <string>

namespace zulan {

struct EntryModel {
    std::string Rank;
    std::string Player;
    std::string Value;
    bool Own = false;  // the signed-in player's own row, drawn highlighted
};

}  // namespace zulan
