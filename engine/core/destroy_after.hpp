#pragma once
// Removes its object a set time after the object is created: effects that play once and go.
#include "engine/core/component.hpp"
#include "engine/core/registry.hpp"

namespace zl {

class DestroyAfter : public Component {
  public:
    float seconds = 1;  // game time
    void start() override;
    static void describe(Describe<DestroyAfter>& d) { d.field("seconds", &DestroyAfter::seconds); }
};

}  // namespace zl
