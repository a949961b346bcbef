// The truck of the truck levels removes traffic only: driven with the game's own templates and
// physics layers through one of each kind of thing on the road, it takes the cars, the police car
// in traffic and the obstacles, and leaves the rider, the spawner, the remover, the spawn markers,
// roadside props, pickups, pedestrians and the rival alone. A rider in its lane is run over.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/testing/harness.hpp"
#include "game/game_types.hpp"
#include "game/ride/player.hpp"
#include "game/traffic/car.hpp"

using json = nlohmann::json;

namespace {

json marker(const std::string& name, const std::string& tag, float x, json behaviours) {
    behaviours.push_back({{"type", "BoxCollider"}, {"is_trigger", true}, {"size", {1, 1}}});
    behaviours.push_back({{"type", "Rigidbody"}, {"body_type", "kinematic"}});
    return {{"name", name}, {"tag", tag}, {"position", {x, -0.5}}, {"components", behaviours}};
}

TEST(TruckLayers, TheTruckRemovesTrafficOnlyAndRunsOverARiderInItsLane) {
    zulan::register_game_types(zl::Registry::global());
    zl::testkit::Harness h;
    // In the truck's lane ("1", y -0.5), along its way.
    json objects = json::array(
        {{{"name", "1"}},
         marker("spawner", "Untagged", 30, json::array({{{"type", "spawnObjects"}}})),
         marker("Respawn", "Respawn", 34, json::array()),
         marker("remover", "Untagged", 95, json::array({{{"type", "desroy_outBounds"}}}))});
    h.content().add_scene("truck_road", {{"format", 1}, {"objects", objects}});
    zl::log::set_quiet(true);
    ASSERT_TRUE(h.load("truck_road"));
    zl::World& w = h.world();
    zl::GameObject* lane = h.find("1");

    auto put = [&](const char* tpl, float x, bool in_lane = false) {
        zl::GameObject* o = w.spawn(tpl, {x, -0.5f});
        EXPECT_NE(o, nullptr) << tpl;
        if (o && in_lane) o->set_parent(lane, true);
        return o ? o->ref() : zl::Ref<zl::GameObject>{};
    };
    zl::Ref<zl::GameObject> car = put("car_1", 5, true);
    car->get<zulan::car>()->insialize();
    car->get<zulan::car>()->speed = 0;
    zl::Ref<zl::GameObject> police = put("police_car", 10, true);
    zl::Ref<zl::GameObject> cone = put("obstacle_cone", 15);
    zl::Ref<zl::GameObject> hole = put("obstacle_hole", 18);
    zl::Ref<zl::GameObject> rider = put("ride_gazi", 22);
    zl::Ref<zl::GameObject> props[] = {
        put("roadside_box", 38), put("coin_row", 42), put("fuel_can", 46),  put("ped_man", 50),
        put("pin", 54),          put("turbo", 58),    put("speed_bump", 62)};
    zl::Ref<zl::GameObject> markers[] = {h.find("spawner")->ref(), h.find("Respawn")->ref(),
                                         h.find("remover")->ref()};
    h.step();
    // The rider stands in the truck's lane and takes no input.
    auto* p = rider->get<zulan::player>();
    p->set_enabled(false);
    for (auto* sr : rider->get_all_in_children<zl::SpriteRenderer>()) sr->sorting_layer = "1";

    zl::GameObject* truck = w.spawn("truck", {-10, -0.5f});
    ASSERT_NE(truck, nullptr);
    truck->get<zl::Rigidbody>()->set_velocity({20, 0});
    h.step(60 * 4);  // to x 70, past everything but the remover
    zl::log::set_quiet(false);

    EXPECT_GT(truck->position().x, 65.0f) << "the truck drives through it all";
    EXPECT_FALSE(car) << "a car";
    EXPECT_FALSE(police) << "the police car in traffic";
    EXPECT_FALSE(cone) << "an obstacle";
    EXPECT_FALSE(hole) << "an obstacle";
    ASSERT_TRUE(rider);
    EXPECT_TRUE(p->isfall) << "a rider in the truck's lane is run over";
    for (auto& o : props) EXPECT_TRUE(o) << "roadside prop or pickup removed";
    for (auto& o : markers) EXPECT_TRUE(o) << "spawner, marker or remover removed";
    EXPECT_TRUE(truck->find_child("body")) << "the truck keeps its body";
}

}  // namespace
