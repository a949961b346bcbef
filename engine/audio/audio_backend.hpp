#pragma once
// Where sounds go: SDL_mixer on a device, or a silent backend that only keeps time (headless runs
// and tests). Clips are WAV files named by their stem under the sound folder.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zl {

// 0 is "nothing playing".
using VoiceId = uint32_t;

struct PlayRequest {
    std::string clip;
    float volume = 1;  // 0..1, already scaled by mute and the master volume
    bool loop = false;
    bool music = false;  // streamed (one music track at a time), for long tracks
};

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    // now: real seconds (unscaled game clock), for the silent backend's timing.
    virtual VoiceId play(const PlayRequest& r, double now) = 0;
    virtual void stop(VoiceId v) = 0;
    virtual bool playing(VoiceId v, double now) const = 0;
    virtual void set_volume(VoiceId v, float volume) = 0;
    virtual void stop_all() = 0;
    // Holds every voice where it is (a paused game), and lets them go on again.
    virtual void pause_all(bool /*paused*/) {}
    // The game is quitting: silence every voice at once and let go of the device without waiting
    // for what it still has buffered (the process ending closes it). Nothing plays afterwards,
    // and the destructor then waits for nothing either.
    virtual void release_for_exit() { stop_all(); }
    // The game clock (real seconds) at the start of each frame: a backend that writes its mix
    // to a file renders it up to here.
    virtual void advance(double /*now*/) {}
};

// How long the silent backend holds a clip whose file is missing or unreadable, seconds.
constexpr double kMissingClipSeconds = 1.0;

// Plays nothing; a voice lasts its WAV file's length (read from the file's header) or
// kMissingClipSeconds, and a looping one until stopped.
std::unique_ptr<AudioBackend> make_null_audio_backend(std::filesystem::path sound_dir);
// Opens the audio device through SDL_mixer; nullptr (one logged line) if it cannot.
std::unique_ptr<AudioBackend> make_mixer_audio_backend(std::filesystem::path sound_dir);

// The rate of a mix written to a file, samples a second.
constexpr int kMixRate = 44100;
// Plays nothing, as the silent backend, and writes what a player would hear to a WAV file
// (kMixRate, mono, 16-bit) on the game clock: a sound starts at the frame it is played, stops
// when stopped, holds while paused, loops while looping; time nobody plays anything is silence
// from the clock's zero. The file is complete once the backend is gone (or let go for exit).
// nullptr (logged) if the file cannot be written.
std::unique_ptr<AudioBackend> make_file_audio_backend(std::filesystem::path sound_dir,
                                                      std::filesystem::path out_file);
// A WAV file's samples as one channel of floats at kMixRate; empty if it cannot be read.
std::vector<float> read_wav_mono(const std::filesystem::path& file);

// The length of a WAV file in seconds from its header; negative if unreadable.
double wav_length_seconds(const std::filesystem::path& file);

}  // namespace zl
