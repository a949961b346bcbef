#pragma once
// A road segment that leapfrogs its partner when it touches an object tagged "bg".
#include "engine/core/registry.hpp"
#include "game/ride/Vec3.hpp"

namespace zulan {

class bg : public zl::Behaviour {
  public:
    zl::Ref<zl::GameObject> BG;  // the partner segment
    Vec3 offset;  // where to land relative to the partner (x) and to itself (y, z), units

    void on_trigger_enter(zl::Collider& other) override;  // a trigger contact begins
    static void describe(zl::Describe<bg>& d);
};

}  // namespace zulan
