#pragma once
// Steps every enabled Animator once a frame (the world's frame step, after behaviours' update and
// routines) and keeps the controllers they play, each read once.
#include <memory>
#include <vector>

#include "engine/anim/animation_controller.hpp"
#include "engine/core/world.hpp"

namespace zl {

class Animator;

class AnimationSystem : public System {
  public:
    // Controllers read from <content root>/animations/ (the world's content unless set here);
    // tests add theirs from JSON with controllers().add(name, json).
    ControllerLibrary& controllers() { return library_; }
    void frame_step(World& w) override;

    // Animators join when enabled and leave when disabled or destroyed.
    void track(Animator& a);
    size_t tracked_count() const { return animators_.size(); }

  private:
    ControllerLibrary library_;
    std::vector<std::weak_ptr<Component>> animators_;
};

}  // namespace zl
