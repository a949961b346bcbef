/*
 * Enters the drawing and layout components, Terrain among them, into a registry under fixed type
 * names.
 */
#include "engine/render/render_types.hpp"

#include "engine/core/registry.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/render/terrain.hpp"
#include "engine/ui/rect_transform.hpp"

namespace zl {

namespace {
template <class C>
void add_once(Registry& r, const char* name) {
    // Only the name is checked: one already taken, even by another type, keeps its entry.
    if (!r.find(name)) r.add<C>(name);
}
}  // namespace

void register_render_types(Registry& r) {
    add_once<SpriteRenderer>(r, "SpriteRenderer");
    add_once<SpriteResolver>(r, "SpriteResolver");
    add_once<Camera>(r, "Camera");
    add_once<Canvas>(r, "Canvas");
    add_once<RectTransform>(r, "RectTransform");
    add_once<Terrain>(r, "Terrain");
}

}  // namespace zl
