#pragma once
// The first ride teaches its controls as the player meets them: a card with a few words and a
// ring round the button or bar it speaks of, one lesson at a time, each gone once it is done
// and never shown again (the store keeps "hint_<lesson>"). No car comes until the lane lesson
// is done or has been on screen for `hold_cars_for` seconds.
#include <string>
#include <vector>

#include "engine/core/registry.hpp"
#include "game/ride/ride_hint.hpp"

namespace zulan {

class ride_hints : public zl::Behaviour {
  public:
    std::vector<ride_hint> hints;   // in the order they are taught
    zl::Ref<zl::GameObject> card;   // the hint card, hidden between lessons
    zl::Ref<zl::GameObject> words;  // its Text
    zl::Ref<zl::GameObject> ring;   // the pulsing ring, moved onto the piece a lesson points at
    float hold_cars_for = 6;        // s the lane lesson keeps the cars away at most

    void start() override;
    void update() override;
    static void describe(zl::Describe<ride_hints>& d);

    // The store key that remembers a lesson learned.
    static std::string key_of(const std::string& lesson) { return "hint_" + lesson; }
    // The lesson on screen now, "" between lessons and once all are learned.
    const std::string& showing() const;

  private:
    void show(size_t i);
    void learned();
    void hide();
    bool done_now(const ride_hint& h);

    size_t next_ = 0;       // the lesson shown or waited for
    bool on_ = false;       // its card is up
    float wait_ = 0;        // s since the last lesson ended (or the start)
    float shown_for_ = 0;   // s the card has been up
    float held_ = 0;        // s of wheelie during the lesson
    int lane_at_show_ = 0;  // the rider's lane when the lane lesson came up
    int horns_at_show_ = 0;
    float fuel_at_show_ = 0;
    bool cars_held_ = false;
    zl::GameObject* ring_home_ = nullptr;  // where the ring goes back between lessons
};

}  // namespace zulan
