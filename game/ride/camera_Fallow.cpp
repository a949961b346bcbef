#include "game/ride/camera_Fallow.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"

namespace zulan {

void camera_Fallow::update() {
    zl::GameObject* p = world().find_with_tag("Player", false);
    player = p ? p->ref() : zl::Ref<zl::GameObject>();
    if (!p) return;
    zl::GameObject& me = object();
    zl::Vec2 rider = p->position();
    float y = vertical_falow ? rider.y : me.position().y;
    // z adds to the camera's own depth every frame, not to a fixed base.
    me.set_position({rider.x + offset.x, y + offset.y}, me.z() + offset.z);
    // The rider moves in physics steps and is drawn between them: so is the camera.
    me.draw_with(p, {1, vertical_falow ? 1.0f : 0.0f});
}

void camera_Fallow::describe(zl::Describe<camera_Fallow>& d) {
    d.field("offset", &camera_Fallow::offset)
        .field("vertical_falow", &camera_Fallow::vertical_falow);
}

}  // namespace zulan
