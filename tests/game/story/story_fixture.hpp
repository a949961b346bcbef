#pragma once
// Story scenes on a small in-memory build list: scene i is a bare scene named "s<i>" unless a
// test puts its own scene at that index, so a test can open a dialogue at any build index and
// see where its loads go.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/registry.hpp"
#include "engine/scene/content.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"
#include "engine/tween/tween.hpp"
#include "game/game_types.hpp"

namespace zulan::test {

using zl::json;

// A list given as {one_item}: GCC reads it as a list of one, clang as the item itself.
inline json as_list(const json& j) {
    return j.is_object() ? json::array({j}) : j;
}

inline json ui_object(const std::string& name, bool active = true, json components = json::array(),
                      json children = json::array()) {
    return {{"name", name},
            {"active", active},
            {"components", as_list(components)},
            {"children", as_list(children)}};
}

// The loading panel every owner shows: an image named "img_loding_" inside it.
inline json loading_panel() {
    return ui_object("Panel_loading", false, json::array(),
                     {ui_object("img_loding_", true,
                                {{{"type", "Image"}, {"filled", true}, {"fill_amount", 0}}})});
}

struct StoryWorld {
    zl::testkit::Harness h{{}};

    StoryWorld() {
        zl::install_tween_system(h.world());
        register_game_types(zl::Registry::global());
    }

    // Builds the list 0..count-1 ("menu" at 0) with `scenes` at their indices, then opens `open`.
    void open(int open_index, const std::map<int, json>& scenes, int count = 12) {
        for (int i = 0; i < count; ++i) {
            auto it = scenes.find(i);
            json s =
                it != scenes.end() ? it->second : json{{"format", 1}, {"objects", json::array()}};
            h.content().add_scene(i == 0 ? "menu" : "s" + std::to_string(i), s);
        }
        ASSERT_TRUE(h.load(open_index));
        h.step();
    }
    int scene() { return h.world().scenes().active_index(); }
    bool shown(const char* name) {
        zl::GameObject* o = h.find(name);
        return o && o->active_in_hierarchy();
    }
    // Steps until the active scene changes or `sec` pass; the index it ended on.
    int run_until_scene_changes(float sec) {
        int was = scene();
        h.step_until([&] { return scene() != was; }, int(sec * 60));
        return scene();
    }
    // Steps until the scene changes (at most `sec`); whether the loading panel was on screen
    // in the old scene before it went.
    bool loading_panel_seen_before_switch(float sec) {
        int was = scene();
        bool seen = false;
        for (int i = 0; i < int(sec * 60) && scene() == was; ++i) {
            seen = seen || shown("Panel_loading");
            h.step();
        }
        return seen && scene() != was;
    }
};

struct StoryScenes : ::testing::Test, StoryWorld {};

}  // namespace zulan::test
