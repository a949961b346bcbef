#include "engine/engine_types.hpp"

#include "engine/anim/anim_audio.hpp"
#include "engine/core/destroy_after.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/net/net_system.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/render/render_types.hpp"
#include "engine/scene/scene_link.hpp"
#include "engine/tween/tween.hpp"
#include "engine/ui/ui_system.hpp"

namespace zl {

void register_engine_types(Registry& r) {
    static bool done = false;
    if (done) return;
    done = true;
    register_physics_types(r);
    register_render_types(r);
    register_ui_types(r);
    register_anim_audio_types(r);
    r.add<SceneLink>("SceneLink");
    r.add<DestroyAfter>("DestroyAfter");
}

void install_engine_systems(World& w, bool null_audio) {
    // Physics before tweens and animation: a step's contacts reach behaviours first.
    // The UI first: it takes its touches in the early step before anything else sees them.
    install_ui_systems(w);
    w.add_system(std::make_unique<PhysicsScene>(w));
    install_tween_system(w);
    install_anim_audio_systems(w, null_audio);
    // Last: backend answers are delivered after the UI's early step.
    net::install_net_system(w);
}

}  // namespace zl
