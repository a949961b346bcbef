#pragma once
// The menu's music and the two sound toggles of its settings panel ("music", "dialog": 0 on, 1
// off).
#include <string>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"

namespace zulan {

// Sets the settings panel's tick on the named object ("tik_music", "tik_dialog") to img[0] when
// the setting is on, img[1] when off. Shared with cheakmusicsetting.
void set_sound_tick(zl::World& w, const char* object_name, const std::vector<std::string>& img,
                    bool on, const zl::GameObject& owner);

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
