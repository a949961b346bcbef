#pragma once
// Draws one sprite of an atlas in the world, in its sorting layer and order.
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/registry.hpp"

namespace zl {

class SpriteLibrary;

class SpriteRenderer : public Component {
  public:
    std::string sprite;                     // sprite name in the atlases (SVG file stem)
    std::string sorting_layer = "Default";  // a name of the project's sorting layers
    int order = 0;                          // order in layer
    Color color;
    bool flip_x = false, flip_y = false;
    // Size in world units; zero means the sprite's own size at its pixels per unit.
    Vec2 size;

    // World-space bounds of what is drawn (needs the sprite library for the sprite's size).
    Rect bounds() const;
    // Drawn this frame: enabled, on an active object, and inside the main camera's view of the
    // screen (headless runs use the input's screen size).
    bool is_visible() const;
    Rect bounds(const SpriteLibrary& lib) const;

    // The drawn rectangle in the object's own space, before its transform: min corner and size,
    // the pivot at the origin, flip_x / flip_y already mirrored about the pivot. A sprite not in
    // the library is a placeholder of `size` (1 x 1 unit when zero) around its centre.
    Rect local_rect() const;
    Rect local_rect(const SpriteLibrary& lib) const;

    static void describe(Describe<SpriteRenderer>& d);
};

// Picks the sprite of a renderer (or else a UI Image) on the same object from a category and a
// label ("A" to "E").
// The sprite used is named "<category>_<label>".
class SpriteResolver : public Component {
  public:
    std::string category;
    std::string label = "A";
    void set_label(const std::string& l);
    void awake() override { apply(); }
    void apply();
    static void describe(Describe<SpriteResolver>& d);
};

}  // namespace zl
