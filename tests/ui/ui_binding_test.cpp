/*
 * Builds small JSON scenes in which a button's bindings name a target object, a component, a
 * handler and perhaps an argument, then checks that the named handlers run, or that a bad binding
 * is reported with its exact place. Two helpers make the scene data; the tests either load it
 * through the harness and drive touches or keys frame by frame, or hand it to a SceneBuilder that
 * collects errors as strings. The effects are read from one probe component on GameManager, whose
 * value sums what the handlers added, so its total tells which bindings ran.
 */
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/scene/scene_builder.hpp"
#include "tests/ui/ui_fixture.hpp"

using namespace zl;
using zl::test_support::Probe;
using zl::ui_test::UiFixture;

namespace {

json binding(const char* handler, json arg = nullptr, const char* component = "test_probe") {
    json b = {{"target", "GameManager"}, {"component", component}, {"handler", handler}};
    // A null argument leaves the "arg" key out altogether, which is how the cases below express
    // "passes no argument".
    if (!arg.is_null()) b["arg"] = std::move(arg);
    return b;
}

// A canvas with one button calling into a probe on GameManager.
json scene_with(json on_click) {
    // The order of the components matters: Button is at index 2, and both the expected error paths
    // and the tests that edit the scene JSON reach it by that index.
    json button = {
        {"name", "btn"},
        {"components", json::array({{{"type", "RectTransform"}, {"size_delta", {200, 80}}},
                                    {{"type", "Image"}},
                                    {{"type", "Button"}, {"on_click", on_click}}})}};
    // GameManager is listed after the canvas, so the button's bindings name an object that comes
    // later in the scene.
    return {{"format", 1},
            {"objects", json::array({{{"name", "Canvas"},
                                      {"components", json::array({{{"type", "Canvas"}}})},
                                      {"children", json::array({button})}},
                                     {{"name", "GameManager"},
                                      {"components", json::array({{{"type", "test_probe"}}})}}})}};
}

using UiBinding = UiFixture;

TEST_F(UiBinding, ClickCallsTheNamedHandlersWithTheirArguments) {
    // One click adds 5, then 1 from bump, then 2, giving 8. The 2.0 is accepted by a handler
    // taking int because it is whole; 2.5 is refused in the next test.
    h.content().add_scene("menu",
                          scene_with(json::array({binding("add", 5), binding("set_label", "خانه"),
                                                  binding("bump"), binding("add", 2.0)})));
    ASSERT_TRUE(h.load("menu"));
    Probe* p = h.find("GameManager")->get<Probe>();
    int heard = 0;
    h.find_path("Canvas/btn")->get<Button>()->click_listeners.push_back([&] {
        // Listeners run after the bindings.
        EXPECT_EQ(p->label, "خانه");
        ++heard;
    });
    ASSERT_TRUE(h.click_button("Canvas/btn"));
    EXPECT_EQ(p->value, 8);
    EXPECT_EQ(p->label, "خانه");
    EXPECT_EQ(heard, 1);
    // The bindings run again in full on a second click, so the value goes from 8 to 16.
    h.click_button("Canvas/btn");
    EXPECT_EQ(p->value, 16);
}

TEST_F(UiBinding, BadBindingsAreContentErrorsWithTheirPath) {
    // Read as a path into the JSON of scene_with: object 0 is the canvas, its child 0 the button,
    // component 2 the Button, and on_click/0 the single binding each case supplies. The last word,
    // added per case, is the field at fault.
    const std::string at = "content/scenes/t.json: /objects/0/children/0/components/2/on_click/0/";
    struct Case {
        const char* what;
        json b;
        std::string expected;
    };
    const Case cases[] = {
        {"component the target lacks", binding("bump", nullptr, "test_counter"),
         at + "component: object \"GameManager\" has no component \"test_counter\""},
        {"unknown handler", binding("jump"), at + "handler: test_probe has no handler \"jump\""},
        {"text for a number", binding("add", "five"),
         at + "arg: handler test_probe.add takes int, the binding passes string \"five\""},
        {"fraction for a whole number", binding("add", 2.5),
         at + "arg: handler test_probe.add takes int, the binding passes number 2.5"},
        {"missing argument", binding("set_label"),
         at + "arg: handler test_probe.set_label takes string, the binding passes no argument"},
        {"argument to a handler taking none", binding("bump", 1),
         at + "arg: handler test_probe.bump takes no argument, the binding passes integer 1"},
        {"no target",
         {{"component", "test_probe"}, {"handler", "bump"}},
         at + "target: binding has no target object"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<std::string> errors;
        SceneBuilder b(h.world(), &errors);
        b.build_scene(scene_with(json::array({k.b})), "content/scenes/t.json");
        // Each case must give exactly one error, with no follow-on reports. The assertion also
        // stops the test before errors[0] is read from an empty list.
        ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[0]);
        EXPECT_EQ(errors[0], k.expected);
    }
    // A good binding next to them is fine.
    std::vector<std::string> errors;
    SceneBuilder b(h.world(), &errors);
    b.build_scene(scene_with(json::array({binding("add", 1)})), "content/scenes/t.json");
    EXPECT_TRUE(errors.empty());
}

TEST_F(UiBinding, OverriddenBindingsInATemplateInstanceAreChecked) {
    json tpl = {
        {"name", "btn_tpl"},
        {"components",
         json::array({{{"type", "RectTransform"}}, {{"type", "Image"}}, {{"type", "Button"}}})}};
    h.content().add_template("btn_tpl", tpl, "content/templates/btn_tpl.json");
    json scene = {
        {"format", 1},
        {"objects",
         json::array(
             {{{"name", "Canvas"},
               {"components", json::array({{{"type", "Canvas"}}})},
               {"children",
                json::array(
                    {{{"template", "btn_tpl"},
                      {"overrides",
                       {{".",
                         {{"components",
                           {{"Button", {{"on_click", json::array({binding("jump")})}}}}}}}}}}})}},
              {{"name", "GameManager"},
               {"components", json::array({{{"type", "test_probe"}}})}}})}};
    std::vector<std::string> errors;
    SceneBuilder b(h.world(), &errors);
    b.build_scene(scene, "content/scenes/t.json");
    ASSERT_EQ(errors.size(), 1u);
    // The error is reported at the override in the scene, not in the template's file. Inside an
    // override the path names the component by type, "Button", where a plain object uses its
    // index.
    EXPECT_EQ(errors[0],
              "content/scenes/t.json: /objects/0/children/0/overrides/./components/Button/"
              "on_click/0/handler: test_probe has no handler \"jump\"");
}

// The binding is pushed straight onto the button, so the SceneBuilder's checks never see it and
// the missing component only comes to light when the button is tapped.
TEST_F(UiBinding, ABindingBrokenAtRunTimeLogsOnce) {
    GameObject& c = canvas();
    Button& btn = button(c, "btn", {0, 0});
    GameObject& gm = h.world().create("GameManager");
    Binding b;
    b.target = gm.ref();
    b.component = "test_probe";  // never added
    b.handler = "bump";
    btn.on_click.push_back(b);
    log::set_quiet(true);
    // Errors are counted as a difference from this point, so any logged earlier do not matter. Two
    // taps must raise the count by one.
    int before = log::count(log::Level::Error);
    h.tap(btn.object());
    h.tap(btn.object());
    log::set_quiet(false);
    EXPECT_EQ(log::count(log::Level::Error), before + 1);
    EXPECT_NE(log::last(log::Level::Error).find("has no component \"test_probe\""),
              std::string::npos);
}

}  // namespace

namespace {

// Pointer-down and pointer-up bindings, as the menu buttons' squash and spring use them.
TEST_F(UiBinding, PressAndReleaseBindingsCallTheirHandlersAtPointerDownAndUp) {
    // With on_click empty, only the press and release bindings can change the value: 1 after the
    // press, then 1 + 10 = 11 after the release.
    json scene = scene_with(json::array());
    json& button = scene["objects"][0]["children"][0]["components"][2];
    button["on_press"] = json::array({binding("add", 1)});
    button["on_release"] = json::array({binding("add", 10)});
    h.content().add_scene("menu", scene);
    ASSERT_TRUE(h.load("menu"));
    Probe* p = h.find("GameManager")->get<Probe>();
    GameObject* btn = h.find_path("Canvas/btn");
    // The returned id names this touch and is needed to lift the same one later. Each change of
    // the touch is followed by a step before its effect is checked.
    int64_t id = h.press(*btn);
    h.step();
    EXPECT_EQ(p->value, 1);
    EXPECT_TRUE(btn->get<Button>()->pressed);
    h.touch_end(id);
    h.step();
    EXPECT_EQ(p->value, 11);
    EXPECT_FALSE(btn->get<Button>()->pressed);
}

}  // namespace

namespace {

TEST_F(UiBinding, ADesktopKeyPressesReleasesAndClicksItsButton) {
    // Press adds 1 and click adds 100, so the total separates them: 1 while the key is held, 101
    // once it is released.
    json scene = scene_with(json::array({binding("add", 100)}));
    json& button = scene["objects"][0]["children"][0]["components"][2];
    button["key"] = "B";
    button["on_press"] = json::array({binding("add", 1)});
    h.content().add_scene("menu", scene);
    ASSERT_TRUE(h.load("menu"));
    Probe* p = h.find("GameManager")->get<Probe>();
    h.key_down("B");
    h.step();
    EXPECT_EQ(p->value, 1);
    h.step(5);  // held: no repeats
    EXPECT_EQ(p->value, 1);
    h.key_up("B");
    h.step();
    EXPECT_EQ(p->value, 101);
    h.key_down("H");  // another key does nothing
    h.step();
    EXPECT_EQ(p->value, 101);
}

}  // namespace

namespace {

// A mouse click faster than a frame (down and up between two frames) is still a click.
TEST_F(UiBinding, AClickWithinOneFrameStillPressesAndClicks) {
    json scene = scene_with(json::array({binding("add", 100)}));
    scene["objects"][0]["children"][0]["components"][2]["on_press"] =
        json::array({binding("add", 1)});
    h.content().add_scene("menu", scene);
    ASSERT_TRUE(h.load("menu"));
    Probe* p = h.find("GameManager")->get<Probe>();
    Vec2 at = h.screen_point_of(*h.find_path("Canvas/btn"));
    // Both calls come before any step, so the touch begins and ends between two frames. The press
    // is handled in the first step and the click in the second, which is why the value reads 1 and
    // then 101.
    h.touch_begin(7, at);
    h.touch_end(7);
    h.step();
    EXPECT_EQ(p->value, 1);  // seen as a press first
    EXPECT_EQ(h.world().input().touches.size(), 1u);
    h.step();
    EXPECT_EQ(p->value, 101);  // then as a release on the button
    // Either outcome is accepted: the touch is already gone, or it is still listed as ended. The
    // empty check comes first so that touches[0] is read only when it exists.
    EXPECT_TRUE(h.world().input().touches.empty() ||
                h.world().input().touches[0].phase == TouchPhase::Ended);
}

}  // namespace
