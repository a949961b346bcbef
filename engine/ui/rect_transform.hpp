#pragma once
// Places a UI element inside its parent rectangle: anchors (0..1 of the parent), pivot (0..1 of
// itself), anchored position (pixels of the canvas's reference resolution) and size.
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/registry.hpp"

namespace zl {

// How the screen layout check (no two elements overlap, none leaves the safe area) treats an
// element; docs/CONTENT.md "Screen layout" has the rule.
//   checked     held to the rule (the default)
//   decorative  a picture others may lie on (backdrop art, a frame, the hero figure): it and
//               everything inside it are passed over
//   modal       a panel that opens over the scene: its contents are checked among themselves,
//               never against what it covers
enum class LayoutRole { Checked, Decorative, Modal };
template <>
struct EnumNames<LayoutRole> {
    static constexpr std::pair<LayoutRole, const char*> names[] = {
        {LayoutRole::Checked, "checked"},
        {LayoutRole::Decorative, "decorative"},
        {LayoutRole::Modal, "modal"}};
};

class RectTransform : public Component {
  public:
    Vec2 anchor_min{0.5f, 0.5f}, anchor_max{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchored_position;
    Vec2 size_delta{100, 100};
    LayoutRole layout = LayoutRole::Checked;
    // Laid out against the whole screen instead of the safe area: a backdrop or a dimmer right
    // under its canvas that should reach under a display cutout. What lies inside it is laid out
    // in it, so keep that clear of the edges.
    bool bleed = false;
    // A panel that opens over the scene dims the whole screen behind it in this colour (drawn
    // just before the element, under the cutouts too); fully transparent, the default: no dim.
    Color dim{0, 0, 0, 0};

    // The element's rectangle in canvas units (reference resolution), laid out from the root
    // canvas down. Rotation and scale come from the object's transform.
    Rect canvas_rect() const;
    Vec2 size() const;
    // Stretched over both axes of its parent (a backdrop, a dimmer, a container).
    bool stretched() const { return anchor_min.x != anchor_max.x && anchor_min.y != anchor_max.y; }

    static void describe(Describe<RectTransform>& d);
};

class World;
// Screen pixels per canvas unit on a screen of this size. The canvas is the reference
// resolution grown to the screen's shape: never narrower nor lower than the reference, so a 20:9
// phone gets a wider canvas and a 4:3 tablet a taller one, and a layout made for the reference
// fits both.
float canvas_scale_for(const World& w, Vec2 screen);
// Where a rectangle laid out in an element's space (canvas units) is drawn: through the scale
// and rotation of the element and of every element above it inside its canvas, each about its
// own pivot, as the renderer draws it (a button popping in at half scale is half its size). The
// result is the axis-aligned box around the drawn corners.
Rect drawn_bounds(const GameObject& o, Rect r);
// The rectangle every root canvas lays out in, in canvas units: the screen at canvas_scale_for,
// less the safe area's insets.
Rect ui_root_rect(World& w);
// The whole screen in canvas units, the safe area's insets included.
Rect ui_screen_rect(World& w);

// The root of a UI tree: scales its children from the reference resolution to the screen.
class Canvas : public Component {
  public:
    int sort_order = 0;
    static void describe(Describe<Canvas>& d);
};

}  // namespace zl
