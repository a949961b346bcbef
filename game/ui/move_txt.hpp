#pragma once
// A floating label (a score popping off a pickup): drifts up and fades out for as long as it is
// active. It never removes itself; whoever spawns it decides when it goes.
#include "engine/core/math.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/widgets.hpp"

namespace zulan {

class move_txt : public zl::Behaviour {
  public:
    // Nothing here comes from the scene.
    zl::Ref<zl::Text> image_;  // the Text on this object, taken at start
    zl::Color tempColor;       // working copy of its colour

    void start() override;
    void update() override;
    static void describe(zl::Describe<move_txt>& d);
};

}  // namespace zulan
