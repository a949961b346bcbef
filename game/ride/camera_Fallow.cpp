#include "game/ride/camera_Fallow.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "engine/render/camera.hpp"

#include <algorithm>

namespace zulan {

void camera_Fallow::update() {
    // The rider found on an earlier frame, while it is still the scene's active "Player".
    zl::GameObject* p = player.get();
    if (!p || !p->active_in_hierarchy() || p->tag != "Player") {
        p = world().find_with_tag("Player", false);
        player = p ? p->ref() : zl::Ref<zl::GameObject>();
    }
    if (!p) return;
    zl::GameObject& me = object();
    zl::Vec2 rider = p->position();
    float y = vertical_falow ? rider.y : me.position().y;
    // z adds to the camera's own depth every frame, not to a fixed base.
    zl::Vec2 free{rider.x + offset.x, y + offset.y};
    zl::Vec2 at = limit ? limited(free) : free;
    me.set_position(at, me.z() + offset.z);
    // The rider moves in physics steps and is drawn between them: so is the camera, on the axes
    // where it follows (not where a level edge holds it).
    me.draw_with(p, {at.x == free.x ? 1.0f : 0.0f, vertical_falow && at.y == free.y ? 1.0f : 0.0f});
}

zl::Vec2 camera_Fallow::limited(zl::Vec2 at) const {
    auto* cam = object().get<zl::Camera>();
    zl::Vec2 screen = world().input().screen_size;
    if (!cam || screen.y <= 0) return at;
    float half_h = cam->orthographic_size;
    float half_w = half_h * screen.x / screen.y;
    auto fit = [](float v, float lo, float hi, float half) {
        if (hi - lo <= 2 * half) return (lo + hi) / 2;
        return std::clamp(v, lo + half, hi - half);
    };
    return {fit(at.x, limit_min.x, limit_max.x, half_w),
            fit(at.y, limit_min.y, limit_max.y, half_h)};
}

void camera_Fallow::describe(zl::Describe<camera_Fallow>& d) {
    d.field("offset", &camera_Fallow::offset)
        .field("vertical_falow", &camera_Fallow::vertical_falow)
        .field("limit", &camera_Fallow::limit)
        .field("limit_min", &camera_Fallow::limit_min)
        .field("limit_max", &camera_Fallow::limit_max);
}

}  // namespace zulan
