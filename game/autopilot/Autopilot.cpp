#include "game/autopilot/Autopilot.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/core/log.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/store/progress_store.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/ui/widgets.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/ride/player.hpp"
#include "game/story/chock.hpp"
#include "game/story/lvl_9.hpp"
#include "game/traffic/Gangester.hpp"
#include "game/traffic/car.hpp"
#include "game/traffic/carpolice.hpp"
#include "game/traffic/lane_changer.hpp"
#include "game/traffic/motorpolice.hpp"
#include "game/traffic/peple.hpp"
#include "game/traffic/spawnObjects.hpp"
#include "game/traffic/stop_go.hpp"
#include "game/traffic/vvv.hpp"
#include "game/traffic/weaver.hpp"

namespace zulan {

namespace {

// "Never" for a clearance, s.
constexpr float kNever = 1e6f;
// Contact extents are padded by this on both sides, units: the rider's box grows in a wheelie and
// trigger contacts begin on touching, not on overlap.
constexpr float kGapPad = 0.3f;
// A lane is not moved into while something stands this close behind the rider's rear in it,
// units: the ride glides across for a few frames, and its box would meet the thing's on the way.
constexpr float kTailPad = 1.5f;
// Things farther than this behind or ahead of the rider are not looked at, units.
constexpr float kLookAhead = 80;
// Out of fuel this long without a reload or a continue is a result anyway, s (the countdown
// empties in 5 s).
constexpr float kOutOfFuelWaitSec = 6.5f;
// Frames between two scans for buttons that were not found.
constexpr uint64_t kRescanFrames = 30;
// A fall this soon after a stun ended is the stun's doing: the rider could not steer, s.
constexpr double kStunAfterSec = 1;

bool shown(const zl::Ref<zl::GameObject>& o) {
    return o && o->active_in_hierarchy();
}

// Rider-side lane of a sorting layer "1".."4" (lane 0 = "4"), or -1.
int lane_of_layer(const std::string& layer) {
    if (layer.size() != 1 || layer[0] < '1' || layer[0] > '4') return -1;
    return 4 - (layer[0] - '0');
}

zl::SpriteRenderer* first_sprite(zl::GameObject& o) {
    return o.get_in_children<zl::SpriteRenderer>();
}

// The x extent of what an object touches with: its box collider, else its first sprite, else a
// unit around its position.
void contact_extent(zl::GameObject& o, float& x0, float& x1) {
    zl::BoxCollider* box = o.get<zl::BoxCollider>();
    if (!box) box = o.get_in_children<zl::BoxCollider>();
    if (box && box->enabled()) {
        zl::Affine m = box->object().local_to_world();
        zl::Vec2 h{box->size.x * 0.5f, box->size.y * 0.5f};
        zl::Vec2 c = box->offset;
        zl::Vec2 p[4] = {m.apply({c.x - h.x, c.y - h.y}), m.apply({c.x + h.x, c.y - h.y}),
                         m.apply({c.x + h.x, c.y + h.y}), m.apply({c.x - h.x, c.y + h.y})};
        x0 = x1 = p[0].x;
        for (auto& q : p) {
            x0 = std::min(x0, q.x);
            x1 = std::max(x1, q.x);
        }
        return;
    }
    if (auto* s = first_sprite(o)) {
        zl::Rect r = s->bounds();
        x0 = r.x;
        x1 = r.x + r.w;
        return;
    }
    float x = o.position().x;
    x0 = x - 0.5f;
    x1 = x + 0.5f;
}

}  // namespace

Autopilot::Autopilot() : Autopilot(Settings{}) {}
Autopilot::Autopilot(Settings s) : settings_(s) {}
Autopilot::~Autopilot() = default;

const char* Autopilot::result_name(Result r) {
    switch (r) {
        case Running:
            return "running";
        case Victory:
            return "victory";
        case Crash:
            return "crash";
        case Caught:
            return "caught";
        case OutOfFuel:
            return "out_of_fuel";
        case Failed:
            return "failed";
    }
    return "running";
}

bool Autopilot::parse_policy(const std::string& name, uint64_t seed, Settings& s) {
    auto number = [&](size_t from, int lo, int hi, int& out) {
        const char* b = name.data() + from;
        const char* e = name.data() + name.size();
        auto [end, ec] = std::from_chars(b, e, out);
        return b != e && ec == std::errc() && end == e && out >= lo && out <= hi;
    };
    Settings out = s;
    out.stay_lane = -1;
    out.delay_sec = 0;
    out.hold_wheelie = false;
    out.noise_seed = seed;
    if (name == "autopilot" || name == "careful") {
    } else if (name == "wheelie") {
        out.hold_wheelie = true;
    } else if (name.rfind("human:", 0) == 0) {
        int ms = 0;
        if (!number(6, 0, 2000, ms)) return false;
        out.delay_sec = float(ms) / 1000.0f;
    } else if (name.rfind("stay:", 0) == 0) {
        int lane = 0;
        if (!number(5, 0, 3, lane)) return false;
        out.stay_lane = lane;
    } else {
        return false;
    }
    s = out;
    return true;
}

uint64_t Autopilot::next_random() {
    // splitmix64: the same numbers on every platform.
    uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

const Autopilot::View& Autopilot::perceived(double now) {
    if (settings_.delay_sec <= 0) return view_;
    if (redraw_at_ < 0) rng_ = settings_.noise_seed * 0xD1B54A32D192ED03ull + 0x8CB92BA72F3D8DD7ull;
    auto unit = [&] { return float(next_random() >> 40) / float(1ull << 24); };
    if (now >= redraw_at_) {
        lateness_ = 0.75f + 0.75f * unit();
        redraw_at_ = now + 0.4 + 0.4 * unit();
    }
    seen_.push_back({now, view_});
    const double then = now - double(settings_.delay_sec * lateness_);
    // The newest frame seen at or before then (the oldest kept while the run is younger).
    size_t keep = 0;
    while (keep + 1 < seen_.size() && seen_[keep + 1].time <= then) ++keep;
    // Frames older than the longest lateness are of no more use.
    const double oldest = now - double(settings_.delay_sec) * 1.5 - 0.1;
    size_t drop = 0;
    while (drop < keep && seen_[drop].time < oldest) ++drop;
    perceived_ = seen_[keep].view;
    seen_.erase(seen_.begin(), seen_.begin() + long(drop));
    // What the player knows of itself, it knows now.
    const View& v = view_;
    perceived_.found = v.found;
    perceived_.lanes = v.lanes;
    perceived_.lane = v.lane;
    perceived_.wheelie = v.wheelie;
    perceived_.braking = v.braking;
    perceived_.fallen = v.fallen;
    perceived_.can_brake = v.can_brake;
    perceived_.fuel = v.fuel;
    perceived_.out_of_fuel = v.out_of_fuel;
    perceived_.coins = v.coins;
    return perceived_;
}

// ---------------------------------------------------------------------------------------------
// the policy

float Autopilot::bump_clearance(const View& v) {
    float best = kNever;
    for (const Thing& b : v.bumps) {
        if (b.x1 + kGapPad < v.x0) continue;
        float gap = std::max(0.0f, b.x0 - kGapPad - v.x1);
        best = std::min(best, gap <= 0 ? 0 : (v.speed > 1e-3f ? gap / v.speed : kNever));
    }
    return best;
}

float Autopilot::clearance(const View& v, int lane, bool fast, bool bumps) {
    const float ahead_speed = fast ? std::max(v.speed, v.max_speed) : v.speed;
    float best = kNever;
    for (const Thing& h : v.hazards) {
        if (h.lane != lane) continue;
        float t = kNever;
        if (h.x0 - kGapPad > v.x1) {
            float closing = ahead_speed - h.speed;
            if (closing > 1e-3f) t = (h.x0 - kGapPad - v.x1) / closing;
        } else if (h.x1 + kGapPad < v.x0) {
            // Something behind catches up only if it is faster than the rider is now; in
            // another lane it is in the way while just behind.
            float closing = h.speed - v.speed;
            if (lane != v.lane && h.x1 + kTailPad > v.x0)
                t = 0;
            else if (closing > 1e-3f)
                t = (v.x0 - h.x1 - kGapPad) / closing;
        } else {
            t = 0;
        }
        best = std::min(best, t);
    }
    if (bumps)
        for (const Thing& b : v.bumps) {
            float closing = ahead_speed;
            if (b.x1 + kGapPad < v.x0 || closing <= 1e-3f) continue;
            best = std::min(best, std::max(0.0f, b.x0 - kGapPad - v.x1) / closing);
        }
    return best;
}

void Autopilot::add_dodge_ghosts(View& v, float within_sec) {
    std::vector<Thing> ghosts;
    for (const Thing& a : v.hazards) {
        if (!a.car || a.ghost) continue;
        float soonest = kNever;
        for (const Thing& b : v.hazards) {
            if (&a == &b || b.ghost || b.lane != a.lane || b.x0 < a.x1 - 0.01f) continue;
            float closing = a.speed - b.speed;
            float gap = std::max(0.0f, b.x0 - a.x1);
            if (gap <= 0)
                soonest = 0;
            else if (closing > 1e-3f)
                soonest = std::min(soonest, gap / closing);
        }
        if (soonest > within_sec) continue;
        // Rider lane i is layer 4 - i: layer "2" (lane 2) and "4" (lane 0) go to "3" (lane 1);
        // "3" goes to "2" or "4", by a draw we cannot see.
        int to[2] = {-1, -1};
        if (a.lane == 2 || a.lane == 0) to[0] = 1;
        if (a.lane == 1) to[0] = 0, to[1] = 2;
        for (int l : to) {
            if (l < 0 || l >= v.lanes) continue;
            Thing g = a;
            g.lane = l;
            g.ghost = true;
            ghosts.push_back(g);
        }
    }
    v.hazards.insert(v.hazards.end(), ghosts.begin(), ghosts.end());
}

bool Autopilot::racing(const View& v, const Settings& s) {
    return v.race && v.rival_gap > -s.race_margin;
}

namespace {

// One decision's view of the lanes: the rider's lane and each lane's clearance.
struct LanePlan {
    LanePlan(const Autopilot::View& seen, const Autopilot::Settings& settings)
        : v(seen), s(settings) {}
    const Autopilot::View& v;
    const Autopilot::Settings& s;
    int lanes = 1;
    int cur = 0;
    std::vector<float> clear;

    // Lanes between here and `to` are crossed for a few frames only, but must not meet anything
    // in that time.
    bool path_clear(int to) const {
        int step = to > cur ? 1 : -1;
        for (int l = cur + step; l != to; l += step)
            if (clear[l] < s.pass_margin_sec) return false;
        return true;
    }
    // The nearest lane clear for at least `need` s; ties go to the clearer, then the nearer lane.
    int nearest_clear(float need) const {
        int best = -1;
        for (int l = 0; l < lanes; ++l) {
            if (l == cur || clear[l] < need || !path_clear(l)) continue;
            if (best < 0) {
                best = l;
                continue;
            }
            int dl = std::abs(l - cur), db = std::abs(best - cur);
            if (dl < db || (dl == db && clear[l] > clear[best])) best = l;
        }
        return best;
    }
};

// Something meets the rider soon in its lane: the nearest safe lane, else the clearest one, else
// the brake.
void leave_the_lane(const LanePlan& p, Autopilot::Decision& d) {
    const Autopilot::View& v = p.v;
    const Autopilot::Settings& s = p.s;
    const float here = p.clear[p.cur];
    int to = p.nearest_clear(s.safe_horizon_sec);
    if (to >= 0) {
        d.target_lane = to;
        d.why = "avoid";
        return;
    }
    // Nothing is safe: the clearest lane that can be reached, if it is clearer than here.
    int alt = p.cur;
    for (int l = 0; l < p.lanes; ++l)
        if (l != p.cur && p.path_clear(l) && p.clear[l] > p.clear[alt] + 0.2f) alt = l;
    d.target_lane = alt;
    d.why = alt != p.cur ? "avoid, best of bad" : "trapped";
    if (alt == p.cur && here < s.brake_horizon_sec && v.can_brake && !v.braking) d.brake = true;
}

// The soonest pickup of the list that can be reached without meeting anything first; false if
// none.
bool go_for(const LanePlan& p, const std::vector<Autopilot::Thing>& pickups, const char* why,
            Autopilot::Decision& d) {
    const Autopilot::View& v = p.v;
    bool moved = false;
    float soonest = kNever;
    for (const Autopilot::Thing& c : pickups) {
        if (c.lane < 0 || c.lane >= p.lanes || c.x1 < v.x0) continue;
        float closing = v.speed - c.speed;
        float gap = std::max(0.0f, c.x0 - v.x1);
        float t = gap <= 0 ? 0 : (closing > 1e-3f ? gap / closing : kNever);
        if (t >= soonest || t >= kNever) continue;
        // It must be taken before whatever lies beyond it makes the rider leave.
        // Both at the speed now: the wheelie is let go for the lane change.
        if (c.lane != p.cur &&
            (Autopilot::clearance(v, c.lane) < t + p.s.fuel_margin_sec || !p.path_clear(c.lane)))
            continue;
        soonest = t;
        d.target_lane = c.lane;
        d.why = why;
        moved = true;
    }
    return moved;
}

// Trouble coming: leave early for a neighbour lane that is plainly better; false if none.
bool leave_early(const LanePlan& p, Autopilot::Decision& d) {
    if (!(p.clear[p.cur] < p.s.safe_horizon_sec)) return false;
    int to = p.nearest_clear(p.s.safe_horizon_sec + 0.5f);
    if (to < 0 || std::abs(to - p.cur) != 1) return false;
    d.target_lane = to;
    d.why = "early";
    return true;
}

// Back to the quiet lane, or beside it to wait for fuel; false when staying.
bool go_home(const LanePlan& p, Autopilot::Decision& d) {
    const Autopilot::View& v = p.v;
    const Autopilot::Settings& s = p.s;
    if (v.quiet_lane < 0 || v.quiet_lane >= p.lanes) return false;
    // Low on fuel, a can may come in any lane, only a second ahead: wait for it in the lane
    // beside the quiet lane, from where three lanes are near (its traffic is the fastest, so the
    // slowest to close in).
    int home = v.quiet_lane;
    const char* why = "quiet lane";
    if (v.fuel < s.fuel_low && p.lanes >= 3) {
        home = v.quiet_lane == 0 ? 1 : v.quiet_lane - 1;
        why = "wait for fuel";
    }
    // Waiting for fuel is not worth crossing the road for.
    const int reach = home == v.quiet_lane ? p.lanes : 1;
    if (!(p.cur != home && std::abs(home - p.cur) <= reach && p.clear[home] >= s.quiet_lane_sec &&
          p.path_clear(home)))
        return false;
    d.target_lane = home;
    d.why = why;
    return true;
}

// Wheelie: only in a lane that stays clear at top speed, and not where a parked police car
// would see it.
void choose_wheelie(const LanePlan& p, bool wheelie_now, Autopilot::Decision& d) {
    const Autopilot::View& v = p.v;
    const Autopilot::Settings& s = p.s;
    if (d.brake || v.braking || d.target_lane != p.cur || v.police_watching) return;
    float need = v.chased || Autopilot::racing(v, s)
                     ? s.wheelie_chased_sec
                     : (wheelie_now ? s.wheelie_hold_sec : s.wheelie_start_sec);
    d.wheelie = Autopilot::clearance(v, p.cur, true, true) >= need;
}

// The wheelie holder: down all the time but to brake, change lanes or cross a bump.
void hold_wheelie(const LanePlan& p, Autopilot::Decision& d) {
    const Autopilot::View& v = p.v;
    d.wheelie = !(d.brake || v.braking || d.target_lane != p.cur ||
                  Autopilot::bump_clearance(v) < p.s.bump_release_sec);
}

}  // namespace

Autopilot::Decision Autopilot::decide(const View& v, const Settings& s, bool wheelie_now) {
    Decision d;
    d.target_lane = v.lane;
    if (!v.found || v.fallen) {
        d.why = "down";
        return d;
    }
    if (v.out_of_fuel) {
        d.tap_continue = v.coins >= s.continue_cost;
        d.why = d.tap_continue ? "continue" : "no fuel";
        return d;
    }
    LanePlan p{v, s};
    p.lanes = std::max(1, v.lanes);
    p.cur = std::clamp(v.lane, 0, p.lanes - 1);
    d.target_lane = p.cur;
    p.clear.resize(p.lanes);
    for (int l = 0; l < p.lanes; ++l) p.clear[l] = clearance(v, l, wheelie_now);

    if (p.clear[p.cur] < s.avoid_horizon_sec) {
        leave_the_lane(p, d);
    } else {
        bool moved = false;
        if (v.fuel < s.fuel_low) moved = go_for(p, v.fuel_cans, "fuel", d);
        if (!moved && racing(v, s)) moved = go_for(p, v.turbos, "turbo", d);
        if (!moved) moved = leave_early(p, d);
        if (!moved) moved = go_home(p, d);
        if (!moved) d.why = "cruise";
    }
    // Past the top (a turbo) the speed falls by 5 a second: brake if it would still be there
    // at a bump.
    if (!d.brake && !v.braking && v.can_brake && v.speed > v.max_speed + 0.5f && !wheelie_now &&
        bump_clearance(v) < (v.speed - v.max_speed) / 5 + 0.25f)
        d.brake = true;
    if (s.hold_wheelie)
        hold_wheelie(p, d);
    else
        choose_wheelie(p, wheelie_now, d);
    return d;
}

// ---------------------------------------------------------------------------------------------
// seeing the level

bool Autopilot::bind(zl::World& w) {
    Gamemanager* gm = w.find_first<Gamemanager>(true);
    player* rider = nullptr;
    w.walk([&](zl::GameObject& o) {
        if (rider) return false;
        if (o.tag == "Player")
            if (auto* p = o.get<player>()) rider = p;
        return !rider;
    });
    if (!rider) return false;
    bound_ = true;
    const zl::Registry& r = zl::Registry::global();
    kinds_ = {r.of<motorpolice>(),  r.of<Gangester>(), r.of<carpolice>(),  r.of<vvv>(),
              r.of<car>(),          r.of<peple>(),     r.of<zl::Canvas>(), r.of<chock>(),
              r.of<lane_changer>(), r.of<weaver>(),    r.of<stop_go>()};
    rider_ = rider->ref<player>();
    if (gm) gm_ = gm->ref<Gamemanager>();
    level_ = gm ? gm->object().ref() : rider->object().ref();
    time_start_ = w.time().time;
    coins_start_ = coins_now_ = w.has_store() ? w.store().get_int("coin") : 0;
    return true;
}

// What one walk over the road carries from object to object.
struct Autopilot::RoadLook {
    RoadLook(View& seen, player& p) : v(seen), rider(p) {}
    View& v;
    player& rider;
    Gamemanager* gm = nullptr;
    float rx = 0;  // the rider's x
    float dt = 0;  // game seconds since the last look; 0 on the first
    zl::Camera* cam = nullptr;
    zl::Rect view_rect;
    float vx0 = 0, vx1 = 0;     // the x range seen: the screen's, or a window without a camera
    bool chaser_alive = false;  // a gangster or motor police: pedestrians then call nobody
    std::vector<Thing> callers;
    std::vector<int> passed;  // lanes where something from behind was seen passing the rider

    bool sees(float x0, float x1) const { return x1 >= vx0 && x0 <= vx1; }
    bool sees(zl::GameObject& o) const {
        float x0, x1;
        contact_extent(o, x0, x1);
        return sees(x0, x1);
    }
};

// The components of one object that the road walk looks for.
struct Autopilot::RoadKinds {
    motorpolice* mp = nullptr;
    Gangester* gang = nullptr;
    carpolice* parked = nullptr;
    vvv* police_car = nullptr;
    car* traffic = nullptr;
    bool walker = false;
    zulan::chock* attacker = nullptr;
    lane_changer* changer = nullptr;
    weaver* weaving = nullptr;
    stop_go* stopper = nullptr;
};

void Autopilot::look(zl::World& w) {
    View v;
    player* p = rider_.get();
    if (!p) {
        view_ = v;
        return;
    }
    v.found = true;
    see_lanes(w, v);
    see_rider(*p, v);
    see_fuel_and_coins(w, v);
    see_road(w, *p, v);
    add_dodge_ghosts(v);
    view_ = std::move(v);
}

void Autopilot::see_lanes(zl::World& w, View& v) {
    if (!spawner_ && !spawner_searched_) {
        spawner_searched_ = true;
        if (auto* sp = w.find_first<spawnObjects>(true)) spawner_ = sp->ref<spawnObjects>();
    }
    Gamemanager* gm = gm_.get();
    spawnObjects* spawner = spawner_.get();
    if (gm && !gm->waypoints.empty())
        v.lanes = int(gm->waypoints.size());
    else if (spawner && !spawner->points.empty())
        v.lanes = int(spawner->points.size());
    else
        v.lanes = 4;
    v.lanes = std::clamp(v.lanes, 1, 4);
    // Traffic keeps to layers "2".."4" and dodges only among them.
    if (lane_of_layer("1") < v.lanes) v.quiet_lane = lane_of_layer("1");
}

void Autopilot::see_rider(player& p, View& v) {
    zl::GameObject& ro = p.object();
    zl::SpriteRenderer* rs = p.sprite_render ? p.sprite_render.get() : first_sprite(ro);
    int lane = rs ? lane_of_layer(rs->sorting_layer) : -1;
    v.lane = std::clamp(lane >= 0 ? lane : p.indexWaypoint, 0, v.lanes - 1);
    contact_extent(ro, v.x0, v.x1);
    v.fallen = p.isfall;
    // The rider's own speed: a pin sets it to 0, a brake to 2. (While the behaviour is disabled
    // for the out-of-fuel countdown the autopilot does not steer anyway.)
    v.speed = p.isfall ? 0 : p.normal_speed;
    v.max_speed = p.Max_Speed;
    v.wheelie = p.increaceSpeed;
    v.braking = p.isbreak;
    v.can_brake = !p.lent || p.lent->fill_amount < 1;
}

void Autopilot::see_fuel_and_coins(zl::World& w, View& v) {
    Gamemanager* gm = gm_.get();
    zl::Image* fuel_bar = gm && gm->bar_petrol ? gm->bar_petrol.get() : fuel_bar_.get();
    if (!fuel_bar && !fuel_bar_searched_) {
        // Looked up by name once, quietly: a level without the bar has a full tank for us.
        fuel_bar_searched_ = true;
        w.walk([&](zl::GameObject& o) {
            if (o.name == "bar_petrol")
                if (auto* img = o.get<zl::Image>()) fuel_bar_ = img->ref<zl::Image>();
            return !fuel_bar_;
        });
        fuel_bar = fuel_bar_.get();
    }
    v.fuel = fuel_bar ? fuel_bar->fill_amount : 1;
    v.out_of_fuel = gm && gm->empty_fule;
    v.coins = w.has_store() ? w.store().get_int("coin") : 0;
}

void Autopilot::see_road(zl::World& w, player& p, View& v) {
    const double now = w.time().time;
    RoadLook r{v, p};
    r.gm = gm_.get();
    r.dt = last_look_time_ >= 0 ? float(now - last_look_time_) : 0;
    // A stunned rider cannot steer: a fall during the stun (or just after) is the stun's. A
    // homing attacker clings to the rider as its child; a pin stops it dead with its behaviour
    // off. Looked at up to the frame the fall is first seen.
    if (fall_time_ < 0) {
        const char* stun = nullptr;
        for (auto& c : p.object().children())
            if (auto* a = c->get<zulan::chock>(); a && a->isattack) stun = "attacker";
        if (!stun && !p.isfall && !p.enabled() && p.normal_speed == 0 && !v.out_of_fuel)
            stun = "pin";
        if (stun) {
            stun_ = stun;
            stun_until_ = now + kStunAfterSec;
        }
    }
    seen_x_.clear();
    if (!camera_)
        if (auto* c = zl::Camera::main(w)) camera_ = c->ref<zl::Camera>();
    r.cam = camera_.get();
    r.rx = p.object().position().x;
    if (r.cam) {
        r.view_rect = r.cam->view_rect(w.input().screen_size);
        r.vx0 = r.view_rect.x;
        r.vx1 = r.view_rect.x + r.view_rect.w;
    } else {
        r.vx0 = r.rx - settings_.look_behind;
        r.vx1 = r.rx + kLookAhead;
    }

    w.walk([&](zl::GameObject& o) { return see_object(o, r); });
    if (!r.chaser_alive) v.hazards.insert(v.hazards.end(), r.callers.begin(), r.callers.end());
    see_warnings(w, v, r);
    last_x_.swap(seen_x_);
    last_look_time_ = now;
}

bool Autopilot::road_kinds(zl::GameObject& o, RoadKinds& k) const {
    // Components by their registered type: a pointer compare per component, no casts.
    for (auto& c : o.components()) {
        const zl::TypeInfo* t = c->type();
        if (!t) continue;
        if (t == kinds_.canvas) return false;  // the HUD holds nothing on the road
        if (t == kinds_.motorpolice)
            k.mp = static_cast<motorpolice*>(c.get());
        else if (t == kinds_.gangster)
            k.gang = static_cast<Gangester*>(c.get());
        else if (t == kinds_.carpolice)
            k.parked = static_cast<carpolice*>(c.get());
        else if (t == kinds_.vvv)
            k.police_car = static_cast<vvv*>(c.get());
        else if (t == kinds_.car)
            k.traffic = static_cast<car*>(c.get());
        else if (t == kinds_.peple)
            k.walker = true;
        else if (t == kinds_.chock)
            k.attacker = static_cast<zulan::chock*>(c.get());
        else if (t == kinds_.lane_changer)
            k.changer = static_cast<lane_changer*>(c.get());
        else if (t == kinds_.weaver)
            k.weaving = static_cast<weaver*>(c.get());
        else if (t == kinds_.stop_go)
            k.stopper = static_cast<stop_go*>(c.get());
    }
    return true;
}

bool Autopilot::see_object(zl::GameObject& o, RoadLook& r) {
    if (!o.active_in_hierarchy()) return false;
    if (&o == &r.rider.object()) return false;
    RoadKinds k;
    if (!road_kinds(o, k)) return false;
    keep_score(o, k);
    if (o.tag == "Enemy" && r.gm && r.gm->Fait_boss) see_rival(o, r);
    if (k.attacker) {
        see_attacker(o, *k.attacker, r);
        return false;  // its children are no road things
    }
    if (k.mp) see_chaser(o, k.mp->isfinished, r);
    if (k.gang) see_chaser(o, k.gang->isfinished, r);
    if (k.parked && !k.parked->iscreate) see_parked_police(o, r);
    if (o.tag == "bump speed") {
        see_speed_bump(o, r);
        return true;
    }
    see_lane_thing(o, k, r);
    return true;
}

void Autopilot::keep_score(zl::GameObject& o, const RoadKinds& k) {
    if (k.mp || k.gang || (k.police_car && k.police_car->followplayer)) chasers_.insert(o.id());
}

void Autopilot::see_warnings(zl::World& w, View& v, const RoadLook& r) {
    const double now = w.time().time;
    // The HUD's markers: a parked police car ahead ("bg_P"), a police chaser ("bg_W") or a
    // gangster ("bg_G") off screen behind.
    if (!icons_searched_) {
        icons_searched_ = true;
        const char* names[3] = {"bg_P", "bg_W", "bg_G"};
        for (int i = 0; i < 3; ++i)
            if (zl::GameObject* o = w.find_including_inactive(names[i]))
                if (auto* img = o->get<zl::Image>()) icons_[i] = img->ref<zl::Image>();
    }
    auto lit = [](const zl::Ref<zl::Image>& r) {
        const zl::Image* img = r.get();
        return img && img->object().active_in_hierarchy() && img->color.a > 0;
    };
    if (lit(icons_[0])) v.police_watching = true;
    if (lit(icons_[1]) || lit(icons_[2])) v.chased = true;

    // A truck warning: each icon it shows stands beside the lane the truck comes in.
    if (!truck_warning_ && !truck_warning_searched_) {
        truck_warning_searched_ = true;
        if (auto* script = w.find_first<lvl_9>(true))
            if (script->warrning_car) truck_warning_ = script->warrning_car;
    }
    Gamemanager* gm = gm_.get();
    zl::GameObject* warning = truck_warning_.get();
    if (warning && r.cam && gm && !gm->waypoints.empty()) {
        const zl::Vec2 screen = w.input().screen_size;
        for (auto& icon : warning->children()) {
            if (!icon->active_in_hierarchy()) continue;
            auto* rt = icon->get<zl::RectTransform>();
            if (!rt) continue;
            zl::Rect c = rt->canvas_rect();
            zl::Vec2 at = r.cam->screen_to_world(
                zl::canvas_to_screen(w, {c.x + c.w / 2, c.y + c.h / 2}), screen);
            int lane = 0;
            for (int l = 1; l < v.lanes && l < int(gm->waypoints.size()); ++l)
                if (std::abs(gm->waypoints[size_t(l)].y - at.y) <
                    std::abs(gm->waypoints[size_t(lane)].y - at.y))
                    lane = l;
            warned_until_[lane] = now + settings_.warning_memory_sec;
        }
    }
    for (int l : r.passed)
        if (l >= 0 && l < 4) warned_until_[l] = -1;
    for (int l = 0; l < v.lanes && l < 4; ++l) {
        if (warned_until_[l] < now) continue;
        Thing t;
        t.lane = l;
        t.x1 = std::min(r.vx0, v.x0 - kGapPad - 0.01f);
        t.x0 = t.x1 - 4;
        t.speed = v.speed + settings_.warned_closing;
        v.hazards.push_back(t);
    }
}

void Autopilot::see_rival(zl::GameObject& o, RoadLook& r) {
    // A boss race is known from its start; the rival is where it was last seen.
    r.v.race = true;
    if (r.sees(o)) {
        rival_seen_ = true;
        rival_gap_seen_ = o.position().x - r.rx;
    }
    r.v.rival_gap = rival_seen_ ? rival_gap_seen_ : kLookAhead;
}

void Autopilot::see_attacker(zl::GameObject& o, const zulan::chock& attacker, RoadLook& r) {
    // Head-on in the lane it locked on to; once it clings it is no road thing.
    auto* sr = o.get<zl::SpriteRenderer>();
    int l = sr ? lane_of_layer(sr->sorting_layer) : -1;
    if (!attacker.isattack && l >= 0 && l < r.v.lanes && r.sees(o)) {
        Thing t;
        float x = o.position().x;
        t.x0 = x - 0.45f;
        t.x1 = x + 0.45f;
        t.lane = l;
        t.speed = x > r.rx ? -attacker.speed : attacker.speed;
        r.v.hazards.push_back(t);
    }
}

void Autopilot::see_chaser(zl::GameObject& o, bool finished, RoadLook& r) {
    r.chaser_alive = true;
    if (finished)
        r.v.caught = true;
    else if (r.sees(o))
        r.v.chased = true;
}

void Autopilot::see_parked_police(zl::GameObject& o, RoadLook& r) {
    if (r.sees(o)) r.v.police_watching = true;
}

void Autopilot::see_speed_bump(zl::GameObject& o, RoadLook& r) {
    // A speed bump throws a rider at or past the wheelie's top speed, in any lane.
    Thing t;
    contact_extent(o, t.x0, t.x1);
    if (o.position().x > r.rx && r.sees(t.x0, t.x1)) r.v.bumps.push_back(t);
}

void Autopilot::see_lane_thing(zl::GameObject& o, const RoadKinds& k, RoadLook& r) {
    const bool is_car = o.tag == "car";
    const bool is_obstacle = o.tag == "obstacle";
    const bool is_fuel = o.tag == "fule";
    const bool is_caller = o.tag == "peple";
    const bool is_pin = o.tag == "pin";
    const bool is_turbo = o.tag == "turbo";
    // Oil throws the rider a lane and gravel slows it for the traffic behind: kept out of, like
    // an obstacle.
    const bool is_slip = o.tag == "oil" || o.tag == "gravel";
    if (!is_car && !is_obstacle && !is_fuel && !is_caller && !is_pin && !is_turbo && !is_slip)
        return;
    Thing t;
    contact_extent(o, t.x0, t.x1);
    if (!r.sees(t.x0, t.x1)) return;
    t.speed = speed_of(o, o.position().x, r.dt);
    // Lane rules as the contacts test them: a car by the first sprite in its hierarchy, the
    // others by the sprite on the object itself.
    zl::SpriteRenderer* s = is_car ? first_sprite(o) : o.get<zl::SpriteRenderer>();
    if (!s) return;
    if (is_car && !see_car(k, t, r)) return;
    if (is_caller) {
        see_pedestrian(k, t, r);
        return;
    }
    t.lane = lane_of_layer(s->sorting_layer);
    if (t.lane < 0 || t.lane >= r.v.lanes) return;
    if (is_fuel || is_turbo || is_pin) {
        auto* box = o.get<zl::BoxCollider>();
        if (box && !box->enabled()) return;  // already taken, or already met
    }
    if (is_fuel) {
        r.v.fuel_cans.push_back(t);
    } else if (is_turbo) {
        r.v.turbos.push_back(t);
    } else {
        // Something from behind that has gone past the rider (a truck it was warned of).
        if (is_car && t.x0 > r.v.x1 && t.speed > r.v.speed + 1) r.passed.push_back(t.lane);
        r.v.hazards.push_back(t);
        if (is_car) see_lane_moves(k, t, r);
    }
}

bool Autopilot::see_car(const RoadKinds& k, Thing& t, RoadLook& r) {
    if (vvv* police_car = k.police_car) {
        if (police_car->isfinished) r.v.caught = true;
        if (police_car->followplayer) {
            // A chasing police car takes the rider's lane whatever it does (off screen the HUD's
            // icon tells of it).
            if (!police_car->isfinished) r.v.chased = true;
            return false;
        }
        t.speed = police_car->speed;
    } else if (k.traffic) {
        // Hazard lamps on: it is braking to a halt, so it is met as if standing.
        t.speed = k.stopper && k.stopper->stopping ? 0.0f : k.traffic->speed;
    }
    t.car = true;
    return true;
}

void Autopilot::see_lane_moves(const RoadKinds& k, const Thing& t, RoadLook& r) {
    // Spawner lane l is rider lane 3 - l.
    auto also_in = [&](int spawner_lane) {
        int lane = 3 - spawner_lane;
        if (spawner_lane < 0 || lane < 0 || lane >= r.v.lanes || lane == t.lane) return;
        Thing g = t;
        g.lane = lane;
        g.ghost = true;
        r.v.hazards.push_back(g);
    };
    if (k.changer && k.changer->signalling) also_in(k.changer->to_lane);
    if (k.weaving && k.weaving->other >= 0)
        also_in(3 - t.lane == k.weaving->home ? k.weaving->other : k.weaving->home);
}

void Autopilot::see_pedestrian(const RoadKinds& k, Thing& t, RoadLook& r) {
    // A "peple" pedestrian calls a gangster on a rider in the top lane, layer "1".
    if (!k.walker) return;
    t.lane = lane_of_layer("1");
    if (t.lane < r.v.lanes) r.callers.push_back(t);
}

float Autopilot::speed_of(zl::GameObject& o, float x, float dt) {
    // A body driven by physics (a truck) says its speed; its x changes only on frames
    // with a physics step, so a difference of positions would read 0 on the others.
    for (const zl::GameObject* b = &o; b; b = b->parent())
        if (auto* rb = b->get<zl::Rigidbody>(); rb && rb->body_type == zl::RigidbodyType::Dynamic)
            return rb->velocity().x;
    seen_x_[o.id()] = x;
    auto it = last_x_.find(o.id());
    if (it == last_x_.end() || dt <= 0) return 0.0f;
    return (x - it->second) / dt;
}

void Autopilot::name_cause() {
    switch (result_) {
        case Running:
        case Victory:
            cause_.clear();
            return;
        case Failed:
            cause_ = "rival";
            return;
        case OutOfFuel:
            cause_ = "fuel";
            return;
        case Crash:
        case Caught:
            break;
    }
    const player* p = rider_.get();
    if (stun_ && fall_time_ >= 0 && fall_time_ <= stun_until_)
        cause_ = stun_;
    else if (p && p->fall_cause)
        cause_ = p->fall_cause;
    else
        cause_ = "unknown";
}

void Autopilot::update_result(zl::World& w) {
    const double now = w.time().time;
    Gamemanager* gm = gm_.get();
    if (gm && gm->isvictory) {
        if (shown(gm->victory_panel)) {
            result_ = Victory;
            victory_coins_ = gm->wheelie_coins();
            return;
        }
        if (shown(gm->panel_Failure)) {
            result_ = Failed;
            return;
        }
        // A level without either panel: the flag alone decides.
        if (!gm->victory_panel && !gm->panel_Failure) {
            result_ = Victory;
            return;
        }
    }
    if (view_.out_of_fuel) {
        if (!saw_out_of_fuel_) fuel_out_since_ = now;
        saw_out_of_fuel_ = true;
        if (now - fuel_out_since_ > kOutOfFuelWaitSec) {
            result_ = OutOfFuel;
            return;
        }
    } else {
        saw_out_of_fuel_ = false;
    }
    if (view_.fallen) {
        if (fall_time_ < 0) fall_time_ = now;
        if (view_.caught) {
            result_ = Caught;
            return;
        }
        if ((gm && shown(gm->panel_gameOver)) || now - fall_time_ > settings_.fall_panel_wait_sec)
            result_ = Crash;
    }
}

// ---------------------------------------------------------------------------------------------
// acting

void Autopilot::find_buttons(zl::World& w) {
    buttons_.clear();
    buttons_scanned_ = true;
    buttons_scanned_frame_ = w.time().frame_count;
    for (zl::Button* b : w.find_all<zl::Button>(true)) {
        const std::vector<zl::Binding>* lists[3] = {&b->on_click, &b->on_press, &b->on_release};
        for (int l = 0; l < 3; ++l)
            for (const zl::Binding& bind : *lists[l])
                buttons_[bind.handler].push_back({b->ref<zl::Button>(), l});
        // A button named after its handler, without a binding of that name, works by a click.
        if (!buttons_.count(b->object().name))
            buttons_[b->object().name].push_back({b->ref<zl::Button>(), 0});
    }
}

bool Autopilot::use_button(zl::World& w, const char* handler) {
    auto it = buttons_.find(handler);
    bool stale = !buttons_scanned_ || it == buttons_.end();
    if (!stale)
        for (auto& u : it->second)
            if (!u.button) stale = true;
    if (stale &&
        (!buttons_scanned_ || w.time().frame_count >= buttons_scanned_frame_ + kRescanFrames)) {
        find_buttons(w);
        it = buttons_.find(handler);
    }
    if (it == buttons_.end()) return false;
    // A finger only reaches a button on screen.
    for (auto& u : it->second) {
        zl::Button* b = u.button.get();
        if (!b || !b->object().active_in_hierarchy() || !b->enabled() || !b->interactable) continue;
        zl::use_button(*b, u.list == 0   ? zl::ButtonUse::Click
                           : u.list == 1 ? zl::ButtonUse::Press
                                         : zl::ButtonUse::Release);
        return true;
    }
    return false;
}

zl::Vec2 Autopilot::swipe_point(zl::World& w) const {
    // Somewhere on the road picture that no button or panel covers.
    const zl::Vec2 size = w.input().screen_size;
    const zl::Vec2 spots[] = {{0.5f, 0.5f},  {0.5f, 0.65f}, {0.35f, 0.55f}, {0.65f, 0.55f},
                              {0.5f, 0.35f}, {0.2f, 0.5f},  {0.8f, 0.5f},   {0.5f, 0.8f}};
    for (auto f : spots) {
        zl::Vec2 p{size.x * f.x, size.y * f.y};
        if (!zl::ui_hit_test(w, p)) return p;
    }
    return {size.x * 0.5f, size.y * 0.5f};
}

void Autopilot::end_input(zl::World& w) {
    if (swipe_stage_ > 0) w.input().touch_end(swipe_id_);
    swipe_stage_ = 0;
    if (wheelie_down_) use_button(w, "btn_relise_tak1");
    wheelie_down_ = false;
}

void Autopilot::act(zl::World& w) {
    zl::Input& in = w.input();
    const Decision& d = decision_;

    // The swipe: one stage per frame.
    if (swipe_stage_ == 1) {
        in.touch_move(swipe_id_, swipe_at_ + zl::Vec2{0, swipe_dir_ * settings_.swipe_px});
        swipe_stage_ = 2;
    } else if (swipe_stage_ == 2) {
        in.touch_end(swipe_id_);
        swipe_stage_ = 0;
    } else if (!view_.fallen && !view_.out_of_fuel && d.target_lane != view_.lane) {
        swipe_dir_ = d.target_lane > view_.lane ? 1 : -1;
        swipe_at_ = swipe_point(w);
        // Ids of their own, far from the platform's and the harness's.
        swipe_id_ = 0x5a0000 + swipes_;
        in.touch_begin(swipe_id_, swipe_at_);
        swipe_stage_ = 1;
        ++swipes_;
    }

    // The wheelie button, held while the decision says so. A press during a brake is ignored by
    // the rider and a release then too, so both wait for the brake to end.
    if (wheelie_down_ && !view_.wheelie && !view_.braking) {
        // The press did not take (the rider was busy): let go and try again next frame.
        use_button(w, "btn_relise_tak1");
        wheelie_down_ = false;
    } else if (d.wheelie && !wheelie_down_ && !view_.braking) {
        if (use_button(w, "btn_click_tak1")) wheelie_down_ = true;
    } else if (!d.wheelie && wheelie_down_ && !view_.braking) {
        use_button(w, "btn_relise_tak1");
        wheelie_down_ = false;
    }

    if (d.brake && !view_.braking) use_button(w, "btn_Break");
    if (d.tap_continue) use_button(w, "btn_Ads");
}

void Autopilot::step(zl::World& w) {
    if (result_ != Running) return;
    if (!bound_) {
        if (!bind(w)) return;
    } else if (!level_) {
        // The level's objects are gone: the out-of-fuel countdown reloaded the scene.
        if (!saw_out_of_fuel_)
            zl::log::warn(
                "autopilot: the level was left without a known end; counted as out of fuel");
        result_ = OutOfFuel;
        name_cause();
        swipe_stage_ = 0;
        wheelie_down_ = false;
        return;
    }
    time_sec_ = w.time().time - time_start_;
    coins_now_ = w.has_store() ? w.store().get_int("coin") : 0;
    look(w);
    update_result(w);
    if (result_ != Running) {
        name_cause();
        end_input(w);
        return;
    }
    if (settings_.stay_lane >= 0) {
        decision_ = Decision{};
        decision_.target_lane = std::clamp(settings_.stay_lane, 0, std::max(0, view_.lanes - 1));
        decision_.why = "stay";
    } else {
        decision_ = decide(perceived(w.time().time), settings_, wheelie_down_);
    }
    act(w);
}

}  // namespace zulan
