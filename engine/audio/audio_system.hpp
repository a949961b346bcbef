#pragma once
// Owns the audio backend for a world and records every sound played into world().recorder(),
// whichever backend is in use, so headless runs and tests see what the player would hear.
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/audio/audio_backend.hpp"
#include "engine/core/world.hpp"

namespace zl {

class AudioSystem : public System {
  public:
    // null_audio: silent backend (headless, tests). Otherwise SDL_mixer, falling back to silence
    // if the device cannot open. Clips come from <sound_dir>/<name>.wav.
    explicit AudioSystem(bool null_audio, std::filesystem::path sound_dir = default_sound_dir());
    ~AudioSystem() override;
    static std::filesystem::path default_sound_dir();  // ${ZULAN_ASSET_DIR}/sounds

    AudioBackend& backend() { return *backend_; }
    bool silent() const { return silent_; }
    // Swaps the backend (tests give the silent one a folder of their own). Voices of the old one
    // end.
    void set_backend(std::unique_ptr<AudioBackend> b, bool silent = true);

    // 0..1 over every sound (the game's sound setting). Applies to sounds started afterwards and
    // to volume changes.
    float master_volume() const { return master_; }
    void set_master_volume(float v);

    // Records, then plays. The voice ids handed out are the system's own, so a swapped backend
    // never answers for a voice of the one before. volume is the source's, after mute; the master
    // volume is applied here.
    VoiceId play(World& w, const std::string& object_name, const PlayRequest& r);
    void stop(VoiceId v);
    bool playing(World& w, VoiceId v) const;
    void set_volume(VoiceId v, float volume);
    // Holds every sound where it is (the game is paused), or lets them go on. A new scene always
    // starts unpaused.
    void set_paused(bool paused);
    bool paused() const { return paused_; }
    // The game is quitting: every sound stops at once and the device is let go without waiting
    // for it (AudioBackend::release_for_exit). Nothing plays afterwards.
    void release_for_exit();
    void scene_loaded(World&) override { set_paused(false); }
    // Tells the backend the clock (a mix written to a file follows it).
    void early_step(World& w) override;

  private:
    std::unique_ptr<AudioBackend> backend_;
    bool silent_ = true;
    float master_ = 1;
    bool paused_ = false;
    std::unordered_map<VoiceId, VoiceId> voices_;  // ours -> the backend's
    VoiceId last_ = 0;
    VoiceId backend_voice(VoiceId v) const;
};

}  // namespace zl
