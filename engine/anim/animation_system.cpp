/*
 * Holds weak references to the animators that enabled themselves and advances them frame by frame;
 * the tracked_ flag on each keeps it from being listed twice until a sweep removes it.
 */
#include "engine/anim/animation_system.hpp"

#include "engine/anim/animator.hpp"

namespace zl {

void AnimationSystem::track(Animator& a) {
    if (a.tracked_) return;
    a.tracked_ = true;
    animators_.push_back(a.weak_from_this());
}

void AnimationSystem::frame_step(World& w) {
    // Leavers go first; animators enabled during this step (spawned by an event) join next frame.
    std::erase_if(animators_, [](const std::weak_ptr<Component>& wp) {
        auto c = wp.lock();
        if (!c) return true;
        if (c->active_and_enabled()) return false;
        static_cast<Animator&>(*c).tracked_ = false;
        return true;
    });
    const float dt = w.time().frame_delta, udt = w.time().unscaled_delta;
    // Handlers run by advance may track new animators and grow the vector, so the loop uses an
    // index and a count taken beforehand.
    const size_t n = animators_.size();
    for (size_t i = 0; i < n; ++i) {
        auto c = animators_[i].lock();
        if (!c || !c->active_and_enabled()) continue;
        auto& a = static_cast<Animator&>(*c);
        a.advance(a.unscaled ? udt : dt);
    }
}

}  // namespace zl
