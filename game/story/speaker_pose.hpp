#pragma once
// A speaker on a dialogue stage: it takes its talking pose while its line is in the bubble (the
// camera frames it and the bubble is shown) and stands in its idle pose otherwise.
#include <string>

#include "engine/core/registry.hpp"

namespace zulan {

class dialogue_scene;

class speaker_pose : public zl::Behaviour {
  public:
    std::string idle;
    std::string talk;

    void start() override;
    void update() override;

    static void describe(zl::Describe<speaker_pose>& d);

  private:
    zl::Ref<dialogue_scene> dialogue_;
};

}  // namespace zulan
