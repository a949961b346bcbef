#pragma once
// The one sound player of a ride scene: effects and voice lines by name, plus a random music track.
// Sets up its sources when its object is created, so callers' start() already finds them.
#include <string>
#include <vector>

#include "engine/core/registry.hpp"
#include "game/ride/effectsound.hpp"
#include "game/ride/music.hpp"

namespace zulan {

class sound_manager : public zl::Behaviour {
  public:
    std::vector<effectsound> sounds;   // effects, searched by play and Stop; first match wins
    std::vector<effectsound> dialogs;  // voice lines, searched by play_dialog and Stop_dialog
    std::vector<music> musics;         // music entries; each plays the chosen track
    int indexx = 0;                    // index of the track chosen for this scene

    void awake() override;  // object created
    // restarts the first effect of that name; an unknown name does nothing
    void play(const std::string& name);
    // stops the first effect of that name
    void Stop(const std::string& name);
    // starts the first voice line of that name
    void play_dialog(const std::string& name);
    // stops the first voice line of that name
    void Stop_dialog(const std::string& name);
    // chooses a track again and starts it, whatever the music setting says
    void PlayMusic();
    static void describe(zl::Describe<sound_manager>& d);

  private:
    // A stopped source on this object with the given clip, volume and loop flag.
    zl::Ref<zl::AudioSource> add_source(const std::string& clip, float volume, bool loop);
    // One source per music entry, each playing the track at `indexx`, started at once.
    void start_music_sources();
};

}  // namespace zulan
