#pragma once
// A headless world with the animation and audio systems, and an object that carries a sprite,
// a probe (handlers for events) and an animator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/anim_audio.hpp"
#include "engine/anim/animation_system.hpp"
#include "engine/anim/animator.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/testing/harness.hpp"
#include "tests/support/probe.hpp"

namespace zl::test_support {

// What the state behaviours heard, in order (the probe keeps its own journal).
inline std::vector<std::string>& state_journal() {
    static std::vector<std::string> j;
    return j;
}

// Writes "enter <state>", "exit <state>" (with its configured label, if any) to state_journal().
class JournalBehaviour : public StateBehaviour {
  public:
    std::string label;
    int updates = 0;
    void configure(const json& e) override {
        if (e.is_object() && e.contains("label")) label = e["label"].get<std::string>();
    }
    void on_state_enter(Animator& a) override { note("enter", a); }
    void on_state_update(Animator&) override { ++updates; }
    void on_state_exit(Animator& a) override { note("exit", a); }

  private:
    // "<hook> <its state>[ <label>]", and "(now <state>)" when the animator is elsewhere.
    void note(const char* what, Animator& a) {
        std::string s = std::string(what) + " " + state_name();
        if (!label.empty()) s += " " + label;
        if (a.current_state() != state_name()) s += " (now " + a.current_state() + ")";
        state_journal().push_back(s);
    }
};

// Sends the animator on to another state as soon as its state is entered.
class RedirectBehaviour : public StateBehaviour {
  public:
    std::string to;
    void configure(const json& e) override { to = e.value("to", ""); }
    void on_state_enter(Animator& a) override { a.play(to); }
};

class AnimFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        register_probe_types();
        register_anim_audio_types(Registry::global());
        if (!StateBehaviours::global().has("test_journal"))
            StateBehaviours::global().add<JournalBehaviour>("test_journal");
        if (!StateBehaviours::global().has("test_redirect"))
            StateBehaviours::global().add<RedirectBehaviour>("test_redirect");
        install_anim_audio_systems(h.world(), true);
        state_journal().clear();
    }
    void TearDown() override { log::set_quiet(false); }

    ControllerLibrary& controllers() { return h.world().system<AnimationSystem>()->controllers(); }

    struct Rig {
        GameObject* obj;
        SpriteRenderer* sprite;
        Probe* probe;
        Animator* anim;
    };
    // Registers the controller from JSON and puts an animated object in the scene.
    Rig rig(const std::string& name, const json& controller) {
        EXPECT_TRUE(controllers().add(name, controller));
        return rig(name);
    }
    Rig rig(const std::string& name) {
        GameObject& o = h.world().create("hero");
        Rig r{&o, &o.add<SpriteRenderer>(), &o.add<Probe>(), &o.add<Animator>()};
        r.anim->set_controller(name);
        return r;
    }
    // Steps of 50 ms: clip times in the tests are multiples of it.
    void step(int frames = 1) { h.step(frames, 0.05f); }

    testkit::Harness h{{}};
};

}  // namespace zl::test_support
