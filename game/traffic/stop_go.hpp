#pragma once
// A delivery van that stops in its lane: once the rider comes within stop_at units behind it, it
// puts its hazard lights on and brakes to a halt, waits wait_sec, then drives on at its lane's
// speed. It stops once.
#include "engine/core/registry.hpp"
#include "engine/render/sprite_renderer.hpp"

namespace zulan {

class stop_go : public zl::Behaviour {
  public:
    float stop_at = 22;                   // the rider this near behind makes it stop, units
    float brake = 8;                      // slowing, units/s^2
    float wait_sec = 2.5f;                // standing still, s
    zl::Ref<zl::SpriteRenderer> hazards;  // the hazard lamps, lit while it stops and stands
    bool stopping = false;                // braking or standing
    bool done = false;                    // on its way again

    void start() override;   // before the first frame
    void update() override;  // every frame
    static void describe(zl::Describe<stop_go>& d);

  private:
    float stood_ = 0;  // s standing still
    float lit_ = 0;    // s since the lamps came on
};

}  // namespace zulan
