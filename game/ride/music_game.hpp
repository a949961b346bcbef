#pragma once
// The menu's music and the two sound toggles of its settings panel ("music", "dialog": 0 on, 1
// off).
#include <string>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"

namespace zulan {

class music_game : public zl::Behaviour {
  public:
    bool issound = true;           // music is on
    bool isdialog = true;          // voice lines are on
    std::vector<std::string> img;  // tick sprites: [0] setting on, [1] setting off

    void awake() override;  // object created
    // button: music on/off, applied at once
    void togglemusic();
    // button: voice lines on/off, applied from the next ride scene
    void toggleDialog();
    // 1 s after creation, plays or stops the menu music by the saved setting
    zl::Routine Start_music();
    static void describe(zl::Describe<music_game>& d);
};

}  // namespace zulan
