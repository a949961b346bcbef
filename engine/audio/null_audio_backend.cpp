/*
 * Keeps the timing of sounds without producing any. Each play records a start time and a length
 * taken from the clip's WAV header, and the voice counts as playing until the time passed in
 * reaches its end. Lengths are cached by clip name, and finished voices stay in the map until the
 * next play sweeps them out. No clock is held here, so play and playing must be given times from
 * the same one.
 */
#include <cstring>
#include <fstream>
#include <map>

#include "engine/audio/audio_backend.hpp"
#include "engine/core/log.hpp"

namespace zl {

namespace {

uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

class NullAudioBackend : public AudioBackend {
  public:
    explicit NullAudioBackend(std::filesystem::path dir) : dir_(std::move(dir)) {}
    const char* name() const override { return "silent"; }

    VoiceId play(const PlayRequest& r, double now) override {
        // Finished voices go, so a long session does not pile them up.
        std::erase_if(voices_, [&](auto& kv) { return !alive(kv.second, now); });
        Voice v{now, length_of(r.clip), r.loop};
        // Ids start at 1, so 0 is not handed out for the first voice.
        VoiceId id = ++last_;
        voices_[id] = v;
        return id;
    }
    void stop(VoiceId v) override { voices_.erase(v); }
    bool playing(VoiceId v, double now) const override {
        auto it = voices_.find(v);
        return it != voices_.end() && alive(it->second, now);
    }
    void set_volume(VoiceId, float) override {}
    void stop_all() override { voices_.clear(); }

  private:
    struct Voice {
        double start, length;
        bool loop;
    };
    static bool alive(const Voice& v, double now) {
        // A looping voice lives until it is stopped. The small margin ends a clip started at 2.0
        // with length 0.5 by 2.5, even if the sum rounds slightly upward.
        return v.loop || now < v.start + v.length - 1e-6;
    }
    double length_of(const std::string& clip) {
        auto it = lengths_.find(clip);
        if (it != lengths_.end()) return it->second;
        double len = wav_length_seconds(dir_ / (clip + ".wav"));
        // The substitute length is cached like a real one, so an unreadable clip is warned about
        // once.
        if (len < 0) {
            log::content_warning("sound clip", clip);
            len = kMissingClipSeconds;
        }
        lengths_[clip] = len;
        return len;
    }

    std::filesystem::path dir_;
    std::map<std::string, double> lengths_;
    std::map<VoiceId, Voice> voices_;
    VoiceId last_ = 0;
};

}  // namespace

double wav_length_seconds(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return -1;
    unsigned char head[12];
    if (!in.read(reinterpret_cast<char*>(head), 12)) return -1;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return -1;
    uint32_t byte_rate = 0;
    for (;;) {
        unsigned char ch[8];
        if (!in.read(reinterpret_cast<char*>(ch), 8)) return -1;
        uint32_t size = le32(ch + 4);
        if (std::memcmp(ch, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16)) return -1;
            byte_rate = le32(fmt + 8);
            // The format chunk may be longer than the 16 bytes read: a size of 18 skips 2 more, an
            // odd size also its padding byte.
            in.seekg(std::streamoff(size - 16 + (size & 1)), std::ios::cur);
        } else if (std::memcmp(ch, "data", 4) == 0) {
            // A data chunk ahead of the format chunk leaves the rate at 0, which would be a
            // division by zero.
            if (byte_rate == 0) return -1;
            // At 44100 bytes per second, 88200 bytes of data last 2 seconds.
            return double(size) / double(byte_rate);
        } else {
            // Chunks are padded to an even size.
            in.seekg(std::streamoff(size + (size & 1)), std::ios::cur);
        }
        if (!in) return -1;
    }
}

std::unique_ptr<AudioBackend> make_null_audio_backend(std::filesystem::path sound_dir) {
    return std::make_unique<NullAudioBackend>(std::move(sound_dir));
}

}  // namespace zl
