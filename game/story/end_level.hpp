#pragma once
// The last scene of the story: three seconds after it opens, back to the main menu through the
// loading panel.
#include <string>

#include "engine/core/registry.hpp"

namespace zulan {

class end_level : public zl::Behaviour {
  public:
    zl::Ref<zl::GameObject> Panel_loading;

    void start() override;
    void Load_level(const std::string& scene);

    static void describe(zl::Describe<end_level>& d);

  private:
    zl::Routine timer();
};

}  // namespace zulan
