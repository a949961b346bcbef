#pragma once
// The race HUD's rival chip: the rival's name and how far ahead or behind it rides, with an
// arrow that points its way, from the start light to the end of the race, so a rival off
// screen is never out of mind.
#include <string>

#include "engine/core/registry.hpp"

namespace zulan {

class Gamemanager;

class rival_marker : public zl::Behaviour {
  public:
    std::string title = "رقیب";      // the rival's name as the player knows it
    zl::Ref<zl::GameObject> label;   // its Text: "<title> ۱۲۰ متر جلوتر"
    zl::Ref<zl::GameObject> ahead;   // arrow shown while the rival leads
    zl::Ref<zl::GameObject> behind;  // arrow shown while the rider leads
    float beside_distance = 2;       // closer than this (units along the road) reads "beside you"

    void start() override;
    void late_update() override;
    static void describe(zl::Describe<rival_marker>& d);

    // The chip's text for a gap of `gap` units (the rival's x less the rider's).
    static std::string text_for(const std::string& title, float gap, float beside);

  private:
    zl::Ref<zl::GameObject> rival_, rider_;
    zl::Ref<Gamemanager> gm_;      // the ride's, looked up again only once it is gone or inactive
    int shown_metres_ = -1000000;  // the distance on the chip now, so the text is set on change
    int shown_side_ = 2;
};

}  // namespace zulan
