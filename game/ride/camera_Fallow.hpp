#pragma once
// On the ride camera: follows the object tagged "Player" at an offset that the rider steers.
#include "engine/core/registry.hpp"
#include "game/ride/Vec3.hpp"

namespace zulan {

class camera_Fallow : public zl::Behaviour {
  public:
    zl::Ref<zl::GameObject> player;  // the active "Player" (looked up again when it is not)
    Vec3 offset;  // added to the followed position, units; z adds to the camera's z every frame
    bool vertical_falow = false;  // follow the rider's height too
    // Keeps the camera's view inside [limit_min, limit_max] (world units) when set; a view wider
    // than the limits is centred on them.
    bool limit = false;
    zl::Vec2 limit_min, limit_max;

    void update() override;  // every frame
    static void describe(zl::Describe<camera_Fallow>& d);

  private:
    zl::Vec2 limited(zl::Vec2 at) const;
};

}  // namespace zulan
