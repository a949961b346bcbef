/*
 * Tells bike parts from other objects by walking up their parents, and spawns effect copies with a
 * limited life.
 */
#include "game/score/prop_effect.hpp"

#include "engine/core/world.hpp"

namespace zulan {

bool is_player_part(const zl::GameObject& o) {
    for (const zl::GameObject* p = &o; p; p = p->parent())
        if (p->tag == "Player") return true;
    return false;
}

void spawn_prop_effect(zl::World& w, const zl::TemplateRef& effect, zl::Vec2 at, float life_sec) {
    // A prop with no effect set leaves nothing behind.
    if (!effect) return;
    if (zl::GameObject* fx = w.spawn(effect, at, 0, nullptr)) w.destroy(*fx, life_sec);
}

}  // namespace zulan
