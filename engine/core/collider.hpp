#pragma once
// The base of every collider: what contact handlers see of the other side. The shapes themselves
// (box, circle, edge chain) live in engine/physics.
#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"

namespace zl {

class Collider : public Component {
  public:
    bool is_trigger = false;
    Vec2 offset;
    float friction = 0.4f;
    float bounciness = 0;
    float density = 1;
};

}  // namespace zl
