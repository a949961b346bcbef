#pragma once
// Pieces of a story road for the rivals and the level scripts: the spawner's four lane points and
// the lane containers "1".."4", a rival object, and one animator controller that knows every
// parameter the rider, the rivals and the passenger use.
#include <string>

#include "tests/game/ride/rider_fixture.hpp"

namespace zulan::test {

// Parameters of the rider, the rivals, the attacker and the passenger, one idle state.
inline json story_controller() {
    json params = json::array();
    for (const char* b : {"tak", "damage", "statetak", "tak1", "tak2", "tak3"})
        params.push_back({{"name", b}, {"type", "bool"}, {"default", false}});
    for (const char* t : {"attack", "fall", "break"})
        params.push_back({{"name", t}, {"type", "trigger"}});
    return {{"format", 1},
            {"parameters", params},
            {"default_state", "idle"},
            {"states", json::array({{{"name", "idle"}}})}};
}

// The lane containers and the spawner with its lane points (lane 0 at the top, y = -0.5 - i).
// in_lanes maps a container name ("1".."4") to the objects placed in it.
inline json lanes_and_spawner(const json& in_lanes = json::object()) {
    json containers = json::array();
    json points = json::array(), point_paths = json::array(), parents = json::array();
    for (int i = 0; i < 4; ++i) {
        const std::string name = std::to_string(i + 1);
        containers.push_back({{"name", name}, {"children", in_lanes.value(name, json::array())}});
        points.push_back({{"name", "p" + std::to_string(i)}, {"position", {0, -0.5 - i}}});
        point_paths.push_back("spawner/p" + std::to_string(i));
        parents.push_back("lanes/" + std::to_string(i + 1));
    }
    return json::array({{{"name", "lanes"}, {"children", containers}},
                        {{"name", "spawner"},
                         {"position", {-50, 0}},
                         {"components", json::array({{{"type", "spawnObjects"},
                                                      {"points", point_paths},
                                                      {"Parent_objects", parents}}})},
                         {"children", points}}});
}

// A rival riding on a trigger box, with a bike and a rider sprite as children.
inline json rival(const std::string& name, json behaviour, zl::Vec2 at,
                  const std::string& layer = "Default") {
    json sprite = {{"type", "SpriteRenderer"}, {"sorting_layer", layer}};
    return {{"name", name},
            {"tag", "Enemy"},
            {"position", {at.x, at.y}},
            {"components",
             json::array(
                 {behaviour,
                  {{"type", "Animator"}, {"controller", "rider_anim"}},
                  {{"type", "Rigidbody"}, {"body_type", "kinematic"}},
                  {{"type", "BoxCollider"}, {"is_trigger", true}, {"size", {1.6, 0.6}}},
                  {{"type", "AudioSource"}, {"clip", name + "_voice"}, {"play_on_awake", false}}})},
            {"children", json::array({{{"name", "bike"}, {"components", json::array({sprite})}},
                                      {{"name", "man"}, {"components", json::array({sprite})}}})}};
}

}  // namespace zulan::test
