#pragma once
// A car that changes lane in front of the rider: once the rider comes within signal_at units
// behind it, it blinks towards a neighbouring traffic lane for signal_sec, then moves there.
// It changes lane once.
#include "engine/core/registry.hpp"
#include "engine/render/sprite_renderer.hpp"

namespace zulan {

class car;

class lane_changer : public zl::Behaviour {
  public:
    float signal_at = 16;                 // the rider this near behind starts the blinker, units
    float signal_sec = 1.2f;              // blinking before the move, s
    zl::Ref<zl::SpriteRenderer> blinker;  // the indicator lamp, lit while signalling
    bool signalling = false;              // the blinker is on
    bool done = false;                    // the lane has changed
    int to_lane = -1;                     // spawner lane it goes to (1..3), -1 before it signals

    void start() override;   // before the first frame
    void update() override;  // every frame
    static void describe(zl::Describe<lane_changer>& d);

  private:
    float signalled_ = 0;  // s since the blinker came on
    void light(bool on);
};

}  // namespace zulan
