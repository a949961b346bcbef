// The mix written to a file (--audio-out): each sound where the game clock played it, and on the
// real levels the cues a player should hear (the engine while the gas is held, a crash, coins, a
// wheelie) found in the file at their frames.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/audio_backend.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/testing/harness.hpp"
#include "game/autopilot/Autopilot.hpp"
#include "game/autopilot/AutopilotRun.hpp"
#include "game/game_types.hpp"
#include "tests/store/store_test_dir.hpp"

namespace {

namespace fs = std::filesystem;
constexpr double kRate = zl::kMixRate;

// A 16-bit PCM WAV of a 440 Hz tone, stereo, at `rate`.
void write_tone(const fs::path& p, double seconds, int rate) {
    const uint32_t frames = uint32_t(seconds * rate);
    std::ofstream f(p, std::ios::binary);
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) f.put(char(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        f.put(char(v));
        f.put(char(v >> 8));
    };
    f.write("RIFF", 4);
    u32(36 + frames * 4);
    f.write("WAVEfmt ", 8);
    u32(16), u16(1), u16(2), u32(uint32_t(rate)), u32(uint32_t(rate) * 4), u16(4), u16(16);
    f.write("data", 4);
    u32(frames * 4);
    for (uint32_t i = 0; i < frames; ++i) {
        auto s = int16_t(std::lround(16000 * std::sin(2 * M_PI * 440 * i / rate)));
        u16(uint16_t(s)), u16(uint16_t(s));
    }
}

double rms(const std::vector<float>& mix, double from_sec, double to_sec) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = size_t(from_sec * kRate); i < size_t(to_sec * kRate) && i < mix.size(); ++i)
        sum += double(mix[i]) * mix[i], ++n;
    return n ? std::sqrt(sum / double(n)) : 0;
}

// How loud the clip, started at `start_sec` (looping or not), is in the mix over [from, to):
// the least-squares gain of the clip's samples against the file's, about its volume when it
// plays there, about 0 when it does not (other sounds are not alike).
double gain(const std::vector<float>& mix, const std::vector<float>& clip, double start_sec,
            double from_sec, double to_sec, bool loop) {
    double num = 0, den = 0;
    const int64_t start = std::llround(start_sec * kRate);
    for (int64_t i = std::llround(from_sec * kRate); i < std::llround(to_sec * kRate); ++i) {
        if (i < 0 || size_t(i) >= mix.size() || clip.empty()) continue;
        int64_t k = i - start;
        if (k < 0) continue;
        if (loop) k %= int64_t(clip.size());
        if (size_t(k) >= clip.size()) break;
        num += double(mix[size_t(i)]) * clip[size_t(k)];
        den += double(clip[size_t(k)]) * clip[size_t(k)];
    }
    return den > 0 ? num / den : 0;
}

TEST(FileAudio, EachSoundIsInTheFileWhereTheClockPlayedIt) {
    zl::test::TempDir dir;
    write_tone(dir.path() / "tone.wav", 0.25, 22050);  // another rate and two channels
    const fs::path out = dir.path() / "mix.wav";
    {
        auto b = zl::make_file_audio_backend(dir.path(), out);
        auto silent = zl::make_null_audio_backend(dir.path());
        ASSERT_TRUE(b);
        b->advance(0.5);
        zl::VoiceId shot = b->play({"tone", 0.5f, false, false}, 0.5);
        zl::VoiceId same = silent->play({"tone", 0.5f, false, false}, 0.5);
        // The game hears what the silent backend would answer.
        for (double t : {0.6, 0.7499, 0.7501, 0.9})
            EXPECT_EQ(b->playing(shot, t), silent->playing(same, t)) << t;
        b->advance(1.0);
        zl::VoiceId loop = b->play({"tone", 1.0f, true, false}, 1.0);
        b->advance(1.5);
        // Held, then going on from where it was: a pause of 44.5 periods of the tone leaves it
        // out of phase with a loop that had gone on.
        b->pause_all(true);
        b->advance(1.6011);
        b->pause_all(false);
        b->advance(2.0);
        b->stop(loop);
        b->advance(2.5);
        EXPECT_FALSE(b->playing(loop, 2.5));
    }
    std::vector<float> mix = zl::read_wav_mono(out);
    std::vector<float> tone = zl::read_wav_mono(dir.path() / "tone.wav");
    ASSERT_FALSE(tone.empty());
    EXPECT_NEAR(double(mix.size()) / kRate, 2.5, 1.0 / kRate);
    EXPECT_EQ(rms(mix, 0, 0.5), 0);                                    // before anything plays
    EXPECT_NEAR(gain(mix, tone, 0.5, 0.5, 0.75, false), 0.5, 0.02);    // the shot at its volume
    EXPECT_EQ(rms(mix, 0.76, 1.0), 0);                                 // and over
    EXPECT_NEAR(gain(mix, tone, 1.0, 1.0, 1.5, true), 1.0, 0.02);      // the loop
    EXPECT_EQ(rms(mix, 1.5, 1.6), 0);                                  // paused
    EXPECT_NEAR(gain(mix, tone, 1.1011, 1.61, 2.0, true), 1.0, 0.02);  // on from where it was
    EXPECT_LT(gain(mix, tone, 1.0, 1.61, 2.0, true), 0);
    EXPECT_EQ(rms(mix, 2.0, 2.5), 0);  // stopped
}

TEST(FileAudio, AFileThatCannotBeWrittenGivesNoBackend) {
    zl::log::set_quiet(true);
    EXPECT_FALSE(zl::make_file_audio_backend(".", "/nonexistent-folder/mix.wav"));
    zl::log::set_quiet(false);
    EXPECT_TRUE(zl::read_wav_mono("/nonexistent-folder/none.wav").empty());
}

// A real level played with its mix going to a file; the cues it played, with their times.
struct Played {
    std::vector<float> mix;
    std::vector<zl::Recorder::Sound> sounds;
    std::string player_name;
    static double at(const zl::Recorder::Sound& s) { return double(s.frame) / 60; }
    std::vector<float> clip(const std::string& name) const {
        return zl::read_wav_mono(zl::AudioSystem::default_sound_dir() / (name + ".wav"));
    }
    std::string clips() const {
        std::string all;
        for (auto& s : sounds) all += s.clip + "@" + std::to_string(s.frame) + " ";
        return all;
    }
    // Every time the clip started, checked in the file over its first `span` seconds.
    int check_cue(const std::string& clip_name, double span = 0.3) const {
        std::vector<float> pcm = clip(clip_name);
        EXPECT_FALSE(pcm.empty()) << clip_name;
        int n = 0;
        for (auto& s : sounds) {
            if (s.clip != clip_name) continue;
            ++n;
            const double len = std::min(span, double(pcm.size()) / kRate);
            EXPECT_GT(gain(mix, pcm, at(s), at(s), at(s) + len, s.loop), 0.5 * s.volume)
                << clip_name << " at frame " << s.frame;
        }
        return n;
    }
};

template <class Play>
Played play_to_file(const std::string& scene, uint64_t seed, Play&& play) {
    zulan::register_game_types(zl::Registry::global());
    zl::test::TempDir dir;
    Played p;
    const fs::path out = dir.path() / "mix.wav";
    {
        zl::testkit::Harness h(ZULAN_CONTENT_DIR, seed);
        auto* audio = h.world().system<zl::AudioSystem>();
        EXPECT_TRUE(audio);
        if (!audio) return p;
        audio->set_backend(zl::make_file_audio_backend(zl::AudioSystem::default_sound_dir(), out));
        EXPECT_TRUE(h.load(scene));
        play(h);
        if (auto* o = h.world().find_with_tag("Player", true)) p.player_name = o->name;
        p.sounds = h.world().recorder().sounds;
    }
    p.mix = zl::read_wav_mono(out);
    return p;
}

TEST(FileAudio, AScoreLevelsEngineSoundsWhileTheGasIsHeld) {
    zl::log::set_quiet(true);
    uint64_t pressed = 0;
    Played p = play_to_file("score_1", 1, [&](zl::testkit::Harness& h) {
        h.step(60);
        pressed = h.world().time().frame_count + 1;
        h.key_down("Right");
        h.step(120);
        h.key_up("Right");
        h.step(90);
    });
    zl::log::set_quiet(false);
    ASSERT_FALSE(p.mix.empty());
    // The engine: the loop that started as the gas went down.
    const zl::Recorder::Sound* engine = nullptr;
    for (auto& s : p.sounds)
        if (s.loop && s.frame >= pressed && s.frame <= pressed + 1 && !engine) engine = &s;
    ASSERT_NE(engine, nullptr) << p.clips();
    std::vector<float> pcm = p.clip(engine->clip);
    const double on = Played::at(*engine), off = double(pressed + 120) / 60;
    EXPECT_GT(gain(p.mix, pcm, on, on, off, true), 0.7 * engine->volume) << engine->clip;
    // Let go of the gas, the engine is gone from the mix.
    EXPECT_LT(std::abs(gain(p.mix, pcm, on, off + 0.1, off + 1.4, true)), 0.1 * engine->volume);
}

TEST(FileAudio, AStoryRidesCoinsWheelieAndCrashAreHeardWhenTheyHappen) {
    zl::log::set_quiet(true);
    auto ride = [](const char* policy) {
        return play_to_file("ride_1", 3, [&](zl::testkit::Harness& h) {
            zulan::Autopilot::Settings s;
            EXPECT_TRUE(zulan::Autopilot::parse_policy(policy, 3, s));
            zulan::Autopilot ap(s);
            zulan::AutopilotRun::Limits lim;
            lim.max_game_sec = 40;
            lim.max_frames = 40 * 60;
            zulan::AutopilotRun::play(h.world(), ap, lim);
        });
    };
    Played wheelie = ride("wheelie");
    Played stay = ride("stay:3");
    zl::log::set_quiet(false);
    ASSERT_FALSE(wheelie.mix.empty());
    EXPECT_GT(wheelie.check_cue("coin"), 0) << wheelie.clips();
    EXPECT_GT(wheelie.check_cue(wheelie.player_name), 0) << wheelie.clips();
    EXPECT_EQ(stay.check_cue("accident", 0.5), 1) << stay.clips();
}

}  // namespace
