#pragma once
// Pinch-zoom of the story level map. The map is UI (its entries are buttons), so instead of
// moving a camera the zoom grows the map's content rectangle: the map picture stretches with it
// and the entries, anchored at their share of the content, spread out at their own size, so a
// tap still lands where the entry is drawn. Two fingers pinch, the mouse wheel zooms; the point
// between the fingers (or under the pointer) stays put. Showing the map starts it at zoom 1.
#include "engine/core/registry.hpp"

namespace zulan {

class map_zoom : public zl::Behaviour {
  public:
    zl::Ref<zl::GameObject> content;  // the map's content (a RectTransform anchored at the centre)
    zl::Vec2 size{2320, 1080};        // the content's size at zoom 1, canvas units
    float zoomMin = 1;
    float zoomMax = 1.6f;
    float zoom = 1;  // now

    void on_enable() override;
    void update() override;
    // Zooms by `factor` about a point given in canvas units from the view's centre.
    void zoom_by(float factor, zl::Vec2 about);
    static void describe(zl::Describe<map_zoom>& d);
};

}  // namespace zulan
