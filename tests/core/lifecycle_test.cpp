/*
 * Runs small scenes through the test harness and checks when behaviours are called, when objects
 * appear and vanish, and how they are found and parented. Most tests describe a scene in JSON,
 * load it, step some frames and then read either the shared journal of callbacks or the counters
 * on a Probe. A plain step is a sixtieth of a second, so frame counts stand for game time: 30
 * steps are half a second. The journal outlives a single test and has to be emptied before each
 * one.
 */
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/testing/harness.hpp"
#include "tests/support/probe.hpp"

using namespace zl;
using zl::test_support::journal;
using zl::test_support::Probe;

namespace {

// Keys in `extra` are copied over the base object, so they can add children or an active flag, and
// would also replace "name" or "components" if given.
json object_with_probe(const std::string& name, json extra = json::object()) {
    json o = {{"name", name}, {"components", json::array({{{"type", "test_probe"}}})}};
    for (auto it = extra.begin(); it != extra.end(); ++it) o[it.key()] = it.value();
    return o;
}

class Lifecycle : public ::testing::Test {
  protected:
    void SetUp() override {
        test_support::register_probe_types();
        journal().clear();
    }
    // A new harness for each test, since gtest builds a new fixture every time. It is constructed
    // before SetUp runs, so the probe types are registered after it exists but before a scene is
    // loaded.
    testkit::Harness h{{}};
};

TEST_F(Lifecycle, CreationHooksOfTheWholeSceneRunBeforeAnyStartAndStartBeforeTheFirstFrame) {
    json child = object_with_probe("c");
    json a = object_with_probe("a", {{"children", json::array({child})}});
    h.content().add_scene("s", {{"format", 1}, {"objects", {a, object_with_probe("b")}}});
    ASSERT_TRUE(h.load("s"));
    // Loading alone fires these. Each object gets awake and enable together, parents come before
    // their children, and "c" is finished before the sibling "b" begins.
    EXPECT_EQ(journal(), (std::vector<std::string>{"awake a", "enable a", "awake c", "enable c",
                                                   "awake b", "enable b"}));
    journal().clear();
    h.step();
    // All starts come before the first update, within the same step.
    EXPECT_EQ(journal(), (std::vector<std::string>{"start a", "start c", "start b", "update a",
                                                   "update c", "update b"}));
}

TEST_F(Lifecycle, InactiveObjectWakesWhenFirstShownAndDisabledBehaviourGetsNoSteps) {
    json hidden = object_with_probe("hidden", {{"active", false}});
    json off = {{"name", "off"},
                {"components", json::array({{{"type", "test_probe"}, {"enabled", false}}})}};
    h.content().add_scene("s", {{"format", 1}, {"objects", {hidden, off}}});
    // "hidden" writes nothing to the journal at load, not even awake.
    ASSERT_TRUE(h.load("s"));
    // A disabled behaviour still wakes with its object; it just is not enabled or stepped.
    EXPECT_EQ(journal(), (std::vector<std::string>{"awake off"}));
    h.step(5);
    auto* p = h.find("off")->get<Probe>();
    EXPECT_EQ(p->updates, 0);
    EXPECT_EQ(p->fixed_updates, 0);
    EXPECT_EQ(p->late_updates, 0);
    EXPECT_FALSE(p->started());

    journal().clear();
    h.find("hidden")->set_active(true);
    EXPECT_EQ(journal(), (std::vector<std::string>{"awake hidden", "enable hidden"}));
    // Enabling alone doesn't start it; the next step runs the start and the first update together.
    p->set_enabled(true);
    h.step();
    EXPECT_EQ(p->updates, 1);
    EXPECT_TRUE(p->started());
}

TEST_F(Lifecycle, FixedStepsFollowGameTimeAndTimeScaleZeroStopsThem) {
    h.content().add_scene("s", {{"format", 1}, {"objects", {object_with_probe("a")}}});
    ASSERT_TRUE(h.load("s"));
    auto* p = h.find("a")->get<Probe>();
    h.step(60);  // one second at 50 physics steps per second
    EXPECT_EQ(p->fixed_updates, 50);
    EXPECT_EQ(p->updates, 60);
    h.world().time().time_scale = 0;
    h.step(30);
    EXPECT_EQ(p->fixed_updates, 50);
    EXPECT_EQ(p->updates, 90);  // frames go on while paused
    // 30 frames at double speed make one second of game time, hence 50 more fixed steps, from 50
    // to 100.
    h.world().time().time_scale = 2;
    h.step(30);
    EXPECT_EQ(p->fixed_updates, 100);
}

TEST_F(Lifecycle, AStalledFrameRunsAtMostTheStepCap) {
    h.content().add_scene("s", {{"format", 1}, {"objects", {object_with_probe("a")}}});
    ASSERT_TRUE(h.load("s"));
    auto* p = h.find("a")->get<Probe>();
    // At 50 steps per second five seconds would ask for 250 fixed steps; the cap decides the count
    // instead, and game time moves on by no more than max_delta.
    h.step(1, 5.0f);  // a five-second hitch
    EXPECT_EQ(p->fixed_updates, h.world().time().max_steps_per_frame);
    EXPECT_LE(h.world().time().time, h.world().time().max_delta + 1e-6);
}

TEST_F(Lifecycle, DestroyHappensAtTheFlushPointAndDelayedDestroyAfterItsTime) {
    h.content().add_scene(
        "s", {{"format", 1}, {"objects", {object_with_probe("a"), object_with_probe("b")}}});
    ASSERT_TRUE(h.load("s"));
    h.step();
    GameObject* a = h.find("a");
    // The refs can be asked whether their object is alive after it is gone; the raw pointer `a`
    // must not be used past the step that destroys it.
    Ref<GameObject> a_ref = a->ref();
    Ref<GameObject> b_ref = h.find("b")->ref();
    h.world().destroy(*a);
    EXPECT_TRUE(a_ref.alive());  // still there until the frame's end
    h.step();
    EXPECT_FALSE(a_ref.alive());
    h.world().destroy(*b_ref, 0.5f);
    // Half a second is 30 frames. Checking after 29 and after 31 keeps the test clear of rounding
    // on the frame in between.
    h.step(29);
    EXPECT_TRUE(b_ref.alive());
    h.step(2);
    EXPECT_FALSE(b_ref.alive());
    // A delayed destroy runs the destroy hook as well.
    EXPECT_NE(std::find(journal().begin(), journal().end(), "destroy b"), journal().end());
}

TEST_F(Lifecycle, TemplateSpawnedAsChildKeepsItsLocalLayoutAndReparentingKeepsWorldPosition) {
    h.content().add_template(
        "marker", {{"name", "marker"},
                   {"position", {2, 1}},
                   {"children", json::array({{{"name", "tip"}, {"position", {0, 3}}}})}});
    h.content().add_scene(
        "s", {{"format", 1},
              {"objects",
               json::array({{{"name", "holder"}, {"position", {10, 5}}, {"rotation", 90}}})}});
    ASSERT_TRUE(h.load("s"));
    GameObject* holder = h.find("holder");
    TemplateRef tpl{"marker", h.content().find_template("marker")};
    GameObject* m = h.world().spawn(tpl, holder);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->parent(), holder);
    // The template's own position is read as local to the new parent.
    EXPECT_EQ(m->local_position(), Vec2(2, 1));
    // Rotated a quarter turn: local (2, 1) sits at (10 - 1, 5 + 2).
    EXPECT_NEAR(m->position().x, 9, 1e-4);
    EXPECT_NEAR(m->position().y, 7, 1e-4);

    GameObject* tip = m->find_child("tip");
    ASSERT_NE(tip, nullptr);
    // The tip is 3 up from the marker, which the holder's quarter turn makes 3 to the left: about
    // (6, 7) in the world. Detaching must keep that place and turn the inherited 90 degrees into
    // the tip's own rotation.
    Vec2 before = tip->position();
    tip->set_parent(nullptr, true);
    EXPECT_NEAR(tip->position().x, before.x, 1e-4);
    EXPECT_NEAR(tip->position().y, before.y, 1e-4);
    EXPECT_NEAR(tip->rotation(), 90, 1e-3);
    // The new parent is the holder, not the marker it came from, so the local position has to be
    // worked out afresh to keep the world position.
    tip->set_parent(holder, true);
    EXPECT_NEAR(tip->position().x, before.x, 1e-4);
    EXPECT_NEAR(tip->position().y, before.y, 1e-4);

    // Given a position and no parent, spawn uses that position in place of the template's (2, 1).
    GameObject* free = h.world().spawn(tpl, Vec2{-3, 4}, 0);
    EXPECT_EQ(free->parent(), nullptr);
    EXPECT_EQ(free->position(), Vec2(-3, 4));
}

TEST_F(Lifecycle, FindByTagFindsInactiveObjectsButFindByNameOnlyActiveOnes) {
    h.content().settings().tags = {"Untagged", "Player", "Respawn"};
    // The rider itself isn't switched off; it counts as inactive because its parent is.
    json p = {{"name", "panel"},
              {"active", false},
              {"children", json::array({{{"name", "rider"}, {"tag", "Player"}}})}};
    h.content().add_scene("s", {{"format", 1}, {"objects", {p}}});
    ASSERT_TRUE(h.load("s"));
    // The failed lookup is expected, so the log is silenced just around it.
    log::set_quiet(true);
    EXPECT_EQ(h.world().find("rider"), nullptr);
    log::set_quiet(false);
    ASSERT_NE(h.world().find_with_tag("Player"), nullptr);
    EXPECT_EQ(h.world().find_with_tag("Player")->name, "rider");
    EXPECT_EQ(h.world().find_with_tag("Player", false), nullptr);
    EXPECT_EQ(h.world().find_including_inactive("rider")->tag, "Player");
}

TEST_F(Lifecycle, ChildrenMoveToTheFrontAndTheEnd) {
    GameObject& root = h.world().create("root");
    for (const char* n : {"a", "b", "c"}) h.world().create(n, &root);
    // The order goes from a, b, c to c, a, b, and the next move restores it.
    root.child(2)->set_as_first_sibling();
    EXPECT_EQ(root.child(0)->name, "c");
    root.child(0)->set_as_last_sibling();
    EXPECT_EQ(root.child(2)->name, "c");
    std::vector<std::string> order;
    // The walk visits the root itself before its children.
    root.walk([&](GameObject& o) {
        order.push_back(o.name);
        return true;
    });
    EXPECT_EQ(order, (std::vector<std::string>{"root", "a", "b", "c"}));
}

TEST_F(Lifecycle, HandlersAreCalledByNameWithTheirArgumentAndDelayedCallsWaitGameTime) {
    h.content().add_scene("s", {{"format", 1}, {"objects", {object_with_probe("a")}}});
    ASSERT_TRUE(h.load("s"));
    auto* p = h.find("a")->get<Probe>();
    // The result tells whether a handler of that name was found, as the unknown name below shows.
    EXPECT_TRUE(Registry::call(*p, "add", 5));
    EXPECT_TRUE(Registry::call(*p, "set_label", std::string("سلام")));
    EXPECT_EQ(p->value, 5);
    EXPECT_EQ(p->label, "سلام");
    log::set_quiet(true);
    EXPECT_FALSE(Registry::call(*p, "no_such_handler"));
    log::set_quiet(false);

    p->invoke("bump", 0.5f);
    h.step(29);
    EXPECT_EQ(p->value, 5);
    h.step(2);
    EXPECT_EQ(p->value, 6);
    p->set_enabled(false);  // delayed calls reach disabled behaviours too
    p->invoke_repeating("bump", 0.1f, 0.1f);
    h.step(60);
    // One second at a tenth each gives ten calls on top of 6. The margin of 1 allows for a call
    // that falls on the last frame's edge.
    EXPECT_NEAR(p->value, 6 + 10, 1);
    p->cancel_invoke("bump");
    // The count is read after cancelling because the exact number of calls may vary by one.
    int v = p->value;
    h.step(30);
    EXPECT_EQ(p->value, v);
}

}  // namespace

namespace {

TEST_F(Lifecycle, DestroyAfterRemovesItsObjectAfterItsTime) {
    h.content().add_scene(
        "s", {{"format", 1},
              {"objects", json::array({{{"name", "spark"},
                                        {"components", json::array({{{"type", "DestroyAfter"},
                                                                     {"seconds", 0.5}}})}}})}});
    ASSERT_TRUE(h.load("s"));
    auto spark = h.find("spark")->ref();
    // 30 frames reach the half second exactly and the object is still there; two more frames must
    // remove it.
    h.step(30);
    EXPECT_TRUE(spark.alive());
    h.step(2);
    EXPECT_FALSE(spark.alive());
}

}  // namespace
