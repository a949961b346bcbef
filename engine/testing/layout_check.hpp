#pragma once
// The screen layout rule, checked on a running world at its screen size and safe area: no two
// elements that show overlap, and none leaves the safe area. docs/CONTENT.md ("Screen layout")
// states the rule for designers; this is its one implementation.
//
// The elements: active objects under an enabled canvas with a RectTransform that show something
// (an enabled Image that is not transparent, a non-empty Text, or a Button, Slider or
// InputField; a scroll view is a window, counted only by its image), that are not stretched over
// both axes of their parent (backdrops, dimmers, containers) and not marked "decorative" (a
// picture: it and everything inside it are passed over). An element's rectangle is where it is
// drawn: its layout rectangle through the scale and rotation of it and its ancestors, and for a
// text the box its letters take, laid out at the size they are drawn (a text may spill out of its
// own rectangle).
//
// Two elements are compared unless one lies inside the other, or they sit in different groups:
// the contents of a panel marked "modal" form a group of their own (the panel covers what is
// under it by design), and so do the contents of a scroll view (they move under what is laid over
// the view, and are not held to the safe area either; nor is an element that bleeds under the
// cutouts, though what it holds is). A text whose box lies on the element that holds it (a
// caption on its card, a label on its button) must keep its letters on it as well.
//
// Art covers the screen: a scroll view whose content is a picture (an Image with a sprite, such
// as a map) must have that picture under the whole of its window along each axis it scrolls, so
// no screen shape shows a bare stretch beside the art. (Across an axis it does not scroll, the
// window's own colours carry on past the picture's edge by design.)
#include <string>
#include <vector>

#include "engine/core/math.hpp"

namespace zl {
class GameObject;
class World;
namespace text {
class TextRenderer;
}
}  // namespace zl

namespace zl::testkit {

struct LayoutElement {
    const GameObject* object = nullptr;
    Rect rect;                          // canvas units, y up, as drawn
    Rect box;                           // its layout rectangle as drawn (no spilled letters)
    bool lettered = false;              // shows a text
    const GameObject* group = nullptr;  // the modal panel or scroll view it belongs to, or none
    bool scrolls = false;               // inside a scroll view's content
    bool bleeds = false;                // itself laid out on the whole screen (RectTransform.bleed)
};

struct LayoutProblem {
    const GameObject* a = nullptr;
    const GameObject* b = nullptr;  // null: a leaves the safe area
    Rect rect_a, rect_b;            // rect_b: the safe area when b is null
    bool outside = false;           // a's letters spill out of b, which holds its box
    bool bare = false;              // a, the art b scrolls, leaves part of b's window bare
    std::string describe() const;
};

// Overlaps and safe-area exits smaller than this (canvas units) are not counted: edges that meet.
inline constexpr float kLayoutTolerance = 0.5f;

std::vector<LayoutElement> layout_elements(World& w, text::TextRenderer& tr);
std::vector<LayoutProblem> layout_problems(World& w, text::TextRenderer& tr);

}  // namespace zl::testkit
