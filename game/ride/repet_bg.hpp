#pragma once
// On a camera: tiles backdrop layers across the screen, recycles tiles, drifts the camera forward.
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/render/camera.hpp"

namespace zulan {

class repet_bg : public zl::Behaviour {
  public:
    std::vector<zl::Ref<zl::GameObject>> levels;  // backdrop objects, each with a sprite
    zl::Ref<zl::Camera> mainCamera;               // the camera on this object
    zl::Vec2 screenBounds;  // world point of the screen's top-right at start: half the view, units
    float choke = 0;        // overlap between neighbouring tiles, units
    float scrollSpeed = 0;  // how far ahead each frame's damped camera step aims, units

    void start() override;        // before the first frame
    void update() override;       // every frame
    void late_update() override;  // after all frame steps
    static void describe(zl::Describe<repet_bg>& d);
};

}  // namespace zulan
