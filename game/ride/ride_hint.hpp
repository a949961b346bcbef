#pragma once
// One lesson of the first ride: what it teaches, what it says, which HUD piece it rings.
#include <string>

#include "engine/core/fields.hpp"

namespace zulan {

struct ride_hint {
    // What the player learns, and so what counts as learned: "lanes" (a lane change),
    // "wheelie" (a wheelie held half a second), "brake" (a brake), "horn" (the horn), "fuel"
    // (the fuel bar filled again; the hint waits until the bar is below half).
    std::string lesson;
    std::string text;               // the card's words
    zl::Ref<zl::GameObject> point;  // the HUD piece the ring goes round
    float after = 1;                // s after the lesson before it (or the ride's start)

    static void describe(zl::RecordDescribe<ride_hint>& d);
};

}  // namespace zulan
