#pragma once
// Drag and pinch-zoom of the main camera (the level map): one finger (or the mouse) drags the
// map under it, two fingers pinch, the mouse wheel zooms. The camera stays within limit_pos.
#include "engine/core/math.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"

namespace zl {
class Camera;
}

namespace zulan {

class PanZoom : public zl::Behaviour {
  public:
    zl::Vec2 touchStart;   // world point under the finger when the drag began (not scene data)
    float zoomOutMin = 1;  // smallest orthographic size, world units
    float zoomOutMax = 8;  // largest orthographic size, world units
    zl::Vec2 limit_pos;    // half-extent of the area the camera centre may be in, world units

    void update() override;
    // Zooms the camera by z: its orthographic size becomes size - z, within the zoom range.
    void zoom(zl::Camera& cam, float z);
    static void describe(zl::Describe<PanZoom>& d);

  private:
    bool told_range_ = false;
};

}  // namespace zulan
