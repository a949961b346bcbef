#pragma once
// A headless world with tweens and the game's types, for the UI motion behaviours.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/testing/harness.hpp"
#include "engine/tween/tween.hpp"
#include "game/game_types.hpp"

namespace zulan::test {

struct UiMotion : ::testing::Test {
    zl::testkit::Harness h{{}};
    void SetUp() override {
        zl::install_tween_system(h.world());
        register_game_types(zl::Registry::global());
    }
    // Shows the elements made since the last call (their fields are set by then, as a scene
    // sets them before the first show), then steps the first frame, which takes no tween time,
    // plus `sec` seconds.
    void after_show(float sec = 0) {
        for (auto& r : hidden_)
            if (auto* o = r.get()) o->set_active(true);
        hidden_.clear();
        h.step(1 + int(std::lround(sec * 60)));
    }
    void run(float sec) { h.step(int(std::lround(sec * 60))); }
    // A root element, hidden until the next after_show().
    zl::GameObject& element(const char* name = "element") {
        zl::GameObject& o = h.world().create(name);
        o.set_active(false);
        hidden_.push_back(o.ref());
        return o;
    }

  private:
    std::vector<zl::Ref<zl::GameObject>> hidden_;
};

}  // namespace zulan::test
