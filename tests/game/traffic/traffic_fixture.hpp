#pragma once
// A headless road for the spawner and the traffic: four lane points (lane 0 at the top) with
// their containers "1".."4", the project's tags and sorting layers, and physics layers named like
// the traffic lanes. Templates are added in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/testing/harness.hpp"
#include "game/game_types.hpp"
#include "game/traffic/spawnObjects.hpp"

namespace zulan::test {

using nlohmann::json;

struct TrafficRoad : ::testing::Test {
    zl::testkit::Harness h{{}};
    zl::World& w = h.world();
    spawnObjects* sp = nullptr;
    std::vector<zl::GameObject*> lane_points, containers;

    void SetUp() override {
        register_game_types(zl::Registry::global());
        auto& s = h.content().settings();
        s.tags = {"Untagged", "Player",  "car",   "obstacle",
                  "fule",     "Respawn", "Enemy", "MainCamera"};
        s.physics_layers = {"Default", "player", "2", "3", "4"};
        s.collides.assign(s.physics_layers.size(),
                          std::vector<bool>(s.physics_layers.size(), true));
        s.sorting_layers = {"Default", "0", "1", "2", "3", "4", "5", "peple", "obstacl", "UI"};
        w.physics().reset();
    }

    // The lanes and the spawner, at the story geometry: lane i at y = -0.5 - i.
    spawnObjects& road(float spawner_x = 0) {
        zl::GameObject& root = w.create("lanes");
        for (int i = 0; i < 4; ++i) {
            zl::GameObject& p = w.create("point" + std::to_string(i), &root);
            p.set_position({-10, -0.5f - float(i)});
            zl::GameObject& c = w.create(std::to_string(i + 1));
            lane_points.push_back(&p);
            containers.push_back(&c);
        }
        zl::GameObject& o = w.create("spawner");
        o.set_position({spawner_x, 0});
        sp = &o.add<spawnObjects>();
        for (int i = 0; i < 4; ++i) {
            sp->points.push_back(lane_points[size_t(i)]->ref());
            sp->Parent_objects.push_back(containers[size_t(i)]->ref());
        }
        // Everything off until a test turns a kind on; cars need no divisor.
        sp->spawn_obstacle = sp->spawn_coin_num = sp->spawn_peple = 1 << 30;
        sp->spawn_police = sp->spawn_policemoving = 1 << 30;
        return *sp;
    }

    zl::TemplateRef tpl(const std::string& name, json object) {
        h.content().add_template(name, std::move(object));
        return {name, h.content().find_template(name)};
    }

    // A sprite-only object json; children as given.
    static json sprite_obj(const std::string& name, const std::string& layer = "Default") {
        return {
            {"name", name},
            {"components", json::array({{{"type", "SpriteRenderer"}, {"sorting_layer", layer}}})}};
    }
    // A vehicle: behaviour on the root, a collider, and a body child plus a wheels child.
    static json vehicle(const std::string& behaviour, const std::string& tag = "car") {
        return {
            {"name", behaviour},
            {"tag", tag},
            {"components",
             json::array({{{"type", behaviour}},
                          {{"type", "Rigidbody"}, {"body_type", "kinematic"}},
                          {{"type", "BoxCollider"}, {"is_trigger", true}, {"size", {2, 0.6}}}})},
            {"children", json::array({sprite_obj("body"), sprite_obj("wheels")})}};
    }

    // Spawned copies of a template now in the scene.
    std::vector<zl::GameObject*> copies(const std::string& template_name) {
        std::vector<zl::GameObject*> out;
        w.walk([&](zl::GameObject& o) {
            if (o.template_name == template_name && !o.destroying()) out.push_back(&o);
            return true;
        });
        return out;
    }

    // Applies queued destroys.
    void flush() { w.flush(false); }

    int container_index(const zl::GameObject* o) const {
        for (size_t i = 0; i < containers.size(); ++i)
            if (o && o->parent() == containers[i]) return int(i);
        return -1;
    }
};

}  // namespace zulan::test
