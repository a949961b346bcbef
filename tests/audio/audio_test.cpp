/*
 * Runs the audio code without needing a sound card, judging it by what a source reports while
 * frames are stepped and by the list of sounds the world's recorder keeps. The fixture writes
 * small WAV files to a temporary directory, installs the systems in a test world, and then swaps
 * in a silent backend that reads those files. Most tests go from a source through the audio system
 * to that backend. The tests at the end skip the sources and exercise the WAV header reader, an
 * audio system built by hand and the mixer backend directly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/anim/anim_audio.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/testing/harness.hpp"

using namespace zl;

namespace {

// A mono 16-bit PCM WAV of silence.
void write_wav(const std::filesystem::path& p, double seconds, int rate = 22050) {
    // The cast drops any part sample before doubling, so the size is always whole 16-bit samples:
    // 0.5 s at 22050 gives 11025 samples and 22050 bytes.
    const uint32_t bytes = uint32_t(seconds * rate) * 2;
    std::ofstream f(p, std::ios::binary);
    // WAV numbers are little-endian, so the low byte goes out first whatever the host's byte
    // order: 22050, or 0x5622, is written as 22 56 00 00.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) f.put(char(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        f.put(char(v));
        f.put(char(v >> 8));
    };
    f.write("RIFF", 4);
    // The RIFF size counts everything after this field: the WAVE tag, then the fmt, data and LIST
    // chunks with their 8-byte headers. That is 48 plus the samples, or 22098 for the half-second
    // horn.
    u32(4 + 8 + 16 + 8 + bytes + 8 + 4);
    f.write("WAVE", 4);
    f.write("LIST", 4);  // a chunk readers must step over
    u32(4);
    f.write("INFO", 4);
    f.write("fmt ", 4);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    // Bytes per second, one channel of two bytes a sample. A length can be had by dividing the
    // data size by it: 22050 / 44100 is 0.5 s.
    u32(rate * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(bytes);
    for (uint32_t i = 0; i < bytes; ++i) f.put(0);
}

class AudioTest : public ::testing::Test {
  protected:
    // The static local writes the files once per process and every later call returns the same
    // directory. The process id in its name keeps test runs in parallel from writing over each
    // other.
    static std::filesystem::path sounds() {
        static std::filesystem::path dir = [] {
            auto d = std::filesystem::temp_directory_path() /
                     ("zulan_audio_test_" + std::to_string(::getpid()));
            std::filesystem::create_directories(d);
            write_wav(d / "horn.wav", 0.5);
            write_wav(d / "click.wav", 0.1);
            std::ofstream(d / "broken.wav") << "not a sound";
            return d;
        }();
        return dir;
    }
    void SetUp() override {
        register_anim_audio_types(Registry::global());
        install_anim_audio_systems(h.world(), true);
        // Has to follow the install, because audio() dereferences the system it looks up in the
        // world without a null check.
        audio().set_backend(make_null_audio_backend(sounds()));
        // Tests index the recorded sounds from 0, so they must start from an empty list.
        h.world().recorder().clear();
    }
    // The quiet flag belongs to the log, not to the fixture, and would carry over into the next
    // test.
    void TearDown() override { log::set_quiet(false); }
    AudioSystem& audio() { return *h.world().system<AudioSystem>(); }

    // Each call makes a new object, and all of them are named "speaker". The world owns the
    // source, so the reference is good only until its object is destroyed.
    AudioSource& source(const std::string& clip, bool loop = false, float volume = 1) {
        GameObject& o = h.world().create("speaker");
        auto& s = o.add<AudioSource>();
        s.play_on_awake = false;
        s.clip = clip;
        s.loop = loop;
        s.volume = volume;
        return s;
    }
    // Frames of 1/60 s until the source falls silent (or max).
    int frames_until_silent(AudioSource& s, int max = 600) {
        // A source that is already silent gives 0, and one that loops gives max instead of hanging
        // the test.
        int n = 0;
        while (s.is_playing() && n < max) {
            h.step();
            ++n;
        }
        return n;
    }

    testkit::Harness h{{}};
};

TEST_F(AudioTest, PlaysAreRecordedWithClipLoopAndVolume) {
    h.step(3);
    auto& engine = source("horn", true, 0.4f);
    engine.play();
    engine.play_one_shot("click", 0.5f);
    engine.set_mute(true);
    engine.play();
    // A reference, not a copy: the play made after the master volume changes is seen through
    // s.back(). There the volume is 0.4 * 0.5 = 0.2.
    const auto& s = h.world().recorder().sounds;
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].frame, 3u);
    EXPECT_EQ(s[0].object, "speaker");
    EXPECT_EQ(s[0].clip, "horn");
    EXPECT_TRUE(s[0].loop);
    EXPECT_FLOAT_EQ(s[0].volume, 0.4f);
    EXPECT_EQ(s[1].clip, "click");
    EXPECT_FALSE(s[1].loop) << "a one-shot never loops";
    EXPECT_FLOAT_EQ(s[1].volume, 0.2f) << "one-shot volume scales the source's";
    EXPECT_FLOAT_EQ(s[2].volume, 0.0f) << "a muted source records what is heard";
    EXPECT_TRUE(h.world().recorder().played("click"));

    audio().set_master_volume(0.5f);
    engine.set_mute(false);
    engine.play();
    EXPECT_FLOAT_EQ(s.back().volume, 0.2f);
}

TEST_F(AudioTest, AOneShotEndsAfterItsClipALoopPlaysUntilStopped) {
    auto& once = source("horn");
    once.play();
    EXPECT_TRUE(once.is_playing());
    EXPECT_NEAR(frames_until_silent(once), 30, 1) << "0.5 s at 60 frames a second";

    auto& loop = source("horn", true);
    loop.play();
    // Two seconds, four times the length of the horn, so a loop that ended after any of its first
    // few rounds would show.
    h.step(120);
    EXPECT_TRUE(loop.is_playing());
    loop.stop();
    EXPECT_FALSE(loop.is_playing());

    // A one-shot keeps the source playing for its own length; stop ends it too.
    auto& shots = source("horn");
    shots.play_one_shot("click");
    EXPECT_NEAR(frames_until_silent(shots), 6, 1);
    shots.play_one_shot("horn");
    h.step();
    shots.stop();
    EXPECT_FALSE(shots.is_playing());
}

TEST_F(AudioTest, PlayRestartsTheClipAndChangingTheClipStopsIt) {
    auto& s = source("horn");
    s.play();
    // With 20 of the 30 frames gone, a second play that did not restart the clip would leave about
    // 10 to count.
    h.step(20);
    s.play();
    EXPECT_NEAR(frames_until_silent(s), 30, 1) << "timed from the second play";
    s.play();
    s.set_clip("click");
    EXPECT_FALSE(s.is_playing());
}

// The silent backend, telling which voices are live.
class CountingBackend : public AudioBackend {
  public:
    explicit CountingBackend(std::unique_ptr<AudioBackend> inner, int* live)
        : inner_(std::move(inner)), live_(live) {}
    const char* name() const override { return "counting"; }
    VoiceId play(const PlayRequest& r, double now) override {
        ++*live_;
        return inner_->play(r, now);
    }
    void stop(VoiceId v) override {
        // Asked before the inner stop, after which the voice no longer plays. A second stop of the
        // same voice then leaves the count alone.
        if (inner_->playing(v, 0)) --*live_;
        inner_->stop(v);
    }
    bool playing(VoiceId v, double now) const override { return inner_->playing(v, now); }
    void set_volume(VoiceId v, float x) override { inner_->set_volume(v, x); }
    void stop_all() override { inner_->stop_all(); }

  private:
    std::unique_ptr<AudioBackend> inner_;
    int* live_;
};

TEST_F(AudioTest, DisablingOrDestroyingTheSourceStopsItsSound) {
    int live = 0;
    audio().set_backend(
        std::make_unique<CountingBackend>(make_null_audio_backend(sounds()), &live));
    auto& a = source("horn", true);
    a.play();
    a.set_enabled(false);
    EXPECT_FALSE(a.is_playing());
    a.set_enabled(true);  // play_on_awake is off here: it stays quiet
    EXPECT_FALSE(a.is_playing());
    // The count shows that the backend was really told to stop, not just that the source says it
    // is quiet.
    EXPECT_EQ(live, 0);

    auto& b = source("horn", true);
    b.play();
    b.play_one_shot("horn");
    EXPECT_EQ(live, 2);
    h.world().destroy(b.object());
    h.step();
    EXPECT_EQ(live, 0) << "a destroyed source's loop and one-shots stop";
}

TEST_F(AudioTest, PlayOnAwakePlaysWhenTheSceneWakes) {
    // This source leaves play_on_awake out, so the test also holds the default to be on.
    json on = {{"name", "music"},
               {"components",
                {{{"type", "AudioSource"},
                  {"clip", "horn"},
                  {"loop", true},
                  {"music", true},
                  {"volume", 0.7}}}}};
    json off = {
        {"name", "quiet"},
        {"components", {{{"type", "AudioSource"}, {"clip", "click"}, {"play_on_awake", false}}}}};
    h.content().add_scene("s", {{"format", 1}, {"objects", {on, off}}});
    ASSERT_TRUE(h.load("s"));
    const auto& s = h.world().recorder().sounds;
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].object, "music");
    EXPECT_EQ(s[0].clip, "horn");
    EXPECT_EQ(s[0].frame, 0u) << "before the first frame";
    EXPECT_TRUE(s[0].loop);
    EXPECT_FLOAT_EQ(s[0].volume, 0.7f);
    EXPECT_TRUE(h.find("music")->get<AudioSource>()->is_playing());
    EXPECT_FALSE(h.find("quiet")->get<AudioSource>()->is_playing());
    // Buttons reach a source through its handlers.
    EXPECT_TRUE(Registry::call(*h.find("quiet")->get<AudioSource>(), "play"));
    EXPECT_TRUE(h.world().recorder().played("click"));
}

TEST_F(AudioTest, MissingOrBrokenClipWarnsOnceAndStillTimesOut) {
    log::set_quiet(true);
    // Log counts only grow, so the checks compare with the value at the start. They go on counting
    // while the log is quiet.
    int warns = log::count(log::Level::Warn);
    auto& s = source("no_such_sound");
    s.play();
    s.play();
    s.play_one_shot("no_such_sound");
    // Release builds log no content warnings; the rest holds in every build.
    const int per_clip = log::kContentWarnings ? 1 : 0;
    EXPECT_EQ(log::count(log::Level::Warn), warns + per_clip);
    if (log::kContentWarnings) {
        EXPECT_NE(log::last(log::Level::Warn).find("no_such_sound"), std::string::npos);
    }
    EXPECT_TRUE(h.world().recorder().played("no_such_sound")) << "the request is still recorded";
    // All three requests were made in the same frame, so they run out together and the wait is
    // that of a single missing clip.
    EXPECT_NEAR(frames_until_silent(s), kMissingClipSeconds * 60, 1);

    source("broken").play();
    // The limit of one warning is per clip name, so a second bad clip adds its own.
    EXPECT_EQ(log::count(log::Level::Warn), warns + 2 * per_clip);
}

TEST_F(AudioTest, WavLengthComesFromTheHeader) {
    EXPECT_NEAR(wav_length_seconds(sounds() / "horn.wav"), 0.5, 1e-4);
    EXPECT_NEAR(wav_length_seconds(sounds() / "click.wav"), 0.1, 1e-4);
    // A negative length stands for a file that is absent or is not a WAV, which keeps it apart
    // from any real length.
    EXPECT_LT(wav_length_seconds(sounds() / "broken.wav"), 0);
    EXPECT_LT(wav_length_seconds(sounds() / "absent.wav"), 0);
}

TEST_F(AudioTest, NoDeviceFallsBackToSilenceWithOneLine) {
    log::set_quiet(true);
    // SDL reads this variable when audio is opened, so it must be set before the system is built,
    // and is cleared straight after.
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    int warns = log::count(log::Level::Warn), errors = log::count(log::Level::Error);
    AudioSystem sys(false, sounds());
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_TRUE(sys.silent());
    // The two counts are added so that the single line may be a warning or an error.
    EXPECT_EQ(log::count(log::Level::Warn) + log::count(log::Level::Error), warns + errors + 1);
    PlayRequest r{"horn", 1, false, false};
    // Even in silence a play gets a voice id other than 0, the value the mixer test below expects
    // for a failed play.
    EXPECT_NE(sys.play(h.world(), "x", r), 0u);
    EXPECT_TRUE(h.world().recorder().played("horn"));
}

TEST_F(AudioTest, MixerBackendPlaysStopsAndSurvivesAMissingClipOnTheDummyDriver) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto b = make_mixer_audio_backend(sounds());
    if (!b) GTEST_SKIP() << "SDL has no dummy audio driver here";
    log::set_quiet(true);
    VoiceId v = b->play({"horn", 0.5f, true, false}, 0);
    ASSERT_NE(v, 0u);
    EXPECT_TRUE(b->playing(v, 0));
    b->set_volume(v, 0.2f);
    b->stop(v);
    EXPECT_FALSE(b->playing(v, 0));
    EXPECT_EQ(b->play({"no_such_sound_either", 1, false, false}, 0), 0u);
    // Asked twice on purpose: the second request meets whatever the first failure left behind and
    // must fail in the same way.
    EXPECT_EQ(b->play({"no_such_sound_either", 1, false, false}, 0), 0u);
    VoiceId m = b->play({"horn", 1, true, true}, 0);
    EXPECT_NE(m, 0u);
    EXPECT_TRUE(b->playing(m, 0));
    b->stop_all();
    EXPECT_FALSE(b->playing(m, 0));
    // The backend is destroyed while the dummy driver is still the one named in the environment.
    b.reset();
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
