#pragma once
// A dialogue scene of the story chain. Opening it records the scene as reached (the level map
// shows its entry); after the last line the next press loads the next scene of the chain
// through the loading panel.
#include "game/story/dialogue_scene.hpp"

namespace zulan {

class dialogs_manager : public dialogue_scene {
  public:
    zl::Ref<zl::GameObject> Panel_loading;

    void start() override;
    void Load_level(int sceanIndex);

    static void describe(zl::Describe<dialogs_manager>& d);

  protected:
    void lines_done() override;
};

}  // namespace zulan
