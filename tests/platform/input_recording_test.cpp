// Input recordings: what a run took in is written with its frames and played back to the same
// world state; a file that is broken, cut short or of a newer format is refused with its line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "engine/platform/input_recording.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"
#include "engine/ui/widgets.hpp"
#include "game/game_types.hpp"

namespace fs = std::filesystem;
using namespace zl;

namespace {

// The game types are registered before each test because the tests load real scenes. The file name
// carries the process ID, so test processes running at the same time do not overwrite each other's
// recording.
struct InputRecordingTest : ::testing::Test {
    fs::path file = fs::temp_directory_path() / fmt::format("zulan-rec-{}.rec", ::getpid());
    void SetUp() override { zulan::register_game_types(Registry::global()); }
    // Removing a file that does not exist is no error, so tests that only parse text need not
    // write one.
    void TearDown() override { fs::remove(file); }

    // Takes a snapshot of the world's progress and screen size, so call it after the store is set
    // up and before the run changes either. The seed is fixed at 9 and must match the harness
    // being recorded.
    static ReplayHeader header_of(World& w, const std::string& scene) {
        ReplayHeader h;
        h.content = "0123456789abcdef";
        h.scene = scene;
        h.seed = 9;
        h.screen = w.input().screen_size;
        for (auto& [k, v] : w.store().entries()) h.progress[k] = v;
        return h;
    }
    // Gives the whole recording as text; call it after finish, when the end line has been written.
    std::string text() const {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// The menu worked with every kind of input a player has: a controller's d-pad and buttons, the
// back key, keys, the wheel, typed text, fingers, a new screen size, and a button worked
// directly as the autopilot does. The replay in a fresh world ends in the recorded state, which
// the inputs did change.
TEST_F(InputRecordingTest, ARecordedMenuWalkReplaysToTheSameState) {
    // Both hashes come from harnesses with seed 9 and the same progress, each in its own scope, so
    // that a difference between them comes from what was done in the run.
    uint64_t recorded = 0, untouched = 0;
    {
        testkit::Harness h(ZULAN_CONTENT_DIR, 9);
        h.store().set_int("story", 1);
        InputRecorder rec(h.world());
        std::string error;
        // Started before the scene loads, so the recording covers the menu from its beginning. The
        // replay below keeps the same order: prepare, then load.
        ASSERT_TRUE(rec.start(file, header_of(h.world(), "menu"), error)) << error;
        ASSERT_TRUE(h.load("menu"));
        h.step(40);
        h.pad_connect();
        h.pad_tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        h.pad_tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        h.pad_stick(0, 1);
        h.step(3);
        h.pad_stick(0, 0);
        h.step(20);
        h.back_key();  // the exit panel
        h.step(30);
        h.back_key();  // and away again
        h.step(30);
        h.key_down("Down");
        h.step();
        h.key_up("Down");
        h.world().input().add_scroll(2.5f);
        h.type_text("سلام");
        h.backspace(2);
        h.world().input().set_screen_size({1024, 768});
        h.step(10);
        ASSERT_TRUE(h.click_button("Canvas/panel_buttns/btn_play"));
        h.step(30);
        auto* card = h.find_path("Canvas/panel_choose/card_story");
        // Checked before use, because the next line dereferences both the card and its button.
        ASSERT_TRUE(card && card->get<Button>());
        use_button(*card->get<Button>(), ButtonUse::Click);
        h.step(60);
        h.pad_disconnect();
        h.step(5);
        // No frame runs between finish and the hash below, so the end line and this variable must
        // describe the same state.
        ASSERT_TRUE(rec.finish());
        recorded = h.world().state_hash();
    }
    {
        testkit::Harness h(ZULAN_CONTENT_DIR, 9);
        h.store().set_int("story", 1);
        ASSERT_TRUE(h.load("menu"));
        // The same menu left alone, as the comparison for the last check on the hashes.
        h.step(300);
        untouched = h.world().state_hash();
    }
    std::string error;
    auto replay = InputReplay::read(file, error);
    ASSERT_TRUE(replay) << error;
    EXPECT_EQ(replay->end_hash(), recorded);
    EXPECT_EQ(replay->header().progress.at("story"), (std::variant<int32_t, float>(1)));

    // Seed 1 on purpose, not the recorded 9: a matching hash then shows that the harness's own
    // seed does not carry into the replay.
    testkit::Harness h(ZULAN_CONTENT_DIR, 1);
    // std::get throws if a value is a float, so this loop serves only progress made of whole
    // numbers, like the story value set above.
    for (auto& [k, v] : replay->header().progress) h.store().set_int(k, std::get<int32_t>(v));
    replay->prepare(h.world());
    ASSERT_TRUE(h.load(replay->header().scene));
    // The order matters: feed_frame puts in the frame's events and gives its recorded dt, the
    // world runs with them, and only then does begin_frame prepare the input for the next round.
    while (!replay->done()) {
        float dt = 0;
        ASSERT_TRUE(replay->feed_frame(h.world(), dt, error)) << error;
        h.world().frame(dt);
        h.world().input().begin_frame();
    }
    EXPECT_EQ(h.world().state_hash(), recorded);
    EXPECT_NE(recorded, untouched) << "the inputs changed nothing: the test proves nothing";
    // The header holds the size from before the run, so 1024 can only come from the recorded
    // screen change.
    EXPECT_EQ(h.world().input().screen_size.x, 1024);
    EXPECT_EQ(h.world().scenes().active_name(), "menu");
    EXPECT_TRUE(h.find_path("Canvas/Panel_map")->active_in_hierarchy()) << "the map is open";
}

// Each kind of event is written and read back as it was, with its frame, in order.
TEST_F(InputRecordingTest, EveryEventKindRoundTripsThroughTheFile) {
    testkit::Harness h(ZULAN_CONTENT_DIR, 9);
    using K = InputEvent::Kind;
    // Fields that a kind does not use keep their defaults, so the comparison below also shows that
    // reading adds nothing to them.
    auto ev = [](K k, int64_t id = 0, Vec2 p = {}, float v = 0, std::string n = {},
                 std::vector<int32_t> path = {}) {
        InputEvent e;
        e.kind = k, e.id = id, e.pos = p, e.value = v, e.name = std::move(n), e.path = path;
        return e;
    };
    // The values are picked to catch losses in the text form. 9007199254740993 is 2^53 + 1, which
    // a double would round to ...992, so IDs must stay integers. 0.1f and -0.3f have no exact
    // decimal form in a few digits, the key "1" must stay a name, and the typed text holds quotes
    // and a backslash that need escaping.
    const std::vector<InputEvent> events = {
        ev(K::TouchBegin, -1, {640.25f, 0.1f}),
        ev(K::TouchMove, 7, {-3, 1e5f}),
        ev(K::TouchEnd, -1),
        ev(K::TouchCancel, 9007199254740993),
        ev(K::KeyDown, 0, {}, 0, "Left Shift"),
        ev(K::KeyUp, 0, {}, 0, "1"),
        ev(K::PadDown, 0, {}, 0, "dpup"),
        ev(K::PadUp, 0, {}, 0, "a"),
        ev(K::Pads, 2),
        ev(K::Back),
        ev(K::Scroll, 0, {}, -0.3f),
        ev(K::Text, 0, {}, 0, "\"ز\\n\""),
        ev(K::Erase, 3),
        ev(K::Background),
        ev(K::Screen, 0, {2400, 1080}),
        ev(K::Button, 1, {}, 0, "release", {0, 4, 2}),
    };
    InputRecorder rec(h.world());
    std::string error;
    ASSERT_TRUE(rec.start(file, header_of(h.world(), "menu"), error)) << error;
    // Events go straight to the recorder, four to a frame: the step after i = 3, 7, 11 and 15
    // closes frames 0 to 3. Event 6, for example, belongs to frame 6 / 4 = 1.
    for (size_t i = 0; i < events.size(); ++i) {
        rec.input_event(events[i]);
        if (i % 4 == 3) h.step();
    }
    ASSERT_TRUE(rec.finish());
    auto replay = InputReplay::parse(text(), "r", error);
    ASSERT_TRUE(replay) << error;
    // Must hold before the loop, which indexes the events that were read by the positions of those
    // written.
    ASSERT_EQ(replay->events().size(), events.size());
    EXPECT_EQ(replay->frames(), 4u);
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& [frame, e] = replay->events()[i];
        EXPECT_EQ(frame, i / 4);
        EXPECT_EQ(e.kind, events[i].kind);
        EXPECT_EQ(e.id, events[i].id);
        // Exact equality, not a tolerance: a replay needs the very same floats to reach the same
        // state.
        EXPECT_EQ(e.pos.x, events[i].pos.x);
        EXPECT_EQ(e.pos.y, events[i].pos.y);
        EXPECT_EQ(e.value, events[i].value);
        EXPECT_EQ(e.name, events[i].name);
        EXPECT_EQ(e.path, events[i].path);
    }
}

// Whatever is in the file, reading it gives a recording or an error naming the line, never a
// crash or a half-read recording.
TEST_F(InputRecordingTest, BrokenFilesAreRefusedNamingTheLine) {
    const std::string head =
        R"({"zulan_replay": 1, "content": "0123456789abcdef", "scene": "menu", "seed": 3, "screen": [1280, 720]})";
    // Claims 5 frames, which is why an event at frame 6 is refused below.
    const std::string end = R"({"end": {"frames": 5, "hash": "00000000000000ff"}})";
    auto file_with = [&](const std::string& body) {
        return head + "\n" + body + "\n" + end + "\n";
    };
    struct Case {
        std::string text;
        const char* says;
    } cases[] = {
        {"", "empty"},
        {"\n\n", "empty"},
        {"garbage\n", "line 1: not JSON"},
        {R"({"content": "x"})", "not an input recording"},
        {R"([1, 2])", "not an input recording"},
        {R"({"zulan_replay": 2, "content": "x", "scene": "menu", "seed": 1, "screen": [1, 1]})",
         "format 2 is newer"},
        {R"({"zulan_replay": "1"})", "not a format number"},
        {R"({"zulan_replay": 1, "scene": "menu", "seed": 1, "screen": [1, 1]})",
         "\"content\" is missing"},
        {R"({"zulan_replay": 1, "content": "x", "scene": 4, "seed": 1, "screen": [1, 1]})",
         "\"scene\" is not a text"},
        {R"({"zulan_replay": 1, "content": "x", "scene": "a", "seed": -1, "screen": [1, 1]})",
         "\"seed\" is negative"},
        {R"({"zulan_replay": 1, "content": "x", "scene": "a", "seed": 1.5, "screen": [1, 1]})",
         "\"seed\" is not a whole number"},
        {R"({"zulan_replay": 1, "content": "x", "scene": "a", "seed": 1, "screen": [0, 720]})",
         "\"screen\""},
        {R"({"zulan_replay": 1, "content": "x", "scene": "a", "seed": 1, "screen": [1, 1], "progress": {"coin": "9"}})",
         "\"progress\" \"coin\" is not a saved number"},
        {R"({"zulan_replay": 1, "content": "x", "scene": "a", "seed": 1, "screen": [1, 1], "progress": {"coin": 1e39}})",
         "\"progress\" \"coin\" is not a saved number"},
        {R"({"zulan_replay": 1, "content": "x", "scene": "a", "seed": 1, "screen": [1, 1], "max_frames": -1})",
         "\"max_frames\" is not a whole number of frames"},
        {head + "\n", "cut short"},
        {head + "\n[0, \"back\"]", "cut short"},
        {file_with(R"([0, "down", 1, 2])"), "line 2: \"down\" takes a touch id"},
        {file_with(R"([0, "down", 1, 1e400, 2])"), "line 2: "},
        {file_with(R"([0, "down", 1.5, 1, 2])"), "\"down\" takes a touch id"},
        {file_with(R"([0, "down", 18446744073709551615, 1, 2])"), "\"down\" takes a touch id"},
        {file_with(R"([-1, "back"])"), "the frame is not a whole number"},
        {file_with(R"([0.5, "back"])"), "the frame is not a whole number"},
        {file_with(R"([0])"), "no event kind"},
        {file_with(R"([0, "jump"])"), "unknown event kind \"jump\""},
        {file_with(R"([0, "back", 1])"), "\"back\" takes nothing more"},
        {file_with(R"([0, "key", ""])"), "\"key\" takes a name"},
        {file_with(R"([0, "erase", 0])"), "\"erase\" takes a count"},
        {file_with(R"([0, "dt", -0.1])"), "\"dt\" takes a frame time"},
        {file_with(R"([0, "button", "tap", [1], 0])"), "\"button\" takes click|press|release"},
        {file_with(R"([0, "button", "click", [1, -2], 0])"), "\"button\" takes"},
        {file_with(R"([0, "button", "click", [], 0])"), "\"button\" takes"},
        {file_with("[3, \"back\"]\n[2, \"back\"]"), "line 3: frames out of order"},
        {file_with(R"([6, "back"])"), "events after the last frame"},
        {file_with(R"({"tail": 1})"), "not the end line"},
        {file_with("") + "[0, \"back\"]\n", "more after the end line"},
        {head + "\n" + R"({"end": {"frames": 5, "hash": "xyz"}})", "16 hex digits"},
        {head + "\n" + R"({"end": {"frames": -5, "hash": "00000000000000ff"}})", "\"frames\""},
        {head + "\n" + std::string(100000, '[') + std::string(100000, ']'), "line 2: "},
    };
    for (const Case& c : cases) {
        // Shortened because the nested case alone is over 200000 characters long.
        SCOPED_TRACE(c.text.substr(0, 200));
        std::string error;
        auto r = InputReplay::parse(c.text, "f.rec", error);
        EXPECT_FALSE(r);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        // With position 0, rfind looks only at the start, so this asks for the file name as a
        // prefix.
        EXPECT_EQ(error.rfind("f.rec: ", 0), 0u) << error;
    }
    // The same lines, well formed, are a recording (with blank lines and CRLF line ends).
    std::string error;
    // An event at frame 5 of a 5-frame recording is accepted: the frame may equal the count but
    // not exceed it.
    auto ok = InputReplay::parse(file_with("[0, \"back\"]\r\n\r\n[5, \"back\"]"), "f.rec", error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ok->events().size(), 2u);
    // The 16 digits are read as hexadecimal, so "00000000000000ff" is 255.
    EXPECT_EQ(ok->end_hash(), 0xffu);
}

// A recording is bounded by how long its run can go: an end line claiming more frames than that
// is refused, naming the file and the end line; one at the bound plays.
TEST_F(InputRecordingTest, AnEndLinePastTheRunsBoundIsRefusedNamingItsLine) {
    const std::string text =
        R"({"zulan_replay": 1, "content": "0123456789abcdef", "scene": "menu", "seed": 3, "screen": [1280, 720]})"
        "\n[0, \"back\"]\n"
        R"({"end": {"frames": 2147483647, "hash": "00000000000000ff"}})"
        "\n";
    std::string error;
    // Parsing accepts the huge count, because the bound is not a property of the file: the caller
    // passes it to frames_within afterwards.
    auto r = InputReplay::parse(text, "long.rec", error);
    ASSERT_TRUE(r) << error;
    EXPECT_FALSE(r->frames_within(72240, error));
    EXPECT_NE(error.find("long.rec: line 3: the end line claims 2147483647 frames"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("(72240)"), std::string::npos) << error;
    // Emptied so that the last check can show that a count within the bound leaves no message.
    error.clear();
    // The bound itself is allowed: 2147483647 frames against a limit of 2147483647.
    EXPECT_TRUE(r->frames_within(2147483647, error));
    EXPECT_EQ(error, "");
}

// A button the recording pressed that is not in the world: the replay stops, out of step.
TEST_F(InputRecordingTest, AButtonThatIsNotThereStopsTheReplayOutOfStep) {
    // The button event sits at frame 2 of 4, so the replay must fail in the middle and not at its
    // first or last frame.
    const std::string text =
        R"({"zulan_replay": 1, "content": "x", "scene": "menu", "seed": 3, "screen": [1280, 720]})"
        "\n"
        R"([2, "button", "click", [0, 999], 0])"
        "\n"
        R"({"end": {"frames": 4, "hash": "0000000000000000"}})";
    std::string error;
    auto replay = InputReplay::parse(text, "f.rec", error);
    ASSERT_TRUE(replay) << error;
    testkit::Harness h(ZULAN_CONTENT_DIR, 3);
    ASSERT_TRUE(h.load("menu"));
    float dt = 0;
    // No world frame runs between these calls: the replay counts frames by the calls to
    // feed_frame. The first two are frames 0 and 1, which have no events, and the third is frame
    // 2, where the button is looked for and not found.
    EXPECT_TRUE(replay->feed_frame(h.world(), dt, error));
    EXPECT_TRUE(replay->feed_frame(h.world(), dt, error));
    EXPECT_FALSE(replay->feed_frame(h.world(), dt, error));
    EXPECT_NE(error.find("out of step at frame 2"), std::string::npos) << error;
}

}  // namespace
