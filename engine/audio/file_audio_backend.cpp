// The mix written to a WAV file (--audio-out): every voice rendered on the game clock.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "engine/audio/audio_backend.hpp"
#include "engine/core/log.hpp"

namespace zl {

// Mixes the game's sounds into a 16-bit mono WAV file in step with the game clock. Clips are
// decoded to floats at kMixRate and cached, and each voice holds a position in one. advance()
// writes the mix up to a given time, and play() calls it before adding a voice. Whether a voice is
// playing is answered by a silent backend, not by the mix. The header is written at the start and
// again at closing.
std::vector<float> read_wav_mono(const std::filesystem::path& file) {
    std::vector<float> out;
    SDL_AudioSpec wav;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV(file.string().c_str(), &wav, &buf, &len)) return out;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_F32SYS, 1, kMixRate) <
        0) {
        SDL_FreeWAV(buf);
        return out;
    }
    // SDL converts in place, so the buffer needs room for the largest intermediate size, not just
    // the file's bytes.
    std::vector<Uint8> work(size_t(len) * size_t(std::max(1, cvt.len_mult)));
    std::memcpy(work.data(), buf, len);
    SDL_FreeWAV(buf);
    cvt.len = int(len);
    cvt.buf = work.data();
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) return out;
    const size_t bytes = cvt.needed ? size_t(cvt.len_cvt) : size_t(len);
    out.resize(bytes / sizeof(float));
    std::memcpy(out.data(), work.data(), out.size() * sizeof(float));
    return out;
}

namespace {

void put16(std::FILE* f, uint16_t v) {
    unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, f);
}
void put32(std::FILE* f, uint32_t v) {
    unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

class FileAudioBackend : public AudioBackend {
  public:
    // dir_ is declared before timing_, so it is already filled when the silent backend gets it.
    // The header written here has length zero and reserves the space that close() overwrites.
    FileAudioBackend(std::filesystem::path dir, std::filesystem::path out, std::FILE* f)
        : dir_(std::move(dir)),
          out_(std::move(out)),
          file_(f),
          timing_(make_null_audio_backend(dir_)) {
        write_header();
    }
    ~FileAudioBackend() override { close(); }
    const char* name() const override { return "file"; }

    VoiceId play(const PlayRequest& r, double now) override {
        // Writes the time before this sound without it; otherwise the next advance() would mix it
        // in from the last written sample, too early.
        advance(now);
        // The silent backend keeps the time, so the game hears the same answers either way.
        VoiceId id = timing_->play(r, now);
        if (id) voices_[id] = Voice{clip(r.clip), 0, r.volume, r.loop};
        return id;
    }
    void stop(VoiceId v) override {
        timing_->stop(v);
        voices_.erase(v);
    }
    bool playing(VoiceId v, double now) const override { return timing_->playing(v, now); }
    void set_volume(VoiceId v, float volume) override {
        if (auto it = voices_.find(v); it != voices_.end()) it->second.volume = volume;
    }
    void stop_all() override {
        timing_->stop_all();
        voices_.clear();
    }
    void pause_all(bool paused) override { paused_ = paused; }
    void release_for_exit() override {
        stop_all();
        close();
    }

    void advance(double now) override {
        if (!file_ || !std::isfinite(now)) return;
        // An absolute sample count, so rounding does not add up over frames. From 0 to 0.1 s is
        // 4410 samples, written as blocks of 4096 and 314; a clock that stands still or goes back
        // writes nothing.
        const int64_t until = int64_t(std::llround(std::max(0.0, now) * kMixRate));
        std::vector<float> block;
        while (written_ < until) {
            const size_t n = size_t(std::min<int64_t>(until - written_, 4096));
            block.assign(n, 0.0f);
            // Paused time still goes into the file as silence, and voices keep their positions
            // because only mix() moves them.
            if (!paused_) mix(block);
            std::vector<int16_t> pcm(n);
            // Voices are summed unscaled, so two samples of 0.8 reach 1.6 and are cut to 1.0,
            // written as 32767.
            for (size_t i = 0; i < n; ++i)
                pcm[i] = int16_t(std::lround(std::clamp(block[i], -1.0f, 1.0f) * 32767.0f));
            if (std::fwrite(pcm.data(), sizeof(int16_t), n, file_) != n) failed_ = true;
            written_ += int64_t(n);
        }
    }

  private:
    struct Voice {
        const std::vector<float>* pcm;
        size_t pos;
        float volume;
        bool loop;
    };

    // Adds each voice to the block and drops one-shots that run out. A looping clip of 3 samples
    // at position 2 fills a block of 5 with runs of 1, 3 and 1, ending at position 1.
    void mix(std::vector<float>& block) {
        for (auto it = voices_.begin(); it != voices_.end();) {
            Voice& v = it->second;
            const std::vector<float>& pcm = *v.pcm;
            size_t i = 0;
            while (i < block.size() && !pcm.empty()) {
                if (v.pos >= pcm.size()) {
                    if (!v.loop) break;
                    v.pos = 0;
                }
                const size_t n = std::min(block.size() - i, pcm.size() - v.pos);
                for (size_t k = 0; k < n; ++k) block[i + k] += pcm[v.pos + k] * v.volume;
                i += n;
                v.pos += n;
            }
            if (!v.loop && v.pos >= pcm.size())
                it = voices_.erase(it);
            else
                ++it;
        }
    }

    // A Voice may keep the returned pointer: map nodes stay put when clips are added, and entries
    // are not erased or resized once filled.
    const std::vector<float>* clip(const std::string& name) {
        auto it = clips_.find(name);
        if (it == clips_.end()) {
            std::vector<float> pcm = read_wav_mono(dir_ / (name + ".wav"));
            if (pcm.empty()) log::content_warning("sound clip", name);
            it = clips_.emplace(name, std::move(pcm)).first;
        }
        // A missing clip plays as a second of silence, as the silent backend times it.
        if (it->second.empty()) it->second.assign(size_t(kMissingClipSeconds * kMixRate), 0.0f);
        return &it->second;
    }

    void write_header() {
        // Two bytes a sample, so one second gives 88200. The cap is the 32-bit maximum less 36, so
        // 36 + data cannot wrap.
        const uint32_t data = uint32_t(std::min<int64_t>(written_ * 2, 0xFFFFFFDBll));
        std::fwrite("RIFF", 1, 4, file_);
        put32(file_, 36 + data);
        std::fwrite("WAVEfmt ", 1, 8, file_);
        put32(file_, 16);
        put16(file_, 1);  // PCM
        put16(file_, 1);  // mono
        put32(file_, kMixRate);
        put32(file_, kMixRate * 2);
        put16(file_, 2);
        put16(file_, 16);
        std::fwrite("data", 1, 4, file_);
        put32(file_, data);
    }

    // Does its work once: file_ becomes null, so the destructor finds nothing left to do after
    // release_for_exit(), and advance() writes no more.
    void close() {
        if (!file_) return;
        // The sizes in the header, now that the length is known.
        if (std::fseek(file_, 0, SEEK_SET) == 0)
            write_header();
        else
            failed_ = true;
        // fclose flushes what is still buffered, so a write error may first show here.
        if (std::fclose(file_) != 0) failed_ = true;
        file_ = nullptr;
        if (failed_) log::error("--audio-out {}: writing the mix failed", out_.string());
    }

    std::filesystem::path dir_, out_;
    std::FILE* file_;
    std::map<std::string, std::vector<float>> clips_;
    std::unique_ptr<AudioBackend> timing_;
    std::map<VoiceId, Voice> voices_;
    int64_t written_ = 0;  // samples written
    bool paused_ = false;
    bool failed_ = false;
};

}  // namespace

std::unique_ptr<AudioBackend> make_file_audio_backend(std::filesystem::path sound_dir,
                                                      std::filesystem::path out_file) {
    std::FILE* f = std::fopen(out_file.string().c_str(), "wb");
    if (!f) {
        log::error("--audio-out {}: cannot write it ({})", out_file.string(), std::strerror(errno));
        return nullptr;
    }
    return std::make_unique<FileAudioBackend>(std::move(sound_dir), std::move(out_file), f);
}

}  // namespace zl
