/*
 * Holds two constant tables, the rides and the outfits, and hands out read-only views of them. A
 * caller either walks a whole table through its span or asks for one row by index and gets a
 * pointer into the same table, so nothing is copied and nothing needs to be freed.
 */
#include "game/catalogue/ride_catalogue.hpp"

#include <array>

namespace zulan {

namespace {

using L = RideLanes;

// Lookup goes by position, not by the index field, so row N must stay at place N. The array's size
// is fixed: a missing row would leave a zeroed one at the end, an extra row does not compile.
constexpr std::array<RideEntry, kRideCount> kRides{{
    // index name  key  object  template  sprite  garage sale needed taken speed fuel lanes y
    {0, "gazi", "gazi", "zulan_gazi", "ride_gazi", "ride_gazi", true, false, 0, 0, 0.25f, 0.8f,
     L::Normal, 0},
    {1, "yamaha", "yamaha", "zulan_yamaha", "ride_yamaha", "ride_yamaha", true, true, 1000, 1000,
     0.35f, 0.7f, L::Normal, 0},
    {2, "kavasoki", "kavasoki", "zulan_kavasoki", "ride_kavasoki", "ride_kavasoki", true, true,
     3000, 3000, 0.45f, 0.5f, L::Kav, 0},
    {3, "digri", "digri", "zulan_digri", "ride_digri", "ride_digri", true, true, 5000, 5000, 0.7f,
     0.4f, L::Normal, 0},
    {4, "usa", "usa", "zulan_usa", "ride_usa", "ride_usa", true, true, 10000, 7000, 0.8f, 0.3f,
     L::Normal, 0},
    {5, "800", "800", "800", "ride_800", "ride_800", true, true, 30000, 30000, 0.9f, 0.3f,
     L::Ride800, 0},
    {6, "donkey", "donkey", "zulan_donkey", "ride_donkey", "ride_donkey", true, true, 50000, 50000,
     0.25f, 0.8f, L::Normal, 0},
    // Special rides: only the special-rides panel unlocks and selects them.
    {7, "shotormorgh", "shotormorgh", "zulan_shotormorgh", "ride_shotormorgh", "ride_shotormorgh",
     false, false, 0, 0, 0, 0, L::Normal, 0},
    {8, "dino", "Dino", "zulan_dino", "ride_dino", "ride_dino", false, false, 0, 0, 0, 0, L::Normal,
     0.5f},
    {9, "goat", "goat", "zulan_goat", "ride_goat", "ride_goat", false, false, 0, 0, 0, 0, L::Kav,
     -1},
}};

constexpr std::array<OutfitEntry, kOutfitCount> kOutfits{{
    {0, "A", 0, "0"},
    {1, "B", 500, "500"},
    {2, "C", 1500, "1500"},
    {3, "D", 3000, "3000"},
    {4, "E", 5000, "5000"},
}};

}  // namespace

std::span<const RideEntry> rides() {
    return kRides;
}

const RideEntry* ride_entry(int index) {
    // The range test comes before the cast, since size_t(-1) would index far past the table.
    return index >= 0 && index < kRideCount ? &kRides[size_t(index)] : nullptr;
}

std::span<const OutfitEntry> outfits() {
    return kOutfits;
}

const OutfitEntry* outfit_entry(int index) {
    return index >= 0 && index < kOutfitCount ? &kOutfits[size_t(index)] : nullptr;
}

}  // namespace zulan
