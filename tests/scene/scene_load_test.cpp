/*
 * Turns small scenes written as JSON into live objects and checks the result: values and
 * references set, templates instanced with overrides, faults reported with their path, and scene
 * changes landing in the right frame. Most tests put scenes in the harness's content and load them
 * by name or index; those about error messages go to SceneBuilder directly and read its error
 * list. Each test has its own harness, but the log counters sit outside it and have to be reset
 * before errors are counted. The asynchronous tests step frame by frame, because the old scene
 * must outlive the load.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/log.hpp"
#include "engine/scene/scene_builder.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"
#include "tests/support/probe.hpp"

using namespace zl;
using zl::test_support::Counter;
using zl::test_support::Probe;

namespace {

struct SceneLoad : ::testing::Test {
    testkit::Harness h{{}};
    void SetUp() override { test_support::register_probe_types(); }

    // Builds straight into the harness's world without the scene manager and returns what the
    // builder complained about. The path is only a label for the messages; no such file has to
    // exist.
    std::vector<std::string> build(const json& scene) {
        std::vector<std::string> errors;
        SceneBuilder b(h.world(), &errors);
        b.build_scene(scene, "content/scenes/t.json");
        return errors;
    }
};

json scene_of(json objects) {
    return {{"format", 1}, {"objects", std::move(objects)}};
}

TEST_F(SceneLoad, ValuesAndReferencesAreSetFromData) {
    // The Counter's "probe" names an object, yet the field wants a component, so it resolves to
    // the Probe on GameManager, the very object that holds both. The label is non-ASCII text,
    // which has to come through unchanged.
    json scene = scene_of(json::array(
        {{{"name", "hud"}, {"children", json::array({{{"name", "txt_coin"}}})}},
         {{"name", "GameManager"},
          {"components", json::array({{{"type", "test_probe"},
                                       {"value", 7},
                                       {"speed", 2.5},
                                       {"label", "زولان"},
                                       {"target", "hud/txt_coin"},
                                       {"targets", {"hud", "hud/txt_coin"}}},
                                      {{"type", "test_counter"}, {"probe", "GameManager"}}})}}}));
    h.content().add_scene("s", scene);
    ASSERT_TRUE(h.load("s"));
    auto* gm = h.find("GameManager");
    auto* p = gm->get<Probe>();
    EXPECT_EQ(p->value, 7);
    EXPECT_FLOAT_EQ(p->speed, 2.5f);
    EXPECT_EQ(p->label, "زولان");
    ASSERT_TRUE(p->target);
    EXPECT_EQ(p->target->name, "txt_coin");
    ASSERT_EQ(p->targets.size(), 2u);
    EXPECT_EQ(p->targets[0]->name, "hud");
    EXPECT_EQ(gm->get<Counter>()->probe.get(), p);
    // Fields read back through the same reflection.
    EXPECT_EQ(p->type()->field("target")->write(*p), json("hud/txt_coin"));
}

TEST_F(SceneLoad, BadDataIsReportedWithFileAndPath) {
    struct Case {
        const char* what;
        json component;
        std::string expected;
    };
    // Every case is the first component of the first object, hence the common path
    // /objects/0/components/0. In the fourth case "a" names the object itself, which exists but
    // carries only test_counter, so the message differs from that of a missing object.
    std::vector<Case> cases = {
        {"unknown field",
         {{"type", "test_probe"}, {"sped", 1}},
         "content/scenes/t.json: /objects/0/components/0/sped: unknown field \"sped\""},
        {"wrong type",
         {{"type", "test_probe"}, {"value", "many"}},
         "content/scenes/t.json: /objects/0/components/0/value: expected integer"},
        {"broken reference",
         {{"type", "test_probe"}, {"target", "hud/nothing"}},
         "content/scenes/t.json: /objects/0/components/0/target: no object \"hud/nothing\""},
        {"reference to an object lacking the component",
         {{"type", "test_counter"}, {"probe", "a"}},
         "/objects/0/components/0/probe: \"a\": object has no component test_probe"},
        {"unknown type",
         {{"type", "no_such_behaviour"}},
         "/objects/0/components/0/type: unknown component type \"no_such_behaviour\""},
    };
    for (auto& c : cases) {
        auto errors =
            build(scene_of(json::array({{{"name", "a"}, {"components", {c.component}}}})));
        ASSERT_EQ(errors.size(), 1u) << c.what;
        EXPECT_NE(errors[0].find(c.expected), std::string::npos) << c.what << ": " << errors[0];
    }
    // Two faults in one scene give two errors in document order, so the unknown key on the first
    // object does not stop the builder from reaching the second.
    auto errors = build(
        scene_of(json::array({{{"name", "a"}, {"positon", {1, 2}}}, {{"template", "nope"}}})));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("/objects/0/positon: unknown key"), std::string::npos);
    EXPECT_NE(errors[1].find("/objects/1/template: unknown template \"nope\""), std::string::npos);
}

TEST_F(SceneLoad, TemplatesAreInstancedWithOverridesAndResolveTheirOwnReferences) {
    // The target "body" is looked up inside the instance. Both cars have a child of that name, so
    // a scene-wide search would tie them to the same one.
    h.content().add_template(
        "car",
        {{"name", "car"},
         {"components", json::array({{{"type", "test_probe"}, {"value", 1}, {"target", "body"}}})},
         {"children", json::array({{{"name", "body"},
                                    {"components", json::array({{{"type", "test_counter"}}})}}})}},
        "content/templates/car.json");
    // Override keys are paths inside the instance: "." is its root and "body" the child. The
    // second car has no name or overrides, so it keeps the template's name and the value 1, which
    // also shows that the red car's 9 was not written back into the shared template.
    json scene = scene_of(json::array({{{"template", "car"},
                                        {"name", "car_red"},
                                        {"position", {4, 0}},
                                        {"overrides",
                                         {{".", {{"components", {{"test_probe", {{"value", 9}}}}}}},
                                          {"body", {{"active", false}}}}}},
                                       {{"template", "car"}}}));
    h.content().add_scene("s", scene);
    ASSERT_TRUE(h.load("s"));
    GameObject* red = h.find("car_red");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->get<Probe>()->value, 9);
    EXPECT_EQ(red->get<Probe>()->target.get(), red->find_child("body"));
    EXPECT_FALSE(red->find_child("body")->active_self());
    GameObject* plain = h.find("car");
    EXPECT_EQ(plain->get<Probe>()->value, 1);
    EXPECT_EQ(plain->get<Probe>()->target.get(), plain->find_child("body"));
}

TEST_F(SceneLoad, ATemplateThatContainsItselfIsAnErrorNotAHang) {
    h.content().add_template(
        "loop", {{"name", "loop"}, {"children", json::array({{{"template", "loop"}}})}});
    auto errors = build(scene_of(json::array({{{"template", "loop"}}})));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("contains itself"), std::string::npos);
}

TEST_F(SceneLoad, AMissingSceneLogsOneLineAndLoadsMenu) {
    h.content().add_scene("menu", scene_of(json::array({{{"name", "title"}}})));
    log::set_quiet(true);
    // The exact counts below need a fresh start, since earlier tests in the process may have
    // logged errors.
    log::reset_counts();
    // No scene has index 99; menu is the only one added, so both failed loads end there. Errors
    // are still counted while the log is quiet, and the second load brings the count to 2.
    h.load(99);
    log::set_quiet(false);
    EXPECT_EQ(log::count(log::Level::Error), 1);
    EXPECT_EQ(h.world().scenes().active_name(), "menu");
    log::set_quiet(true);
    h.load("no_such_scene");
    log::set_quiet(false);
    EXPECT_EQ(log::count(log::Level::Error), 2);
    EXPECT_NE(h.world().find("title"), nullptr);
}

TEST_F(SceneLoad, AsyncLoadReportsProgressUpToNineTenthsThenCompletes) {
    json many = json::array();
    for (int i = 0; i < 12; ++i) many.push_back({{"name", "obj" + std::to_string(i)}});
    h.content().add_scene("big", scene_of(many));
    h.content().add_scene("start", scene_of(json::array({{{"name", "loader"}}})));
    ASSERT_TRUE(h.load("start"));
    // A ref can be asked whether its object still lives, where a plain pointer would dangle once
    // the old scene goes.
    auto watched = h.find("loader")->ref();
    std::vector<float> seen;
    auto op = h.world().scenes().load_async("big");
    // Progress is sampled before each step, so the first sample is taken with no frame run and the
    // last one just before the step that finishes. The limit of 10 ends the loop if the load never
    // completes; the assertion after it then fails.
    for (int i = 0; i < 10 && !op->done(); ++i) {
        seen.push_back(op->progress());
        EXPECT_TRUE(watched.alive()) << "old scene gone before the load was done";
        h.step();
    }
    ASSERT_TRUE(op->done());
    EXPECT_FALSE(watched.alive());
    EXPECT_EQ(h.world().scenes().active_name(), "big");
    EXPECT_NE(h.world().find("obj11"), nullptr);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_FLOAT_EQ(seen.front(), 0.0f);
    EXPECT_FLOAT_EQ(seen.back(), 0.9f);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    for (float p : seen) EXPECT_LE(p, 0.9f);
}

// The window's hooks (decoding the art behind the loading panel) never change which frame the
// new scene arrives in, however long they take: a recording made headless replays the same
// frames in a window on a loaded machine.
TEST_F(SceneLoad, AnAsyncLoadTakesTheSameFramesWhateverItsHooksDoOrHowLongTheyTake) {
    json many = json::array();
    for (int i = 0; i < 7; ++i) many.push_back({{"name", "obj" + std::to_string(i)}});
    h.content().add_scene("big", scene_of(many));
    h.content().add_scene("start", scene_of(json::array({{{"name", "loader"}}})));
    struct Case {
        const char* name;
        bool hooks;
        int hook_ms;  // each hook sleeps this long
    } cases[] = {{"no hooks (headless)", false, 0},
                 {"hooks (a window)", true, 0},
                 {"slow hooks (a loaded machine)", true, 30}};
    std::vector<int> frames;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& scenes = h.world().scenes();
        int read = 0, built = 0;
        auto nap = [&] { std::this_thread::sleep_for(std::chrono::milliseconds(c.hook_ms)); };
        // The cases share one world, so hooks from the case before must go: they capture that
        // round's locals by reference, and the case without hooks must run with none.
        scenes.on_async_read = nullptr;
        scenes.on_async_built = nullptr;
        if (c.hooks) {
            scenes.on_async_read = [&](const json& data) {
                EXPECT_TRUE(data.contains("objects"));
                ++read;
                nap();
            };
            scenes.on_async_built = [&](const std::vector<std::shared_ptr<GameObject>>& roots) {
                EXPECT_EQ(roots.size(), 7u);
                EXPECT_NE(h.find("loader"), nullptr) << "the old scene went before the hook";
                ++built;
                nap();
            };
        }
        ASSERT_TRUE(h.load("start"));
        auto op = scenes.load_async("big");
        int n = 0;
        while (!op->done() && n < 20) {
            h.step();
            ++n;
        }
        ASSERT_TRUE(op->done());
        EXPECT_NE(h.find("obj6"), nullptr);
        EXPECT_EQ(read, c.hooks ? 1 : 0);
        EXPECT_EQ(built, c.hooks ? 1 : 0);
        frames.push_back(n);
    }
    // The last round's hooks still refer to locals that ended with the loop body.
    h.world().scenes().on_async_read = nullptr;
    h.world().scenes().on_async_built = nullptr;
    // The first case is the yardstick; no fixed frame count is demanded, only the same one.
    EXPECT_EQ(frames[1], frames[0]);
    EXPECT_EQ(frames[2], frames[0]);
}

}  // namespace

namespace {

TEST_F(SceneLoad, ASceneLinkLoadsByIndexOrNameAtTheEndOfTheFrame) {
    h.content().add_scene(
        "menu", scene_of(json::array({{{"name", "start"},
                                       {"components", json::array({{{"type", "SceneLink"}}})}}})));
    h.content().add_scene("ride", scene_of(json::array({{{"name", "road"}}})));
    ASSERT_TRUE(h.load("menu"));
    Component* link = h.find("start")->get_by_type_name("SceneLink");
    ASSERT_NE(link, nullptr);
    // Indexes follow the order of adding: menu is 0 and ride is 1.
    Registry::call(*link, "load_index", 1);
    EXPECT_EQ(h.world().scenes().active_name(), "menu");  // not in the middle of a frame
    h.step();
    EXPECT_EQ(h.world().scenes().active_name(), "ride");
    ASSERT_TRUE(h.load("menu"));
    // The link is looked up anew because the earlier pointer belonged to a scene that has since
    // been replaced.
    Registry::call(*h.find("start")->get_by_type_name("SceneLink"), "load_name",
                   std::string("ride"));
    h.step();
    EXPECT_NE(h.world().find("road"), nullptr);
}

}  // namespace
