#pragma once
// A passenger rides on the rider's motorbike: it leans with the wheelie ("statetak") and falls off
// once when the rider falls. Sits beside the level manager.
#include "engine/core/registry.hpp"

namespace zulan {

class player;

class lvl2 : public zl::Behaviour {
  public:
    zl::TemplateRef enginer;          // the passenger figure
    zl::Ref<zl::GameObject> instane;  // the spawned figure
    zl::Ref<zl::GameObject> player;   // the rider's object
    bool isfall_enginer = false;      // the figure has played its fall
    zl::Ref<zulan::player> S_player;  // the rider behaviour

    void start() override;
    void update() override;
    static void describe(zl::Describe<lvl2>& d);
};

}  // namespace zulan
