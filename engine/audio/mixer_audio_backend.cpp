#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "engine/audio/audio_backend.hpp"
#include "engine/core/log.hpp"

namespace zl {

namespace {

// Enough for a crowded race: engine loops, horns, pickups, the UI.
constexpr int kChannels = 32;
constexpr int kMusicChannel = -2;

int mixer_volume(float v) {
    if (!std::isfinite(v)) v = 0;
    return int(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

class MixerAudioBackend : public AudioBackend {
  public:
    MixerAudioBackend(std::filesystem::path dir, bool own_subsystem)
        : dir_(std::move(dir)), own_subsystem_(own_subsystem), owner_(kChannels, 0) {}
    ~MixerAudioBackend() override {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        for (auto& [n, c] : chunks_)
            if (c) Mix_FreeChunk(c);
        for (auto& [n, m] : music_)
            if (m) Mix_FreeMusic(m);
        // Closing joins SDL's audio thread, which first sleeps out two buffers and, on some
        // servers (PulseAudio), waits for the server to ask for more: up to seconds. A game
        // that is quitting skips it (release_for_exit).
        if (released_) return;
        Mix_CloseAudio();
        if (own_subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    void release_for_exit() override {
        stop_all();
        // The mixer now mixes silence; paused, the device is not even asked for that.
        Mix_Pause(-1);
        Mix_PauseMusic();
        released_ = true;
    }
    const char* name() const override { return "SDL_mixer"; }

    VoiceId play(const PlayRequest& r, double) override {
        if (released_) return 0;
        if (r.music) return play_music(r);
        Mix_Chunk* chunk = load_chunk(r.clip);
        if (!chunk) return 0;
        int ch = Mix_PlayChannel(-1, chunk, r.loop ? -1 : 0);
        if (ch < 0 || ch >= kChannels) {
            if (ch >= 0) Mix_HaltChannel(ch);
            log::content_warning("free sound channel for clip", r.clip);
            return 0;
        }
        Mix_Volume(ch, mixer_volume(r.volume));
        VoiceId id = ++last_;
        voices_.erase(owner_[ch]);  // the channel's previous voice is over
        owner_[ch] = id;
        voices_[id] = ch;
        return id;
    }
    void stop(VoiceId v) override {
        int ch = channel_of(v);
        if (ch == kMusicChannel)
            Mix_HaltMusic();
        else if (ch >= 0)
            Mix_HaltChannel(ch);
        voices_.erase(v);
    }
    bool playing(VoiceId v, double) const override {
        int ch = channel_of(v);
        if (ch == kMusicChannel) return Mix_PlayingMusic() != 0;
        return ch >= 0 && Mix_Playing(ch) != 0;
    }
    void set_volume(VoiceId v, float volume) override {
        int ch = channel_of(v);
        if (ch == kMusicChannel)
            Mix_VolumeMusic(mixer_volume(volume));
        else if (ch >= 0)
            Mix_Volume(ch, mixer_volume(volume));
    }
    void pause_all(bool paused) override {
        if (paused) {
            Mix_Pause(-1);
            Mix_PauseMusic();
        } else {
            Mix_Resume(-1);
            Mix_ResumeMusic();
        }
    }
    void stop_all() override {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        voices_.clear();
        music_voice_ = 0;
    }

  private:
    // The channel a voice still holds; -1 once another voice took it over.
    int channel_of(VoiceId v) const {
        auto it = voices_.find(v);
        if (it == voices_.end()) return -1;
        int ch = it->second;
        if (ch == kMusicChannel) return music_voice_ == v ? ch : -1;
        return owner_[ch] == v ? ch : -1;
    }
    VoiceId play_music(const PlayRequest& r) {
        auto it = music_.find(r.clip);
        if (it == music_.end()) {
            auto path = dir_ / (r.clip + ".wav");
            Mix_Music* m = Mix_LoadMUS(path.string().c_str());
            if (!m) log::content_warning("music track", r.clip);
            it = music_.emplace(r.clip, m).first;
        }
        if (!it->second) return 0;
        // SDL_mixer counts plays: 1 is once, -1 forever.
        if (Mix_PlayMusic(it->second, r.loop ? -1 : 1) != 0) return 0;
        Mix_VolumeMusic(mixer_volume(r.volume));
        VoiceId id = ++last_;
        voices_.erase(music_voice_);
        music_voice_ = id;
        voices_[id] = kMusicChannel;
        return id;
    }
    Mix_Chunk* load_chunk(const std::string& clip) {
        auto it = chunks_.find(clip);
        if (it != chunks_.end()) return it->second;
        auto path = dir_ / (clip + ".wav");
        Mix_Chunk* c = Mix_LoadWAV(path.string().c_str());
        if (!c) log::content_warning("sound clip", clip);
        chunks_[clip] = c;  // a missing clip is remembered too: warned once, never retried
        return c;
    }

    std::filesystem::path dir_;
    bool own_subsystem_;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::map<std::string, Mix_Music*> music_;
    std::vector<VoiceId> owner_;  // per channel: the voice that last started on it
    std::map<VoiceId, int> voices_;
    VoiceId music_voice_ = 0;
    VoiceId last_ = 0;
    bool released_ = false;
};

}  // namespace

std::unique_ptr<AudioBackend> make_mixer_audio_backend(std::filesystem::path sound_dir) {
    bool own = false;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            log::warn("audio: no sound device ({}); playing silently", SDL_GetError());
            return nullptr;
        }
        own = true;
    }
    // The mixer runs in the form every clip is made in (22050 Hz, 16 bit, mono), whatever the
    // device plays (SDL converts the mixed stream): loaded clips are then kept at their file's
    // size, not resampled to 44.1 kHz stereo, which made one music track 10 MiB.
    if (Mix_OpenAudioDevice(22050, AUDIO_S16SYS, 1, 512, nullptr, 0) != 0) {
        log::warn("audio: cannot open the mixer ({}); playing silently", Mix_GetError());
        if (own) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(kChannels);
    return std::make_unique<MixerAudioBackend>(std::move(sound_dir), own);
}

}  // namespace zl
