#pragma once
// The presentation component types: sprites, sprite resolvers, cameras, canvases and their
// rectangles.
namespace zl {
class Registry;
// Registers SpriteRenderer, SpriteResolver, Camera, Canvas and RectTransform; names already in
// the registry are left as they are, so a second call does nothing.
void register_render_types(Registry& r);
}  // namespace zl
