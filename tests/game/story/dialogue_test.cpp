// Dialogue scenes, the dialogue that runs into a cinematic, the cinematic's end and the final
// scene, on small in-memory scenes of a twelve-scene build list.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/store/progress_store.hpp"
#include "engine/ui/widgets.hpp"
#include "game/story/cutscean9.hpp"
#include "game/story/dialogs_manager.hpp"
#include "tests/game/story/story_fixture.hpp"

using namespace zl;
using zulan::test::json;
using zulan::test::loading_panel;
using zulan::test::ui_object;

namespace {

// An object with a name, a state and a place but no components, enough for things the scripts only
// move, frame or switch on and off.
json placed(const std::string& name, float x, float y, float z = 0, bool active = true) {
    return {{"name", name}, {"active", active}, {"position", {x, y, z}}};
}

// Two speakers, right at (4, 1) and left at (-4, -1), the camera at (0, 0.5, -10), the bubble
// showing the first of three lines.
json dialogue_scene(const std::string& kind) {
    // The starting state has to agree with itself: index 0 matches the line_0 sprite already in
    // the bubble, and isRight true matches "right" standing first in target. The strings in img,
    // target and cam are object names, so they must match the objects built below.
    json manager = {{"type", kind},
                    {"dialogs", {"line_0", "line_1", "line_2"}},
                    {"img", "bubble"},
                    {"index", 0},
                    {"target", {"right", "left"}},
                    {"isRight", true},
                    {"cam", "cam"}};
    json objects = {placed("cam", 0, 0.5f, -10),
                    placed("right", 4, 1),
                    placed("left", -4, -1),
                    ui_object("bubble", true, {{{"type", "Image"}, {"sprite", "line_0"}}}),
                    loading_panel(),
                    placed("cinematic", 0, 0, 0, false),
                    ui_object("btn_next")};
    // The two kinds differ only in how they end. dialogs_manager leaves through the loading panel
    // to the next scene, while the other kind shows the cinematic object and puts btn_next away,
    // so each gets just the references its ending uses.
    if (kind == "dialogs_manager") {
        manager["Panel_loading"] = "Panel_loading";
    } else {
        manager["cinmatic"] = "cinematic";
        manager["btn_next"] = "btn_next";
    }
    objects.push_back(ui_object("dialogue", true, {manager}));
    return {{"format", 1}, {"objects", objects}};
}

struct Dialogue : zulan::test::StoryScenes {
    static constexpr int kAt = 7;
    // Looks the script up by the type both kinds share, so the same helper serves dialogs_manager
    // and cutscean9 scenes.
    zulan::dialogue_scene* dlg() { return h.find("dialogue")->get<zulan::dialogue_scene>(); }
    void open_dialogue(const std::string& kind, int at = kAt) {
        open(at, {{at, dialogue_scene(kind)}});
    }
    // Folds visibility and sprite into one string, so a single comparison fails both when the
    // bubble is away and when it shows the wrong line.
    std::string bubble() {
        return shown("bubble") ? h.find("bubble")->get<Image>()->sprite : std::string("hidden");
    }
    Vec2 cam() { return h.find("cam")->position(); }
    // Turns seconds into frames at 60 a second. Rounding matters because a product such as 0.55f *
    // 60 may fall just beside 33, and plain truncation could then lose a frame.
    void wait(float sec) { h.step(int(std::lround(sec * 60))); }
};

// The scene's place is its build index less two: index 7 gives 5 and index 4 gives 2. A saved 3
// rises to 5 at index 7, while a saved 9 stays 9.
TEST_F(Dialogue, OpeningRaisesTheSavedLevelToTheScenesPlaceButNeverLowersIt) {
    struct Case {
        int at;
        int saved;  // -1: none saved
        int expect;
    } cases[] = {{7, 3, 5}, {7, 9, 9}, {7, 5, 5}, {7, -1, 5}, {4, 1, 2}};
    for (const Case& c : cases) {
        // A fresh world for each case, so a level stored by one row can't decide the next.
        zulan::test::StoryWorld s;
        if (c.saved >= 0) s.h.store().set_int("level", c.saved);
        s.open(c.at, {{c.at, dialogue_scene("dialogs_manager")}});
        EXPECT_EQ(s.h.store().get_int("level"), c.expect) << "at " << c.at << " saved " << c.saved;
    }
}

TEST_F(Dialogue, EachPressHidesTheBubbleAndShowsTheNextLineASecondLaterThenTheNextSceneLoads) {
    open_dialogue("dialogs_manager");
    EXPECT_EQ(bubble(), "line_0") << "the first line is what the scene shows";
    dlg()->next_dialogs();
    EXPECT_FALSE(dlg()->isRight);
    // The side has flipped at the press itself, but the line waits. Half a second is 30 frames and
    // the next wait adds 33, which puts the second check at frame 63, just past the 60 frames of
    // the one-second delay.
    wait(0.5f);
    EXPECT_EQ(bubble(), "hidden");
    wait(0.55f);
    EXPECT_EQ(bubble(), "line_1");
    dlg()->next_dialogs();
    wait(1.05f);
    EXPECT_EQ(bubble(), "line_2");
    EXPECT_TRUE(dlg()->isRight);
    // The third press finds no line left after line_2, so its delay ends in the scene change. At
    // 0.9 seconds the old scene must still be there.
    dlg()->next_dialogs();
    wait(0.9f);
    EXPECT_EQ(scene(), kAt);
    EXPECT_TRUE(loading_panel_seen_before_switch(3));
    EXPECT_EQ(scene(), kAt + 1);
}

TEST_F(Dialogue, TwoQuickPressesFlipTheSpeakerTwiceAndAdvanceTwoLines) {
    open_dialogue("dialogs_manager");
    dlg()->next_dialogs();
    wait(0.3f);
    dlg()->next_dialogs();
    EXPECT_TRUE(dlg()->isRight);
    // Each press runs its own one-second delay. The presses fall at 0 and 0.3 seconds, so at 1.05
    // only the first is due and index is 1; at 1.35 the second is due too and index is 2.
    wait(0.75f);
    EXPECT_EQ(dlg()->index, 1);
    EXPECT_EQ(bubble(), "line_1");
    wait(0.3f);
    EXPECT_EQ(dlg()->index, 2);
    EXPECT_EQ(bubble(), "line_2");
    EXPECT_EQ(scene(), kAt);
}

TEST_F(Dialogue, TheCameraPansToTheFramedSpeakerByThreeTimesTheFrameTime) {
    struct Case {
        const char* kind;
        bool follows_y;
    } cases[] = {{"dialogs_manager", false}, {"cutscean9", true}};
    for (const Case& c : cases) {
        zulan::test::StoryWorld s;
        s.open(kAt, {{kAt, dialogue_scene(c.kind)}});
        // The first frame already panned towards the right speaker at (4, 1).
        GameObject* camera = s.h.find("cam");
        Vec2 p0 = camera->position();
        // A frame of 1/60 second gives a fraction of 3/60 = 0.05, so x goes from 0 to 0.2. Where y
        // is followed it goes from 0.5 to 0.525; otherwise it keeps 0.5.
        EXPECT_NEAR(p0.x, 4 * 0.05f, 1e-4f) << c.kind;
        EXPECT_NEAR(p0.y, c.follows_y ? 0.5f + 0.5f * 0.05f : 0.5f, 1e-4f) << c.kind;
        // The scene placed the camera at z -10, so the pan also sets its depth to 0.
        EXPECT_EQ(camera->z(), 0) << c.kind;
        s.h.find("dialogue")->get<zulan::dialogue_scene>()->next_dialogs();
        // From x 0.2 the step covers 0.3 of the 4.2 units to -4 and ends at -1.06.
        s.h.step(1, 0.1f);  // fraction 0.3 of the way to the left speaker at (-4, -1)
        Vec2 p1 = camera->position();
        EXPECT_NEAR(p1.x, p0.x + (-4 - p0.x) * 0.3f, 1e-4f) << c.kind;
        EXPECT_NEAR(p1.y, c.follows_y ? p0.y + (-1 - p0.y) * 0.3f : 0.5f, 1e-4f) << c.kind;
        // Three times a third of a second is a fraction of 1, the largest the pan may use; a
        // larger one would overshoot the speaker.
        s.h.step(1, 1.0f / 3);  // a long frame lands on the speaker, never past it
        EXPECT_NEAR(camera->position().x, -4, 1e-4f) << c.kind;
    }
}

TEST_F(Dialogue, AfterTheLastLineTheCinematicShowsTheButtonGoesAndTheSceneStays) {
    // At index 7 the other kind of dialogue would raise this 1 to 5, so the value left at the end
    // tells the two apart.
    h.store().set_int("level", 1);
    open_dialogue("cutscean9");
    for (int i = 0; i < 2; ++i) {
        dlg()->next_dialogs();
        wait(1.05f);
    }
    EXPECT_EQ(bubble(), "line_2");
    EXPECT_FALSE(shown("cinematic"));
    dlg()->next_dialogs();
    wait(1.05f);
    EXPECT_EQ(bubble(), "hidden");
    EXPECT_FALSE(shown("btn_next"));
    EXPECT_TRUE(shown("cinematic"));
    // Long enough for a pending scene change to show itself if the last press had started one as
    // well.
    wait(3);
    EXPECT_EQ(scene(), kAt);
    EXPECT_EQ(h.store().get_int("level"), 1)
        << "a dialogue into a cinematic leaves the level alone";
}

TEST_F(Dialogue, ABubbleOrSpeakerMissingFromTheSceneDoesNotStopTheLines) {
    json s = dialogue_scene("dialogs_manager");
    s["objects"][0]["components"] = json::array();
    for (auto& o : s["objects"])
        if (o["name"] == "dialogue") {
            // Removes the reference, not the bubble object, so the script runs with no image to
            // hide or change, and the empty target list leaves it no speaker to frame.
            o["components"][0].erase("img");
            o["components"][0]["target"] = json::array();
        }
    open(kAt, {{kAt, s}});
    for (int i = 0; i < 3; ++i) {
        dlg()->next_dialogs();
        wait(1.05f);
    }
    EXPECT_EQ(run_until_scene_changes(3), kAt + 1);
}

TEST_F(Dialogue, TheSpeakerWhoseLineIsUpTalksAndTheOtherStandsIdle) {
    json s = dialogue_scene("dialogs_manager");
    for (auto& o : s["objects"])
        if (o["name"] == "right" || o["name"] == "left") {
            // Each speaker gets sprites named after itself, so the checks can tell whose pose is
            // shown as well as which pose it is.
            std::string n = o["name"];
            o["components"] = {
                {{"type", "SpriteRenderer"}, {"sprite", n + "_idle"}},
                {{"type", "speaker_pose"}, {"idle", n + "_idle"}, {"talk", n + "_talk"}}};
        }
    open(kAt, {{kAt, s}});
    auto pose = [&](const char* n) { return h.find(n)->get<SpriteRenderer>()->sprite; };
    EXPECT_EQ(pose("right"), "right_talk");
    EXPECT_EQ(pose("left"), "left_idle");
    // The press turns the side to the left speaker at once while the bubble stays away for a
    // second. Both must therefore be idle in between, and the left one talks only when line_1
    // appears.
    dlg()->next_dialogs();
    h.step();
    EXPECT_EQ(pose("right"), "right_idle") << "nobody talks while the bubble is away";
    EXPECT_EQ(pose("left"), "left_idle");
    wait(1.05f);
    EXPECT_EQ(pose("right"), "right_idle");
    EXPECT_EQ(pose("left"), "left_talk");
}

// --- the end of a cinematic and the final scene ---

json next_scene_on(const std::string& carrier_state) {
    // Only the word "shown" makes the carrier active; with another word it starts hidden, and its
    // script has nothing to do until a test activates it.
    json carrier = {{"name", "carrier"},
                    {"active", carrier_state == "shown"},
                    {"components", {{{"type", "nextscean_cinamtic"}}}}};
    return {{"format", 1}, {"objects", {carrier}}};
}

TEST_F(Dialogue, ACinematicEndsTheMomentItsNextSceneObjectIsShown) {
    open(9, {{9, next_scene_on("hidden")}});
    wait(2);
    EXPECT_EQ(scene(), 9);
    h.find("carrier")->set_active(true);
    h.step();
    EXPECT_EQ(scene(), 10) << "at once, in the frame it was shown";
}

TEST_F(Dialogue, TheFinalSceneReturnsToTheMenuAfterThreeSecondsThroughTheLoadingPanel) {
    json end = {
        {"format", 1},
        {"objects",
         {loading_panel(),
          ui_object("end", true, {{{"type", "end_level"}, {"Panel_loading", "Panel_loading"}}})}}};
    // Index 11 is the last of the twelve scenes, so there is no following one to load and the
    // script has to go back to index 0.
    open(11, {{11, end}});
    wait(2.9f);
    EXPECT_EQ(scene(), 11);
    EXPECT_FALSE(shown("Panel_loading"));
    EXPECT_TRUE(loading_panel_seen_before_switch(2));
    EXPECT_EQ(scene(), 0);
    EXPECT_EQ(h.world().scenes().active_name(), "menu");
}

}  // namespace
