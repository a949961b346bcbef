// The warning a player gets on each story ride, whoever plays: for every car, obstacle and pin
// that meets the rider's place on the road, the seconds from when it first shows on screen in a
// lane to the last moment a lane change still takes the rider out of its way (its contact box
// reaching the rider's, less the three frames of a swipe). The rider is a ghost that rides on in
// the nearest lane and touches nothing (its box is off, the tank never empties), so every lane's
// hazards are measured and no policy decides what comes; with --wheelie it holds the wheelie (the
// top speed, the shortest warnings). Prints per ride the 10th percentile, the shortest and the
// median, over the seeds. Run a Release build.
//   bench_warning_time [--seeds 1-10] [--wheelie] [build_index...]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/testing/harness.hpp"
#include "game/game_types.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/ride/player.hpp"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// A swipe: finger down, the move that changes the lane, finger up.
constexpr float kSwipeSec = 3 * kFrame;
// A ride that has not ended by then is cut, s of game time.
constexpr float kMaxRideSec = 240;

// Lane of a sorting layer "1".."4" (0 the nearest, layer "4"), or -1.
int lane_of_layer(const std::string& layer) {
    if (layer.size() != 1 || layer[0] < '1' || layer[0] > '4') return -1;
    return 4 - (layer[0] - '0');
}

// The x extent an object touches with: its box collider, else its first sprite.
bool extent(zl::GameObject& o, float& x0, float& x1) {
    zl::BoxCollider* box = o.get<zl::BoxCollider>();
    if (!box) box = o.get_in_children<zl::BoxCollider>();
    if (box) {
        zl::Affine m = box->object().local_to_world();
        zl::Vec2 h{box->size.x * 0.5f, box->size.y * 0.5f};
        zl::Vec2 c = box->offset;
        float a = m.apply({c.x - h.x, c.y}).x, b = m.apply({c.x + h.x, c.y}).x;
        x0 = std::min(a, b);
        x1 = std::max(a, b);
        return true;
    }
    if (auto* s = o.get_in_children<zl::SpriteRenderer>()) {
        zl::Rect r = s->bounds();
        x0 = r.x;
        x1 = r.x + r.w;
        return true;
    }
    return false;
}

struct Ride {
    int index;
    std::string name;
};

std::vector<Ride> story_rides(zl::ContentLibrary& content) {
    std::vector<Ride> out;
    for (const auto& s : content.build_list()) {
        if (!s.exists) continue;
        std::ifstream in(s.file);
        auto j = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
        if (j.is_object() && j.value("expand", "") == "ride") out.push_back({s.index, s.name});
    }
    return out;
}

// The warnings of one ride on one seed, s.
std::vector<float> measure(int level, uint64_t seed, bool wheelie) {
    std::vector<float> out;
    zl::testkit::Harness h(ZULAN_CONTENT_DIR, seed);
    if (!h.load(level)) return out;
    h.step(2);
    zl::World& w = h.world();
    zulan::player* rider = nullptr;
    w.walk([&](zl::GameObject& o) {
        if (o.tag == "Player")
            if (auto* p = o.get<zulan::player>()) rider = p;
        return !rider;
    });
    zulan::Gamemanager* gm = w.find_first<zulan::Gamemanager>(true);
    if (!rider || !gm) return out;
    rider->Petrol_use = 1e9f;
    zl::BoxCollider* rider_box = rider->object().get<zl::BoxCollider>();
    float rider_half = rider_box ? rider_box->size.x * 0.5f : 0.5f;
    if (rider_box) rider_box->set_enabled(false);
    // (object id, lane) -> when it first showed in that lane; met ones are kept out.
    std::map<std::pair<uint64_t, int>, double> seen;
    std::map<std::pair<uint64_t, int>, bool> met;
    const double start = w.time().time;
    while (w.time().time - start < kMaxRideSec && !gm->level_over() && !rider->isfall) {
        if (wheelie && !rider->increaceSpeed) rider->btn_click_tak1();
        h.step(1, kFrame);
        zl::Camera* cam = zl::Camera::main(w);
        if (!cam) break;
        const zl::Rect view = cam->view_rect(w.input().screen_size);
        const float rx = rider->object().position().x;
        const float r0 = rx - rider_half, r1 = rx + rider_half;
        const double now = w.time().time;
        w.walk([&](zl::GameObject& o) {
            if (!o.active_in_hierarchy()) return false;
            const bool car = o.tag == "car";
            if (!car && o.tag != "obstacle" && o.tag != "pin") return true;
            zl::SpriteRenderer* s =
                car ? o.get_in_children<zl::SpriteRenderer>() : o.get<zl::SpriteRenderer>();
            float x0 = 0, x1 = 0;
            if (!s || !extent(o, x0, x1)) return !car;
            const int lane = lane_of_layer(s->sorting_layer);
            if (lane < 0) return !car;
            const auto key = std::make_pair(o.id(), lane);
            if (met.count(key)) return !car;
            const bool on_screen = x1 >= view.x && x0 <= view.x + view.w;
            if (on_screen && !seen.count(key)) seen[key] = now;
            if (x1 >= r0 && x0 <= r1) {
                met[key] = true;
                auto it = seen.find(key);
                const double since = it == seen.end() ? 0.0 : now - it->second;
                out.push_back(std::max(0.0f, float(since) - kSwipeSec));
            }
            return !car;  // a car's children are its parts
        });
    }
    return out;
}

float percentile(std::vector<float> v, float p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = size_t(p * float(v.size() - 1) + 0.5f);
    return v[std::min(i, v.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    int seed_from = 1, seed_to = 10;
    bool wheelie = false;
    std::vector<int> levels;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seeds") && i + 1 < argc) {
            const char* s = argv[++i];
            seed_from = std::atoi(s);
            const char* dash = std::strchr(s, '-');
            seed_to = dash ? std::atoi(dash + 1) : seed_from;
        } else if (!std::strcmp(argv[i], "--wheelie")) {
            wheelie = true;
        } else {
            levels.push_back(std::atoi(argv[i]));
        }
    }
    zulan::register_game_types(zl::Registry::global());
    zl::log::set_quiet(true);
    zl::ContentLibrary content;
    std::vector<std::string> errors;
    content.load(ZULAN_CONTENT_DIR, errors);
    std::vector<Ride> rides = story_rides(content);
    std::printf(
        "| ride | build index | hazards met | 10th percentile, s | shortest, s | median, s |\n");
    std::printf("| --- | --- | --- | --- | --- | --- |\n");
    for (const Ride& r : rides) {
        if (!levels.empty() && std::find(levels.begin(), levels.end(), r.index) == levels.end())
            continue;
        std::vector<float> all;
        for (int seed = seed_from; seed <= seed_to; ++seed) {
            std::vector<float> one = measure(r.index, uint64_t(seed), wheelie);
            all.insert(all.end(), one.begin(), one.end());
        }
        std::printf("| %s | %d | %zu | %.2f | %.2f | %.2f |\n", r.name.c_str(), r.index, all.size(),
                    percentile(all, 0.1f), all.empty() ? 0.0f : percentile(all, 0),
                    percentile(all, 0.5f));
        std::fflush(stdout);
    }
    return 0;
}
