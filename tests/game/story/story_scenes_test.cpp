// The story's own scenes, played through their buttons as a reader would: every dialogue reads
// to its end into the next scene of the chain, the cinematics stage a moving sequence and move
// on, and the final scene goes back to the menu.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/game_object.hpp"
#include "engine/render/sprite_library.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/progress_store.hpp"
#include "engine/testing/harness.hpp"
#include "engine/ui/widgets.hpp"
#include "game/game_types.hpp"
#include "game/story/dialogue_scene.hpp"
#include "game/story/speech_bubbles.hpp"

using namespace zl;

namespace {

struct RealScene : ::testing::Test {
    zl::testkit::Harness h;
    void SetUp() override { zulan::register_game_types(zl::Registry::global()); }
    int scene() { return h.world().scenes().active_index(); }
    // Where a load of the next build index lands: that scene, or the menu while it is unmade.
    int next_of(int at) {
        const SceneInfo* s = h.content().scene_by_index(at + 1);
        return s && s->exists ? at + 1 : 0;
    }
    void wait(float sec) { h.step(int(sec * 60)); }
    bool until_scene(int index, float sec) {
        return h.step_until([&] { return scene() == index; }, int(sec * 60));
    }
};

struct Dialogues : RealScene, ::testing::WithParamInterface<const char*> {};

TEST_P(Dialogues, ReadsEveryLineInItsOwnBubbleIntoTheNextScene) {
    ASSERT_TRUE(h.load(GetParam()));
    int at = scene();
    h.step();
    auto* dlg = h.world().find_first<zulan::dialogue_scene>(true);
    auto* bubbles = h.world().find_first<zulan::speech_bubbles>(true);
    ASSERT_TRUE(dlg && bubbles);
    ASSERT_EQ(dlg->dialogs.size(), bubbles->lines.size());
    ASSERT_EQ(dlg->target.size(), 2u);
    EXPECT_EQ(h.store().get_int("level"), at - 2);
    // Lines alternate between the two speakers, the first one framed at the start.
    for (size_t i = 0; i + 1 < bubbles->lines.size(); ++i)
        EXPECT_NE(bubbles->lines[i].speaker, bubbles->lines[i + 1].speaker) << "line " << i;
    // The last press ends the scene (and the dialogue with it).
    const std::vector<std::string> lines = dlg->dialogs;
    for (size_t i = 0; i < lines.size(); ++i) {
        const SpriteInfo* pic = SpriteLibrary::global().find(lines[i]);
        ASSERT_NE(pic, nullptr) << lines[i];
        EXPECT_GT(pic->rect.w, 0);
        // The bubble shows this line, and the camera frames its speaker.
        ASSERT_EQ(scene(), at) << "line " << i;
        ASSERT_TRUE(dlg->bubble_shown()) << "line " << i;
        EXPECT_EQ(dlg->img->sprite, lines[i]);
        ASSERT_TRUE(h.click_button("Canvas/btn_next"));
        wait(i + 1 < lines.size() ? 1.1f : 0.9f);
    }
    EXPECT_EQ(scene(), at);
    EXPECT_TRUE(until_scene(next_of(at), 3)) << GetParam() << " stays at " << scene();
}

INSTANTIATE_TEST_SUITE_P(Story, Dialogues,
                         ::testing::Values("dialogue_1", "dialogue_2", "dialogue_3", "dialogue_4",
                                           "dialogue_5", "dialogue_6", "dialogue_7"));

// World positions of everything drawn, by object path.
std::map<std::string, Vec2> drawn_positions(World& w) {
    std::map<std::string, Vec2> at;
    for (SpriteRenderer* s : w.find_all<SpriteRenderer>(true))
        at[s->object().path()] = s->object().position();
    return at;
}

struct Cinematics : RealScene, ::testing::WithParamInterface<const char*> {};

TEST_P(Cinematics, StagesAMovingSequenceAndMovesOnToTheNextScene) {
    ASSERT_TRUE(h.load(GetParam()));
    int at = scene();
    h.step();
    // A dialogue before the sequence is read first.
    if (auto* dlg = h.world().find_first<zulan::dialogue_scene>(true)) {
        for (size_t i = 0, n = dlg->dialogs.size(); i < n; ++i) {
            ASSERT_TRUE(h.click_button("Canvas/btn_next"));
            wait(1.1f);
        }
        EXPECT_FALSE(h.find("btn_next")->active_in_hierarchy());
        EXPECT_EQ(h.store().get_int("level"), 0) << "a cinematic leaves the map alone";
    }
    auto before = drawn_positions(h.world());
    wait(3);
    ASSERT_EQ(scene(), at) << "the sequence is still playing";
    int moved = 0;
    for (auto& [path, p] : drawn_positions(h.world())) {
        auto it = before.find(path);
        if (it != before.end() && distance(it->second, p) > 1) ++moved;
    }
    EXPECT_GE(moved, 2) << "a cinematic stages something, not a still";
    EXPECT_TRUE(until_scene(next_of(at), 15)) << GetParam() << " stays at " << scene();
}

INSTANTIATE_TEST_SUITE_P(Story, Cinematics,
                         ::testing::Values("cinematic_1", "cinematic_2", "cinematic_3"));

TEST_F(RealScene, TheEndGoesBackToTheMenu) {
    ASSERT_TRUE(h.load("the_end"));
    wait(2.5f);
    EXPECT_EQ(h.world().scenes().active_name(), "the_end");
    EXPECT_TRUE(h.step_until([&] { return h.world().scenes().active_name() == "menu"; }, 120));
}

}  // namespace
