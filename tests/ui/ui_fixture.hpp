#pragma once
// A headless world with one or more canvases built in code, at a chosen screen size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/testing/harness.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/ui/widgets.hpp"
#include "tests/support/probe.hpp"

namespace zl::ui_test {

// Records which touches reached the world in each frame's update.
class TouchWatcher : public Behaviour {
  public:
    std::vector<std::vector<int64_t>> frames;
    std::vector<bool> pointer_over_ui;
    void update() override {
        std::vector<int64_t> ids;
        for (auto& t : world().input().world_touches()) ids.push_back(t.id);
        frames.push_back(ids);
        pointer_over_ui.push_back(world().input().pointer_over_ui);
    }
    const std::vector<int64_t>& last() const { return frames.back(); }
};

inline void register_ui_test_types() {
    auto& r = Registry::global();
    // Canvas and RectTransform belong to the engine's own table; tests may run without it.
    if (!r.find("Canvas")) r.add<Canvas>("Canvas");
    if (!r.find("RectTransform")) r.add<RectTransform>("RectTransform");
    register_ui_types(r);
    test_support::register_probe_types();
}

struct UiFixture : ::testing::Test {
    testkit::Harness h{{}};

    void SetUp() override {
        register_ui_test_types();
        install_ui_systems(h.world());
        h.world().input().screen_size = {1280, 720};
    }

    GameObject& canvas(const std::string& name = "Canvas", int sort_order = 0) {
        GameObject& c = h.world().create(name);
        c.add<Canvas>().sort_order = sort_order;
        return c;
    }

    // An element anchored and pivoted at its parent's centre unless told otherwise.
    GameObject& element(GameObject& parent, const std::string& name, Vec2 pos, Vec2 size,
                        Vec2 anchor = {0.5f, 0.5f}, Vec2 pivot = {0.5f, 0.5f}) {
        GameObject& o = h.world().create(name, &parent);
        auto& rt = o.add<RectTransform>();
        rt.anchor_min = rt.anchor_max = anchor;
        rt.pivot = pivot;
        rt.anchored_position = pos;
        rt.size_delta = size;
        return o;
    }

    Button& button(GameObject& parent, const std::string& name, Vec2 pos, Vec2 size = {200, 80}) {
        GameObject& o = element(parent, name, pos, size);
        o.add<Image>();
        return o.add<Button>();
    }

    TouchWatcher& watcher() {
        GameObject& o = h.world().create("watcher");
        return o.add<TouchWatcher>();
    }

    // Screen pixels of a canvas point.
    Vec2 px(Vec2 canvas_pt) { return canvas_to_screen(h.world(), canvas_pt); }
};

}  // namespace zl::ui_test
