#pragma once
// The rides and outfits of the game, one row each. The garage, the ride spawn, the rider's name
// and lane set, the goat's loss on a crash and the special-rides panel all read these rows.
//
// A ride is named by its motorbike index 0..9 (the saved "motor"); an outfit by its index 0..4
// (the saved "cloths") and its label "A".."E". A ride or outfit is owned while its ownership key
// is in the saved progress; the value written is always 0 and only its presence counts. The keys
// are spelled as saved profiles hold them ("Dino" with its capital).
#include <span>
#include <string_view>

namespace zulan {

// Which of the level manager's waypoint sets a ride follows.
enum class RideLanes { Normal, Ride800, Kav };

struct RideEntry {
    int index;                  // motorbike index, the saved "motor"
    std::string_view name;      // "gazi" .. "goat"
    std::string_view key;       // ownership key
    std::string_view object;    // what the rider names the spawned ride ("zulan_gazi", "800")
    std::string_view templ;     // the ride's template
    std::string_view sprite;    // the ride's picture (garage pages, "selected" panel)
    bool in_garage;             // one of the garage's seven pages (index = page)
    bool for_sale;              // bought with coins in the garage
    int balance_needed;         // coins the balance must hold to buy it
    int coins_taken;            // coins a purchase takes (usa asks for more than it takes)
    float speed_bar, fuel_bar;  // the garage's stat bar targets, 0..1
    RideLanes lanes;
    float lane_y_offset;  // units added to the lane waypoint's height (tall and small rides)
};

struct OutfitEntry {
    int index;               // the saved "cloths"
    std::string_view label;  // sprite label on every resolver, and the ownership key
    int price;               // coins needed and taken; 0 for the free outfit
    std::string_view price_text;
};

inline constexpr int kRideCount = 10;
inline constexpr int kGaragePages = 7;
inline constexpr int kOutfitCount = 5;
inline constexpr int kGoatIndex = 9;

std::span<const RideEntry> rides();
// nullptr outside 0..9.
const RideEntry* ride_entry(int index);
std::span<const OutfitEntry> outfits();
// nullptr outside 0..4.
const OutfitEntry* outfit_entry(int index);

}  // namespace zulan
