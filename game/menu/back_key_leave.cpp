#include "game/menu/back_key_leave.hpp"

#include "engine/core/world.hpp"
#include "engine/scene/scene_manager.hpp"

namespace zulan {

void back_key_leave::update() {
    zl::World& w = world();
    if (left_ || !w.input().back_pressed || scene.empty()) return;
    left_ = true;
    // A slowed or stopped clock (a cinematic's slow motion) does not follow into the menu.
    w.time().time_scale = 1;
    w.scenes().load(scene);
}

void back_key_leave::describe(zl::Describe<back_key_leave>& d) {
    d.field("scene", &back_key_leave::scene);
}

}  // namespace zulan
