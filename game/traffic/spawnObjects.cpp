#include "game/traffic/spawnObjects.hpp"

#include <string>

#include "engine/core/collider.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/ui/widgets.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/traffic/car.hpp"
#include "game/traffic/carpolice.hpp"
#include "game/traffic/motorpolice.hpp"
#include "game/traffic/vvv.hpp"

namespace zulan {

namespace {

// How far ahead of the lane point each kind appears, in units. The spread keeps a car, an
// obstacle, a coin row and a can of one wave from landing on top of each other.
constexpr float kCarAhead = 50;
constexpr float kObstacleAhead = 60;
constexpr float kCoinAhead = 70;
constexpr float kPetrolAhead = 10;
constexpr float kPepleAhead = 90;
constexpr float kPoliceAhead = 50;
// Pedestrian heights: the far pavement strip and the near one.
constexpr float kFarPavementY = 0.8f;
constexpr float kNearPavementY = -4.84f;
// Police cars start below the road and steer in (or wait parked there).
constexpr float kPoliceY = -5.5f;
// Police are drawn far in front of the road props so their depth never hides them.
constexpr float kPoliceDepth = 500;
// A can comes only while the tank is under half full.
constexpr float kPetrolBarLimit = 0.5f;
// Cans spawned between two pickups: a fourth is never made.
constexpr int kMaxPetrolBetweenPickups = 2;

// One chance in n: the draw is 0. A divisor of 1 or less always wins.
bool wins(zl::Random& r, int n) {
    if (n <= 1) return true;
    return r.range(0, n - 1) == 0;
}

void set_depth(zl::GameObject& o, float z) {
    o.set_position(o.position(), z);
}

}  // namespace

zl::GameObject* spawnObjects::lane_point(int lane) const {
    if (lane < 0 || lane >= int(points.size())) return nullptr;
    return points[size_t(lane)].get();
}

zl::GameObject* spawnObjects::lane_parent(int lane) const {
    if (lane < 0 || lane >= int(Parent_objects.size())) return nullptr;
    return Parent_objects[size_t(lane)].get();
}

bool spawnObjects::lane_ready(int lane, const char* what) const {
    if (lane_point(lane) && lane_parent(lane)) return true;
    zl::log::error("spawnObjects on \"{}\": lane {} has no spawn point or container; no {}",
                   object().path(), lane, what);
    return false;
}

void spawnObjects::on_trigger_enter(zl::Collider& other) {
    if (other.object().tag != "Respawn") return;
    // The level has ended: the road ahead is not filled any more (its HUD markers are gone).
    if (auto* gm = world().find_first<Gamemanager>(); gm && gm->level_over()) return;
    Spawn_car();
    Spawn_obstacles();
    spawn_coin();
    spawn_petrol();
    Spawn_peple();
    if (isSpawnPolice) Spawn_police();
    if (isSpawnPolicemoving) spawnpolicemoving();
}

void spawnObjects::Spawn_car() {
    if (hold_cars) return;
    if (points.size() < 2) {
        zl::log::error("spawnObjects on \"{}\": cars need at least two lanes, {} given",
                       object().path(), points.size());
        return;
    }
    auto& rng = world().random();
    // Lane 0 is the far lane the traffic never uses.
    int a = rng.range(1, int(points.size()) - 1);
    zl::GameObject* point = lane_point(a);
    if (!point) {
        lane_ready(a, "car");
        return;
    }
    if (point->child_count() > 0) return;  // something stands on the spawn point: lane blocked
    if (Cars.empty()) {
        zl::log::error("spawnObjects on \"{}\": no car templates", object().path());
        return;
    }
    const zl::TemplateRef& tpl = rng.pick(Cars);
    zl::Vec2 p = point->position();
    zl::GameObject* copy = world().spawn(tpl, {p.x + kCarAhead, p.y});
    if (!copy) return;
    set_depth(*copy, 0);
    car* c = copy->get<car>();
    if (!c) return;  // a prop in the car list: left where it was placed
    c->index_Pos = a;
    if (zl::GameObject* parent = lane_parent(a))
        copy->set_parent(parent, true);
    else
        lane_ready(a, "car lane container");
    c->insialize();
}

void spawnObjects::Spawn_obstacles() {
    if (points.empty()) return;
    auto& rng = world().random();
    bool win = wins(rng, spawn_obstacle);
    int b = rng.range(0, int(points.size()) - 1);
    if (!win) return;
    if (obstacles.empty()) {
        zl::log::error("spawnObjects on \"{}\": no obstacle templates", object().path());
        return;
    }
    if (!lane_ready(b, "obstacle")) return;
    const zl::TemplateRef& tpl = rng.pick(obstacles);
    zl::GameObject* parent = lane_parent(b);
    zl::Vec2 p = lane_point(b)->position();
    zl::GameObject* copy = world().spawn(tpl, {p.x + kObstacleAhead, p.y});
    if (!copy) return;
    copy->set_parent(parent, true);
    set_depth(*copy, 0);
    if (auto* sr = copy->get<zl::SpriteRenderer>()) sr->sorting_layer = parent->name;
}

void spawnObjects::spawn_coin() {
    if (points.empty()) return;
    auto& rng = world().random();
    bool win = wins(rng, spawn_coin_num);
    int b = rng.range(0, int(points.size()) - 1);
    if (!win) return;
    if (!lane_ready(b, "coin row")) return;
    zl::GameObject* parent = lane_parent(b);
    zl::Vec2 p = lane_point(b)->position();
    zl::GameObject* copy = world().spawn(coin, {p.x + kCoinAhead, p.y});
    if (!copy) return;
    copy->set_parent(parent, true);
    set_depth(*copy, 0);
    for (auto& child : copy->children())
        for (auto* sr : child->get_all_in_children<zl::SpriteRenderer>())
            sr->sorting_layer = parent->name;
}

void spawnObjects::spawn_petrol() {
    if (points.empty()) return;
    int a = world().random().range(0, int(points.size()) - 1);
    zl::GameObject* bar = world().find("bar_petrol");
    auto* img = bar ? bar->get<zl::Image>() : nullptr;
    if (!img) return;  // no fuel bar to read: no can rather than a flood of them
    if (img->fill_amount >= kPetrolBarLimit) return;
    if (numSpawnPetrol > kMaxPetrolBetweenPickups) return;
    if (!lane_ready(a, "fuel can")) return;
    zl::GameObject* parent = lane_parent(a);
    zl::Vec2 p = lane_point(a)->position();
    zl::GameObject* copy = world().spawn(petrol, {p.x + kPetrolAhead, p.y});
    if (!copy) return;
    // Counted only for a can that exists, so a missing template does not use up the three.
    ++numSpawnPetrol;
    copy->set_parent(parent, true);
    set_depth(*copy, 0);
    if (auto* sr = copy->get<zl::SpriteRenderer>()) sr->sorting_layer = parent->name;
}

void spawnObjects::Spawn_peple() {
    auto& rng = world().random();
    bool win = wins(rng, spawn_peple);
    int side = rng.range(0, 1);
    if (!win) return;
    if (peple.empty()) {
        zl::log::error("spawnObjects on \"{}\": no pedestrian templates", object().path());
        return;
    }
    const zl::TemplateRef& tpl = rng.pick(peple);
    float y = side == 0 ? kFarPavementY : kNearPavementY;
    zl::GameObject* copy = world().spawn(tpl, {object().position().x + kPepleAhead, y});
    if (!copy) return;
    set_depth(*copy, 0);
    auto* sr = copy->get<zl::SpriteRenderer>();
    if (side == 0) {
        if (sr) sr->sorting_layer = "0";
        // Farther away, so a tenth of a unit smaller.
        zl::Vec2 s = copy->local_scale();
        copy->set_local_scale({s.x - 0.1f, s.y - 0.1f});
    } else if (sr) {
        sr->sorting_layer = "5";
    }
}

void spawnObjects::Spawn_police() {
    if (!wins(world().random(), spawn_police)) return;
    // One police encounter at a time: a parked car or the motor unit it called.
    if (world().find_first<carpolice>() || world().find_first<motorpolice>()) return;
    if (zl::GameObject* marker = world().find("bg_P"))
        if (auto* img = marker->get<zl::Image>()) img->color = {1, 1, 1, 1};
    zl::GameObject* copy = world().spawn(Police, {object().position().x + kPoliceAhead, kPoliceY});
    if (!copy) return;
    set_depth(*copy, kPoliceDepth);
}

void spawnObjects::spawnpolicemoving() {
    if (points.size() < 2) {
        zl::log::error("spawnObjects on \"{}\": police in traffic need at least two lanes",
                       object().path());
        return;
    }
    auto& rng = world().random();
    bool win = wins(rng, spawn_policemoving);
    int b = rng.range(1, int(points.size()) - 1);
    if (!win) return;
    if (world().find_first<vvv>()) return;
    if (!lane_ready(b, "police car in traffic")) return;
    zl::GameObject* copy =
        world().spawn(Policemoving, {object().position().x + kPoliceAhead, kPoliceY});
    if (!copy) return;
    if (auto* v = copy->get<vvv>()) v->index_Pos = b;
    copy->set_parent(lane_parent(b), true);
    set_depth(*copy, kPoliceDepth);
}

void spawnObjects::describe(zl::Describe<spawnObjects>& d) {
    d.field("points", &spawnObjects::points)
        .field("Parent_objects", &spawnObjects::Parent_objects)
        .field("Cars", &spawnObjects::Cars)
        .field("obstacles", &spawnObjects::obstacles)
        .field("spawn_obstacle", &spawnObjects::spawn_obstacle)
        .field("coin", &spawnObjects::coin)
        .field("spawn_coin_num", &spawnObjects::spawn_coin_num)
        .field("petrol", &spawnObjects::petrol)
        .field("peple", &spawnObjects::peple)
        .field("spawn_peple", &spawnObjects::spawn_peple)
        .field("isSpawnPolice", &spawnObjects::isSpawnPolice)
        .field("Police", &spawnObjects::Police)
        .field("spawn_police", &spawnObjects::spawn_police)
        .field("isSpawnPolicemoving", &spawnObjects::isSpawnPolicemoving)
        .field("Policemoving", &spawnObjects::Policemoving)
        .field("spawn_policemoving", &spawnObjects::spawn_policemoving)
        .handler("Spawn_car", &spawnObjects::Spawn_car)
        .handler("Spawn_obstacles", &spawnObjects::Spawn_obstacles)
        .handler("spawn_coin", &spawnObjects::spawn_coin)
        .handler("spawn_petrol", &spawnObjects::spawn_petrol)
        .handler("Spawn_peple", &spawnObjects::Spawn_peple)
        .handler("Spawn_police", &spawnObjects::Spawn_police)
        .handler("spawnpolicemoving", &spawnObjects::spawnpolicemoving);
}

}  // namespace zulan
