#pragma once
// The device back key on a screen with nothing of its own to close (the opening story, a
// dialogue, a cinematic, the story's end): it leaves for `scene` (the menu, whose map opens the
// story again where the player left it), once.
#include <string>

#include "engine/core/registry.hpp"

namespace zulan {

class back_key_leave : public zl::Behaviour {
  public:
    std::string scene = "menu";  // where the back key goes

    void update() override;
    static void describe(zl::Describe<back_key_leave>& d);

  private:
    bool left_ = false;
};

}  // namespace zulan
