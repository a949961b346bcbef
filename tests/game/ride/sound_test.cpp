// The ride's sound manager (effects, voice lines and music by the saved settings) and the menu's
// two sound toggles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_source.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/testing/harness.hpp"
#include "engine/ui/widgets.hpp"
#include "game/game_types.hpp"
#include "game/ride/cheakmusicsetting.hpp"
#include "game/ride/music_game.hpp"
#include "game/ride/sound_manager.hpp"

using namespace zl;
using json = nlohmann::json;

namespace {

// Plays "coin" from its start(): shows that the manager's sources exist before any start.
class SoundProbe : public Behaviour {
  public:
    void start() override {
        if (auto* s = world().find_first<zulan::sound_manager>()) s->play("coin");
    }
};

// The volume travels under the key "volome"; the checks that expect 0.7 or 0.6 back from a source
// depend on exactly that key. Effects and voice lines share this shape, so one helper builds both.
json effect(const char* name, const char* clip, float volume = 1, bool loop = false) {
    return {{"name", name}, {"clip", clip}, {"volome", volume}, {"loop", loop}};
}
// A track has no name because music is picked by index, not looked up by text. It loops unless
// told otherwise, the reverse of effect().
json track(const char* clip, float volume = 1, bool loop = true) {
    return {{"clip", clip}, {"volome", volume}, {"loop", loop}};
}

// Each test gets its own harness, so settings saved by one test do not reach the next. Within a
// test the store and the recorder outlive a load(), which is why tests that load in a loop reset
// them by hand.
struct SoundManagerTest : ::testing::Test {
    testkit::Harness h{{}};
    void SetUp() override {
        zulan::register_game_types(Registry::global());
        // The registry is global and outlives the fixture, so from the second test on the probe is
        // already there and must not be added again.
        if (!Registry::global().find("SoundProbe"))
            Registry::global().add<SoundProbe>("SoundProbe");
    }
    void TearDown() override { log::set_quiet(false); }

    // A ride scene with one sound manager ("Sounds") holding these lists, and a probe.
    zulan::sound_manager& load(json sounds, json dialogs, json musics, bool probe = false) {
        // The loop goes over pointers so that the repairs change the parameters themselves, not
        // copies. After it all three are arrays, which the scene below relies on.
        for (json* list : {&sounds, &dialogs, &musics}) {
            if (list->is_null()) *list = json::array();  // what {} reads as
            // {one_entry}: GCC reads it as a list of one, clang as the entry itself.
            if (list->is_object()) *list = json::array({*list});
        }
        // The outer json::array is needed: nlohmann reads a brace list made up of string-keyed
        // pairs as an object, and the component list has to stay an array even with one component
        // in it.
        json comps = json::array({{{"type", "sound_manager"},
                                   {"sounds", sounds},
                                   {"dialogs", dialogs},
                                   {"musics", musics}}});
        json objects = json::array({{{"name", "Sounds"}, {"components", comps}}});
        // Before the manager, so its start comes first.
        if (probe) {
            json p = {{"name", "Probe"}, {"components", {{{"type", "SoundProbe"}}}}};
            objects.insert(objects.begin(), p);
        }
        h.content().add_scene("ride", {{"format", 1}, {"objects", objects}});
        // EXPECT and not ASSERT, here and below, because ASSERT returns without a value and this
        // method must return a reference.
        EXPECT_TRUE(h.load("ride"));
        auto* m = h.world().find_first<zulan::sound_manager>();
        EXPECT_NE(m, nullptr);
        return *m;
    }
    // This is the recorder's live list: plays made after the call show up in it, and clearing the
    // recorder empties it. clips() gives a copy of the names instead.
    const std::vector<Recorder::Sound>& played() { return h.world().recorder().sounds; }
    std::vector<std::string> clips() {
        std::vector<std::string> out;
        for (auto& s : played()) out.push_back(s.clip);
        return out;
    }
};

TEST_F(SoundManagerTest, SetUpMakesOneStoppedSourcePerEntryAndStartsTheMusic) {
    auto& m = load({effect("coin", "coin_fx", 0.7f), effect("accident", "crash", 0.9f, true)},
                   {effect("fall1", "fall_a", 0.6f)}, {track("song", 0.4f)});
    auto sources = m.object().get_all<AudioSource>();
    // ASSERT, since the lines below index up to sources[3] and would run past the end of a shorter
    // list.
    ASSERT_EQ(sources.size(), 4u) << "two effects, one music, one voice line";
    // Effects first, then music, then voice lines, each with its entry's values.
    EXPECT_EQ(sources[0]->clip, "coin_fx");
    EXPECT_FLOAT_EQ(sources[0]->volume, 0.7f);
    EXPECT_EQ(sources[1]->clip, "crash");
    EXPECT_TRUE(sources[1]->loop);
    EXPECT_EQ(sources[2]->clip, "song");
    EXPECT_EQ(sources[3]->clip, "fall_a");
    EXPECT_FLOAT_EQ(sources[3]->volume, 0.6f);
    // The pointers are compared, not the values: each entry must hold the very component that sits
    // on the object. The voice line is at 3 although its list is given second, because the music
    // source is made before it.
    EXPECT_EQ(m.sounds[0].source.get(), sources[0]);
    EXPECT_EQ(m.dialogs[0].source.get(), sources[3]);
    EXPECT_EQ(m.musics[0].source.get(), sources[2]);

    ASSERT_EQ(played().size(), 1u) << "a fresh install has music on; nothing else plays";
    EXPECT_EQ(played()[0].clip, "song");
    EXPECT_EQ(played()[0].object, "Sounds");
    EXPECT_FLOAT_EQ(played()[0].volume, 0.4f);
    EXPECT_TRUE(played()[0].loop);
    // Five more frames show that the music is started once and not again on every update.
    h.step(5);
    EXPECT_EQ(played().size(), 1u);
}

// The index is drawn once per scene and gives the clip to all music entries, while volume and
// looping stay with the entry. With indexx 1, both sources play "song_b": the first at 0.3 and
// looping, the second at 0.8 and once.
TEST_F(SoundManagerTest, EveryMusicEntryPlaysTheOneChosenTrackAtItsOwnVolume) {
    auto& m = load({}, {}, {track("song_a", 0.3f), track("song_b", 0.8f, false)});
    ASSERT_TRUE(m.indexx == 0 || m.indexx == 1);
    const std::string chosen = m.indexx == 0 ? "song_a" : "song_b";
    ASSERT_EQ(played().size(), 2u);
    EXPECT_EQ(played()[0].clip, chosen);
    EXPECT_EQ(played()[1].clip, chosen);
    EXPECT_FLOAT_EQ(played()[0].volume, 0.3f);
    EXPECT_FLOAT_EQ(played()[1].volume, 0.8f);
    EXPECT_TRUE(played()[0].loop);
    EXPECT_FALSE(played()[1].loop);
    EXPECT_TRUE(m.musics[0].source->is_playing());
    EXPECT_TRUE(m.musics[1].source->is_playing());

    // Over many scenes both tracks get chosen.
    bool seen[2] = {false, false};
    // The choice is random, so the test needs enough loads to see both. With even, independent
    // draws, 40 loads miss one of the tracks with a chance of 2 in 2^40, about 2e-12.
    for (int i = 0; i < 40; ++i) {
        h.world().recorder().clear();
        auto& again = load({}, {}, {track("song_a"), track("song_b")});
        seen[again.indexx] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}

TEST_F(SoundManagerTest, MusicOffMakesNoMusicSourceButPlayMusicStartsItAnyway) {
    // The saved value is inverted: 0 or no value means on, 1 means off. It has to be stored before
    // load(), because the music is started or skipped while the scene loads.
    h.store().set_int("music", 1);
    auto& m = load({effect("coin", "coin_fx")}, {}, {track("song", 0.5f)});
    EXPECT_TRUE(played().empty());
    EXPECT_EQ(m.object().get_all<AudioSource>().size(), 1u) << "only the effect's source";
    // With music off the entry's handle stays empty, so code that reaches for a track's source has
    // to test it first.
    EXPECT_FALSE(m.musics[0].source);

    // A race level's start sequence ends.
    m.PlayMusic();
    ASSERT_EQ(clips(), std::vector<std::string>{"song"});
    EXPECT_FLOAT_EQ(played()[0].volume, 0.5f);
    // Each call adds sources beside the old ones.
    m.PlayMusic();
    // One effect source plus one music source for each of the two calls makes 3. With two tracks
    // in the list each call would add two.
    EXPECT_EQ(m.object().get_all<AudioSource>().size(), 3u);
    EXPECT_EQ(played().size(), 2u);
}

TEST_F(SoundManagerTest, EmptyMusicListPlaysNothingEvenThroughPlayMusic) {
    // Music is on here, so both routes meet the empty list: the start during load and the explicit
    // call. Neither may draw an index from a list of length 0.
    auto& m = load({effect("coin", "coin_fx")}, {}, json::array());
    m.PlayMusic();
    EXPECT_TRUE(played().empty());
    EXPECT_EQ(m.object().get_all<AudioSource>().size(), 1u);
}

TEST_F(SoundManagerTest, VoiceLinesFollowTheDialogSetting) {
    struct Case {
        const char* what;
        bool set;
        int dialog;
        float heard;
    };
    const Case cases[] = {{"fresh install", false, 0, 0.6f},
                          {"voice lines on", true, 0, 0.6f},
                          {"voice lines off", true, 1, 0.0f},
                          {"any non-zero is off", true, 7, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The store lives through all the cases, so the key is removed to make "fresh install"
        // mean a missing value and not a stored 0.
        h.store().remove("dialog");
        if (c.set) h.store().set_int("dialog", c.dialog);
        h.world().recorder().clear();
        auto& m = load({}, {effect("startzulan1", "start_a", 0.6f)}, json::array());
        m.play_dialog("startzulan1");
        ASSERT_EQ(played().size(), 1u) << "a silenced voice line still plays";
        EXPECT_EQ(played()[0].clip, "start_a");
        // Switching voice lines off works through the volume, not by skipping the play: the
        // entry's 0.6 becomes 0 and the source still runs. Code that waits for a line to finish
        // therefore behaves the same with either setting.
        EXPECT_FLOAT_EQ(played()[0].volume, c.heard);
        EXPECT_TRUE(m.dialogs[0].source->is_playing());
    }
}

TEST_F(SoundManagerTest, NamesMatchExactlyAndTheFirstEntryWins) {
    // Music is off so that the recorder holds just the plays asked for by name.
    h.store().set_int("music", 1);
    auto& m = load(
        {effect("coin", "coin_first"), effect("coin", "coin_second"), effect("break", "brake_fx")},
        {effect("coin1", "coin_voice"), effect("coin", "coin_line")}, json::array());
    m.play("coin");
    m.play("Coin");   // case matters
    m.play("coin ");  // the whole text
    m.play("nothing");
    m.play_dialog("coin1");
    m.play_dialog("break");  // an effect name is no voice line
    // Of the six calls above two are heard. "coin1" finds its own entry although "coin" is a
    // prefix of it, and the unknown names pass without a play.
    EXPECT_EQ(clips(), (std::vector<std::string>{"coin_first", "coin_voice"}));
    // The effect "coin" and the voice line "coin" live apart.
    m.play_dialog("coin");
    EXPECT_EQ(played().back().clip, "coin_line");
    // The second "coin" effect has a source of its own, but lookup stops at the first match, so no
    // name reaches it.
    EXPECT_FALSE(m.sounds[1].source->is_playing());
}

TEST_F(SoundManagerTest, PlayRestartsAPlayingEffectAndStopEndsOnlyItsOwn) {
    h.store().set_int("music", 1);
    auto& m = load({effect("zulan_gazi", "engine", 1, true), effect("coin", "coin_fx")},
                   {effect("police1", "siren")}, json::array());
    m.play("zulan_gazi");
    h.step(2);
    m.play("zulan_gazi");
    // The recorder notes each start, so a restart appears as a second "engine" even though there
    // is just one source.
    EXPECT_EQ(clips(), (std::vector<std::string>{"engine", "engine"}))
        << "a playing source restarts from the beginning";
    m.play("coin");
    m.play_dialog("police1");
    // Stop looks among the effects and Stop_dialog among the voice lines, so the coin and the
    // siren must both outlast this call.
    m.Stop("zulan_gazi");
    EXPECT_FALSE(m.sounds[0].source->is_playing());
    EXPECT_TRUE(m.sounds[1].source->is_playing());
    EXPECT_TRUE(m.dialogs[0].source->is_playing());
    m.Stop_dialog("police1");
    EXPECT_FALSE(m.dialogs[0].source->is_playing());
    m.Stop("no such sound");  // nothing happens
    m.Stop_dialog("police9");
    EXPECT_TRUE(m.sounds[1].source->is_playing());
}

TEST_F(SoundManagerTest, SourcesAreReadyForOtherBehavioursStart) {
    h.store().set_int("music", 1);
    // The probe's object stands before "Sounds" in the scene. If the manager made its sources in
    // its own start(), "coin" would have none yet when the probe plays it.
    load({effect("coin", "coin_fx")}, {}, json::array(), /*probe=*/true);
    h.step();
    EXPECT_EQ(clips(), std::vector<std::string>{"coin_fx"});
}

// --- the menu's toggles ---

struct MenuSoundTest : ::testing::Test {
    testkit::Harness h{{}};
    void SetUp() override {
        zulan::register_game_types(Registry::global());
        log::set_quiet(true);  // the menu song is not on disk
    }
    // Quiet mode is a global switch, so it is turned back here or later tests in the same program
    // would run with a silenced log.
    void TearDown() override { log::set_quiet(false); }

    // The settings panel's two ticks and the menu music object; cheak adds cheakmusicsetting.
    void load(bool cheak) {
        // The order matters: index 0 is the tick for on and index 1 the one for off, the same
        // numbers as the saved settings.
        json img = {"tick_on", "tick_off"};
        json music_comps =
            json::array({{{"type", "AudioSource"}, {"clip", "menu_song"}, {"loop", true}},
                         {{"type", "music_game"}, {"img", img}}});
        json objects = json::array(
            {{{"name", "music"}, {"components", music_comps}},
             {{"name", "tik_music"}, {"components", {{{"type", "Image"}, {"sprite", "none"}}}}},
             {{"name", "tik_dialog"}, {"components", {{{"type", "Image"}, {"sprite", "none"}}}}}});
        // Without this object the ticks keep the sprite "none" until a toggle is pressed, so
        // load(false) shows what music_game does alone.
        if (cheak)
            objects.push_back({{"name", "settings"},
                               {"components", {{{"type", "cheakmusicsetting"}, {"img", img}}}}});
        h.content().add_scene("menu", {{"format", 1}, {"objects", objects}});
        // ASSERT leaves only this helper, not the test that called it; the test goes on with
        // whatever scene is there.
        ASSERT_TRUE(h.load("menu"));
    }
    // Looked up afresh on each call, because a test may load the scene several times and an older
    // reference would belong to the scene before.
    zulan::music_game& menu() { return *h.world().find_first<zulan::music_game>(); }
    AudioSource& song() { return *h.find("music")->get<AudioSource>(); }
    std::string tick(const char* name) { return h.find(name)->get<Image>()->sprite; }
};

TEST_F(MenuSoundTest, MenuMusicFollowsTheSavedSettingOneSecondIn) {
    struct Case {
        const char* what;
        bool set;
        int music;
        bool playing;
    };
    const Case cases[] = {{"fresh install", false, 0, true},
                          {"music on", true, 0, true},
                          {"music off", true, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        h.store().remove("music");
        if (c.set) h.store().set_int("music", c.music);
        h.world().recorder().clear();
        load(false);
        // The scene's own source starts as it wakes; the setting decides a second later.
        EXPECT_TRUE(song().is_playing());
        // At 60 frames per second 59 frames end just short of the second. The two further steps
        // below make 61, past it even if the summed frame times round a little low.
        h.step(59);
        EXPECT_TRUE(song().is_playing());
        // Counted just before the decision, so that the one extra play can only be the restart and
        // not the source's own start on waking.
        size_t plays = h.world().recorder().sounds.size();
        h.step(2);
        EXPECT_EQ(song().is_playing(), c.playing);
        if (c.playing) {
            EXPECT_EQ(h.world().recorder().sounds.size(), plays + 1) << "started again";
        }
    }
}

TEST_F(MenuSoundTest, TogglesWriteOneForOffAndZeroForOn) {
    load(false);
    // 70 frames are past the one-second mark, so the delayed decision cannot start or stop the
    // song between the toggles below.
    h.step(70);
    auto& m = menu();
    // Each toggle flips the flag from where it stands, so the expected values below hold only when
    // it begins as true.
    ASSERT_TRUE(m.issound);
    m.togglemusic();
    EXPECT_FALSE(m.issound);
    EXPECT_EQ(h.store().get_int("music"), 1);
    EXPECT_EQ(tick("tik_music"), "tick_off");
    EXPECT_FALSE(song().is_playing());
    m.togglemusic();
    EXPECT_TRUE(m.issound);
    EXPECT_EQ(h.store().get_int("music"), 0);
    EXPECT_EQ(tick("tik_music"), "tick_on");
    EXPECT_TRUE(song().is_playing());

    m.toggleDialog();
    EXPECT_FALSE(m.isdialog);
    EXPECT_EQ(h.store().get_int("dialog"), 1);
    EXPECT_EQ(tick("tik_dialog"), "tick_off");
    EXPECT_TRUE(song().is_playing()) << "voice lines leave the menu music alone";
    m.toggleDialog();
    EXPECT_EQ(h.store().get_int("dialog"), 0);
    EXPECT_EQ(tick("tik_dialog"), "tick_on");
}

TEST_F(MenuSoundTest, CheckAtStartBringsTicksAndFlagsInLineWithTheStore) {
    struct Case {
        int music, dialog;
    };
    for (Case c : {Case{0, 0}, Case{1, 0}, Case{0, 1}, Case{1, 1}}) {
        SCOPED_TRACE(testing::Message() << "music " << c.music << " dialog " << c.dialog);
        h.store().set_int("music", c.music);
        h.store().set_int("dialog", c.dialog);
        load(true);
        // One frame is enough: the check does not wait for the second that the menu music takes.
        h.step();
        EXPECT_EQ(menu().issound, c.music == 0);
        EXPECT_EQ(menu().isdialog, c.dialog == 0);
        EXPECT_EQ(tick("tik_music"), c.music == 0 ? "tick_on" : "tick_off");
        EXPECT_EQ(tick("tik_dialog"), c.dialog == 0 ? "tick_on" : "tick_off");
        // The first toggle after the check turns the saved setting over.
        menu().togglemusic();
        // The toggle works from the flag, so the flag must match the store first. With 1 saved,
        // the check sets issound to false and the toggle writes 0; a flag still true would write 1
        // again and the press would change nothing.
        EXPECT_EQ(h.store().get_int("music"), c.music == 0 ? 1 : 0);
    }
}

TEST_F(MenuSoundTest, MissingTicksOrSpritesStillSaveTheSetting) {
    log::set_quiet(true);
    json objects = json::array({{{"name", "music"}, {"components", {{{"type", "music_game"}}}}},
                                {{"name", "tik_dialog"}, {"components", {{{"type", "Image"}}}}}});
    h.content().add_scene("bare", {{"format", 1}, {"objects", objects}});
    // The error count is cumulative, so only the difference says something. It is taken before the
    // load, which means errors logged while loading count too, and quiet mode does not stop the
    // counting.
    int errors_before = log::count(log::Level::Error);
    ASSERT_TRUE(h.load("bare"));
    auto& m = menu();
    // Saving must not hang on finding the tick, its sprites or the audio source; an early return
    // on one of these would lose the player's choice.
    m.togglemusic();   // no "tik_music", no audio source
    m.toggleDialog();  // a tick but no sprites
    EXPECT_EQ(h.store().get_int("music"), 1);
    EXPECT_EQ(h.store().get_int("dialog"), 1);
    EXPECT_EQ(h.find("tik_dialog")->get<Image>()->sprite, "");
    EXPECT_GE(log::count(log::Level::Error), errors_before + 1) << "the missing sprites are told";
}

}  // namespace
