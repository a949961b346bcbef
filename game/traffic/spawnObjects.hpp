#pragma once
// Fills the road ahead with a wave of traffic, obstacles, coins, fuel, people and police each time
// its trigger meets a "Respawn" marker. Lane i (from the top) is sorting layer i + 1.
#include <vector>

#include "engine/core/registry.hpp"

namespace zulan {

class spawnObjects : public zl::Behaviour {
  public:
    std::vector<zl::Ref<zl::GameObject>> points;          // lane spawn points, lane 0 (top) first
    std::vector<zl::Ref<zl::GameObject>> Parent_objects;  // lane containers, named like their layer
    std::vector<zl::TemplateRef> Cars;                    // traffic vehicles, normally carrying car
    std::vector<zl::TemplateRef> obstacles;               // road obstacles
    int spawn_obstacle = 0;                               // odds divisor for obstacles
    zl::TemplateRef coin;                                 // a row of coins
    int spawn_coin_num = 0;                               // odds divisor for coin rows
    zl::TemplateRef petrol;                               // a fuel can, tagged "fule"
    std::vector<zl::TemplateRef> peple;                   // pedestrians, each carrying peple
    int spawn_peple = 0;                                  // odds divisor for pedestrians
    bool isSpawnPolice = false;                           // this level spawns parked police cars
    zl::TemplateRef Police;                               // a parked police car carrying carpolice
    int spawn_police = 0;                                 // odds divisor for parked police cars
    bool isSpawnPolicemoving = false;  // this level spawns police cars driving in traffic
    zl::TemplateRef Policemoving;      // a police car carrying vvv
    int spawn_policemoving = 0;        // odds divisor for driving police cars
    int numSpawnPetrol = 0;            // fuel cans spawned since the rider last took one
    bool hold_cars = false;            // waves bring no car (the first ride's lane lesson)

    void on_trigger_enter(zl::Collider& other) override;  // a trigger contact begins
    // a car in a free lane 1.., every wave
    void Spawn_car();
    // maybe an obstacle in any lane
    void Spawn_obstacles();
    // maybe a coin row in any lane
    void spawn_coin();
    // a fuel can while the bar is below half, at most three between pickups
    void spawn_petrol();
    // maybe a pedestrian on a pavement
    void Spawn_peple();
    // maybe a parked police car, one police encounter at a time
    void Spawn_police();
    // maybe a police car in traffic, one at a time
    void spawnpolicemoving();
    static void describe(zl::Describe<spawnObjects>& d);

  private:
    // The lane's spawn point and container, nullptr when the lane is out of range or unset.
    zl::GameObject* lane_point(int lane) const;
    zl::GameObject* lane_parent(int lane) const;
    // Both are there; otherwise logs why `what` is not spawned.
    bool lane_ready(int lane, const char* what) const;
};

}  // namespace zulan
