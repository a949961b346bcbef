#pragma once
// One backdrop sprite of a parallax layer of three copies: follows a share of the camera's motion
// and hops over the other two copies when the camera leaves it behind (or ahead).
#include "engine/core/registry.hpp"

namespace zulan {

class ParalloxBG : public zl::Behaviour {
  public:
    float lenght = 0;             // sprite width measured at start, units
    float startpos = 0;           // the layer's base x, moved as it hops, units
    zl::Ref<zl::GameObject> cam;  // the camera tracked
    float parallxeffect = 0;      // share of the camera's motion followed, 0 (still) to 1 (with it)

    void start() override;         // before the first frame
    void fixed_update() override;  // every physics step
    static void describe(zl::Describe<ParalloxBG>& d);
};

}  // namespace zulan
