#pragma once
// A box carried on the rider's motorbike, drawn in the rider's lane. Sits beside the level
// manager.
#include "engine/core/registry.hpp"

namespace zulan {

class lvl_3 : public zl::Behaviour {
  public:
    zl::TemplateRef box;              // the box
    zl::Ref<zl::GameObject> player;   // the rider's object
    zl::Ref<zl::GameObject> instane;  // the spawned box

    void start() override;
    void update() override;
    static void describe(zl::Describe<lvl_3>& d);
};

}  // namespace zulan
