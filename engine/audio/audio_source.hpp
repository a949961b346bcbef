#pragma once
// A sound on an object: one main clip (play/stop, optionally looping or streamed as music) plus
// any number of fire-and-forget one-shots. Sounds stop when the source is disabled or destroyed.
#include <string>
#include <vector>

#include "engine/audio/audio_backend.hpp"
#include "engine/core/component.hpp"
#include "engine/core/registry.hpp"

namespace zl {

class AudioSystem;

class AudioSource : public Component {
  public:
    std::string clip;  // stem of sounds/<clip>.wav
    float volume = 1;  // 0..1
    bool loop = false;
    bool play_on_awake = true;  // plays the clip whenever the source becomes enabled
    bool mute = false;          // plays at volume 0: is_playing still runs its course
    bool music = false;         // streamed: long tracks; one music track plays at a time

    // Starts the clip from the beginning (a playing clip restarts).
    void play();
    // Stops the clip and this source's one-shots.
    void stop();
    // The clip or any one-shot of this source is still sounding.
    bool is_playing() const;
    // Plays a clip once over whatever else plays, at volume times the source's volume.
    void play_one_shot(const std::string& clip, float volume_scale = 1);
    // Changes the clip; a playing clip stops.
    void set_clip(const std::string& c);
    void set_volume(float v);
    void set_mute(bool m);

    void on_enable() override;
    void on_disable() override { stop(); }
    void on_destroy() override { stop(); }
    static void describe(Describe<AudioSource>& d);

  private:
    AudioSystem* system() const;
    float effective_volume(float scale = 1) const { return mute ? 0.0f : volume * scale; }
    void one_shot_handler(const std::string& c) { play_one_shot(c); }

    VoiceId voice_ = 0;
    std::vector<VoiceId> one_shots_;
};

}  // namespace zl
