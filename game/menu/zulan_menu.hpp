#pragma once
// The hero figure of the menu: a tap on him plays his wheelie (animation trigger "takcharkh")
// with the sound on his object.
#include "engine/core/registry.hpp"

namespace zl {
class Animator;
}

namespace zulan {

class zulan_menu : public zl::Behaviour {
  public:
    zl::Ref<zl::Animator> anim;  // this object's animator, taken when it starts

    void start() override;
    // button: the figure was tapped
    void tapped();
    static void describe(zl::Describe<zulan_menu>& d);
};

}  // namespace zulan
