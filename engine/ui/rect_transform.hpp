#pragma once
// Places a UI element inside its parent rectangle: anchors (0..1 of the parent), pivot (0..1 of
// itself), anchored position (pixels of the canvas's reference resolution) and size.
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/registry.hpp"

namespace zl {

class RectTransform : public Component {
  public:
    Vec2 anchor_min{0.5f, 0.5f}, anchor_max{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchored_position;
    Vec2 size_delta{100, 100};

    // The element's rectangle in canvas units (reference resolution), laid out from the root
    // canvas down. Rotation and scale come from the object's transform.
    Rect canvas_rect() const;
    Vec2 size() const;

    static void describe(Describe<RectTransform>& d);
};

class World;
// The rectangle every root canvas lays out in, in canvas units: the screen scaled so its height
// is the reference height, less the safe area's insets.
Rect ui_root_rect(World& w);

// The root of a UI tree: scales its children from the reference resolution to the screen.
class Canvas : public Component {
  public:
    int sort_order = 0;
    static void describe(Describe<Canvas>& d);
};

}  // namespace zl
