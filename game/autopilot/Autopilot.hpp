#pragma once
// Plays a story ride level the way a player would: it looks at the world, decides, and then only
// touches the screen (vertical swipes change lane) and works the level's buttons (wheelie, brake,
// the out-of-fuel continue). It never writes a game field, so what it drives is exactly the code
// a finger drives.
//
// Call step(world) once per frame, before world.frame(). Each step:
//   1. sees the level as a player does: the rider tagged "Player", the HUD (fuel bar, coins, the
//      chaser icon "bg_W", a level script's truck warning), and of the road only what the main
//      camera shows (one walk over the scene), and updates the result;
//   2. decides (decide(), a pure function of what it saw, tested on its own);
//   3. acts: advances the swipe in progress or starts one, presses or releases a button.
//
// A swipe takes three frames: finger down, a 60 px move in y (the rider's threshold is 15 px in
// one frame), finger up. The rider changes lane on the move frame; the lane is its sprite's
// sorting layer, so the change is at once for contacts even though the ride glides to the lane.
//
// Lanes here count like the rider's waypoints: 0 is the nearest lane (sorting layer "4"), larger is
// farther; lane i is layer "4 - i".
//
// What it sees: a road thing counts once its contact extent is on screen (without a camera, up to
// look_behind units behind and 80 ahead). Off screen it knows only what the HUD says: a parked
// police car ahead while "bg_P" shows, a chaser behind while "bg_W" or "bg_G" shows; a truck coming
// from behind in the lane at the height of a shown truck warning, remembered (a thing just behind
// the screen's left edge, closing at warned_closing) until a truck is seen passing in that lane or
// warning_memory_sec have gone; in a boss race, the rival where it was last seen.
//
// The policy (decide), each frame, on the lane's clearance: the seconds until the rider meets
// a car or obstacle in that lane at the closing speed (things ahead that are slower, things
// behind that are faster; a car about to run into something slower in its lane is also expected
// in the lanes the traffic rule may send it to):
//   - out of fuel: tap the continue when the saved coins reach its price, else wait;
//   - own lane clearance under avoid_horizon_sec: move to the nearest lane clear for
//     safe_horizon_sec, crossing only lanes clear for pass_margin_sec; if none, the clearest
//     reachable lane; if trapped and close, brake (while the brake pad lasts);
//   - fuel bar under fuel_low: the lane of the soonest fuel can whose lane stays clear
//     fuel_margin_sec past it (at the speed now: the wheelie is let go for the change);
//   - trouble within safe_horizon_sec and a plainly better neighbour lane: move early;
//   - otherwise back to the quiet lane (layer "1", where only obstacles stand) once it is clear
//     for quiet_lane_sec: among three lanes of traffic the rider is soon boxed in, while a static
//     obstacle in the quiet lane is always seen coming. Under fuel_low the lane beside it is
//     home instead, if at most a lane away: a can appears about a second ahead in any lane;
//   - wheelie (the "btn_click_tak1" button, which also counts wheelie distance) while the lane is
//     clear at top speed for wheelie_start_sec (kept down to wheelie_hold_sec, wheelie_chased_sec
//     with a chaser behind), never with a parked police car near the screen (it would call a
//     motor police unit), never while braking;
//   - traffic that moves across lanes is seen where it is going too: a car whose blinker is on
//     (lane_changer) also stands in the lane it signals, a weaving motorbike (weaver) in both
//     lanes it weaves between; a van with its hazard lamps on (stop_go) is taken as standing;
//     oil ("oil", it throws the rider a lane) and gravel ("gravel", it slows the rider for the
//     traffic behind) are avoided like obstacles;
//   - a "peple" pedestrian is a hazard for the top lane (layer "1"): it would call a gangster;
//   - pins and dropped boxes ("pin") are standing hazards in their lane; a homing attacker
//     (chock) is a hazard coming head-on in the lane it locked on to, so the rider leaves that
//     lane before it arrives (it then misses) or, with nowhere to go, waits out the stun;
//     trucks are seen coming from behind (up to look_behind units); a speed bump lies across
//     every lane and throws a rider at or above the wheelie's top speed: the wheelie is let go
//     before it (the speed then falls below the top at once), and a rider past the top (a turbo)
//     that would still be there at the bump brakes;
//   - in a boss race, while the rival is ahead or close behind, the rider takes shorter
//     wheelie clearances and goes for turbo pickups the way it goes for fuel cans.
//
// The result comes from the level manager and the chasers: victory when `isvictory` is set and
// the victory panel is shown; failed for a lost boss race (the failure panel); caught when the
// rider is down and a chaser has `isfinished`; crash when the rider is down and the game-over
// panel is shown (or no panel came within fall_panel_wait_sec); out of fuel when the level is
// reloaded (the countdown ran out) or stays out of fuel past the countdown.
//
// A lost ride names its cause (cause()): what threw or caught the rider (the rider's
// `fall_cause`: car, truck, obstacle, bump, police, gangster), or the stun it was in when it fell
// (attacker: a homing attacker clinging; pin: a pin's stop), rival for a lost race, fuel for an
// empty tank. chases() counts the chases started against the rider: each police car in traffic
// that took up the chase, each motor police unit and each gangster that came out. Both are read
// from the whole scene, not only what the policy sees.
//
// The players it stands for (Settings):
//   - careful (the default): sees the screen as it is;
//   - human (delay_sec > 0, "--policy human:<ms>"): the careful player seeing the road late, a
//     stand-in for a first-time player: each frame it decides on the screen as it was delay_sec
//     x f ago, f drawn from [0.75, 1.5] and drawn again every 0.4 to 0.8 s of game time (reaction
//     times vary, and run long more often than short); what it knows of itself (its lane, the
//     wheelie and brake it holds, the HUD's fuel and coins) it knows now;
//   - wheelie (hold_wheelie, "--policy wheelie"): steers and brakes like the careful player and
//     holds the wheelie from its first chance on, letting go only while it brakes, changes lanes
//     or has a speed bump within bump_release_sec, and pressing again once past;
//   - stay (stay_lane): takes one lane and then touches nothing.
//
// Deterministic: no wall clock; the human model draws from its own generator seeded with
// noise_seed, never from the world's (the world's random stream stays the game's).
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/input.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/world.hpp"

namespace zl {
class Button;
class Image;
class Camera;
struct TypeInfo;
}  // namespace zl

namespace zulan {

class player;
class Gamemanager;
class spawnObjects;
class chock;

class Autopilot {
  public:
    // Append only: tools print these by name.
    enum Result { Running, Victory, Crash, Caught, OutOfFuel, Failed };

    struct Settings {
        // A hazard that meets the rider in its lane sooner than this makes it leave the lane, s.
        float avoid_horizon_sec = 1.6f;
        // A lane to move into must stay clear at least this long, s.
        float safe_horizon_sec = 2.2f;
        // A lane crossed on the way to another must stay clear this long, s (a swipe is 3 frames).
        float pass_margin_sec = 0.4f;
        // Below this the rider brakes when no lane is better, s.
        float brake_horizon_sec = 0.7f;
        // A wheelie starts when the lane is clear this long at top speed, and is let go when the
        // clearance drops below the hold value, s. A chased rider takes shorter clearances.
        float wheelie_start_sec = 3.5f;
        float wheelie_hold_sec = 2.4f;
        float wheelie_chased_sec = 1.4f;
        // The lane traffic never drives in is taken back when it stays clear this long, s.
        float quiet_lane_sec = 3.0f;
        // Fuel bar fill below which fuel cans are worth a lane change.
        float fuel_low = 0.6f;
        // A can's lane must stay clear this long after the can is reached, s: long enough to
        // leave again, since the tank may not last without it.
        float fuel_margin_sec = 0.5f;
        // A rider down this long without the game-over panel is a result anyway, s.
        float fall_panel_wait_sec = 2.5f;
        // Price of the out-of-fuel continue, coins.
        int continue_cost = 200;
        // In a boss race the rival counts as a threat from this far behind the rider, units.
        float race_margin = 60;
        // Things behind the rider are watched this far back (trucks come from 30 behind), units.
        float look_behind = 35;
        // Screen pixels of a lane-change swipe in one frame.
        float swipe_px = 60;
        // The "stay" strategy when 0 or more: go to this lane (0 the nearest) at the start and
        // then touch nothing: no lane change, brake, wheelie or continue. A level that such a
        // player wins pays for sitting still.
        int stay_lane = -1;
        // The human model: the road is seen this late, s (0: at once), with timing noise drawn
        // from a generator seeded with noise_seed.
        float delay_sec = 0;
        uint64_t noise_seed = 1;
        // The wheelie holder: hold the wheelie except to brake, change lanes or cross a bump
        // nearer than bump_release_sec at the speed now.
        bool hold_wheelie = false;
        float bump_release_sec = 1.0f;
        // A truck warning is remembered this long, s, as a thing closing from just behind the
        // screen at this many units/s over the rider's speed.
        float warning_memory_sec = 15;
        float warned_closing = 6;
    };

    // A policy by name, as the command line gives it: "autopilot" (or "careful"),
    // "human:<ms>" (ms 0 to 2000), "wheelie", "stay:<lane>" (0 to 3). False, with s untouched,
    // for anything else. The seed is the human model's noise seed.
    static bool parse_policy(const std::string& name, uint64_t seed, Settings& s);

    // Something on the road the rider must not meet in its lane. x0/x1 is its contact extent,
    // speed its forward speed, units/s.
    struct Thing {
        int lane = 0;
        float x0 = 0, x1 = 0;
        float speed = 0;
        bool car = false;    // a traffic car: it dodges into a neighbour lane when blocked
        bool ghost = false;  // where a blocked car is about to dodge to, not where it is
    };

    // What one step saw.
    struct View {
        bool found = false;   // a rider and a level manager are in the scene
        int lanes = 0;        // lanes the rider may use
        int lane = 0;         // the rider's lane (from its sprite's sorting layer)
        int quiet_lane = -1;  // the lane no traffic drives or dodges into (layer "1"), or -1
        float x0 = 0, x1 = 0;
        float speed = 0;       // forward speed now, units/s (0 while the rider is held still)
        float max_speed = 0;   // top wheelie speed, units/s
        bool wheelie = false;  // the rider is accelerating in a wheelie
        bool braking = false;
        bool fallen = false;
        bool can_brake = true;  // the brake pad is not worn out
        float fuel = 1;         // fuel bar fill, 0..1
        bool out_of_fuel = false;
        int coins = 0;        // saved "coin"
        bool chased = false;  // a chaser is after the rider
        bool caught = false;  // a chaser has caught the rider
        bool police_watching =
            false;                   // a parked police car near the screen would call on a wheelie
        bool race = false;           // a boss race with its rival on the road
        float rival_gap = 0;         // rival x minus rider x, units (race only)
        std::vector<Thing> turbos;   // turbo pickups not yet taken
        std::vector<Thing> hazards;  // cars and obstacles (and pedestrians who call a gangster)
        std::vector<Thing> bumps;    // speed bumps ahead (lane unused: they lie across the road)
        std::vector<Thing> fuel_cans;
    };

    struct Decision {
        int target_lane = 0;
        bool wheelie = false;
        bool brake = false;
        bool tap_continue = false;
        const char* why = "";
    };

    Autopilot();
    explicit Autopilot(Settings s);
    ~Autopilot();

    void step(zl::World& world);

    Result result() const { return result_; }
    // A rider has been found and the level is being played.
    bool bound() const { return bound_; }
    // Game seconds since the level was first seen.
    double time_sec() const { return time_sec_; }
    // Saved "coin" now minus at the first step that saw the level; after a victory also the
    // wheelie-distance coins its panel pays.
    int coins_earned() const { return coins_now_ - coins_start_ + victory_coins_; }
    int lane_changes() const { return swipes_; }
    // What ended a lost ride (see above): "" while running and after a victory; "unknown" for a
    // fall the game gave no cause for.
    const std::string& cause() const { return cause_; }
    int chases() const { return int(chasers_.size()); }
    const View& view() const { return view_; }
    const Decision& decision() const { return decision_; }
    const Settings& settings() const { return settings_; }

    static const char* result_name(Result r);

    // The policy. Seconds until the rider meets something in the lane at its speed (a large
    // number when never); the hazard list decides, and `fast` plans with the wheelie's top speed.
    // With `bumps`, speed bumps count too (they lie across every lane, so they decide the
    // wheelie, never the lane).
    static float clearance(const View& v, int lane, bool fast = false, bool bumps = false);
    static Decision decide(const View& v, const Settings& s, bool wheelie_now);
    // Seconds until the rider reaches the nearest speed bump ahead at its speed now (a large
    // number when none).
    static float bump_clearance(const View& v);
    // A boss race whose rival is ahead of the rider or close behind it.
    static bool racing(const View& v, const Settings& s);
    // Adds, for each car about to meet a slower thing in its lane within `within_sec`, ghosts in
    // the lanes the traffic lane rule may send it to (layer "2" and "4" go to "3"; "3" to either).
    static void add_dodge_ghosts(View& v, float within_sec = 1.5f);

  private:
    struct ButtonUse {
        zl::Ref<zl::Button> button;
        int list = 0;  // 0 on_click, 1 on_press, 2 on_release
    };

    struct RoadLook;  // what one walk over the road carries along
    struct Seen {     // one frame's view, kept for the human model
        double time = 0;
        View view;
    };
    struct RoadKinds;  // the components of one road object that count

    bool bind(zl::World& w);
    // Sees the level into view_: the lanes, the rider, the fuel, then the road.
    void look(zl::World& w);
    void see_lanes(zl::World& w, View& v);  // how many lanes, and the quiet one
    void see_rider(player& p, View& v);     // its lane, extent, speeds, wheelie, brake, fall
    void see_fuel_and_coins(zl::World& w, View& v);
    // The HUD's markers and truck warnings, after the road walk.
    void see_warnings(zl::World& w, View& v, const RoadLook& r);
    // The view the policy decides on: now, or for the human model the one of a moment ago with
    // what the player knows of itself now.
    const View& perceived(double now);
    uint64_t next_random();
    // One walk over the scene: everything on the road, by kind.
    void see_road(zl::World& w, player& p, View& v);
    // The walk's step for one object; false skips its children.
    bool see_object(zl::GameObject& o, RoadLook& r);
    // False for the HUD: nothing under a canvas is on the road.
    bool road_kinds(zl::GameObject& o, RoadKinds& k) const;
    void see_rival(zl::GameObject& o, RoadLook& r);  // the boss race's rival
    void see_attacker(zl::GameObject& o, const zulan::chock& attacker, RoadLook& r);
    void see_chaser(zl::GameObject& o, bool finished, RoadLook& r);  // motor police or gangster
    void see_parked_police(zl::GameObject& o, RoadLook& r);
    void see_speed_bump(zl::GameObject& o, RoadLook& r);
    // Traffic, obstacles, pins, fuel cans, turbos and calling pedestrians in reach.
    void see_lane_thing(zl::GameObject& o, const RoadKinds& k, RoadLook& r);
    // A car's speed and the chase of a police car in traffic; false when it is no lane thing.
    bool see_car(const RoadKinds& k, Thing& t, RoadLook& r);
    void see_pedestrian(const RoadKinds& k, Thing& t, RoadLook& r);  // a gangster caller
    // A car that is changing lanes or weaves stands in the lane it goes to as well.
    void see_lane_moves(const RoadKinds& k, const Thing& t, RoadLook& r);
    // Forward speed of a road thing at x: its physics body's, else from its last seen x.
    float speed_of(zl::GameObject& o, float x, float dt);
    void update_result(zl::World& w);
    // The cause of the result just set.
    void name_cause();
    // Chasers and stuns, looked at over the whole scene whatever the policy sees.
    void keep_score(zl::GameObject& o, const RoadKinds& k);
    void act(zl::World& w);
    void find_buttons(zl::World& w);
    // Works the first shown button bound to the handler (or named after it); false if none.
    bool use_button(zl::World& w, const char* handler);
    // Lifts the finger and lets go of the wheelie.
    void end_input(zl::World& w);
    zl::Vec2 swipe_point(zl::World& w) const;

    // Registered types of the components the road walk looks for.
    struct Kinds {
        const zl::TypeInfo *motorpolice = nullptr, *gangster = nullptr, *carpolice = nullptr,
                           *vvv = nullptr, *car = nullptr, *peple = nullptr, *canvas = nullptr,
                           *chock = nullptr, *lane_changer = nullptr, *weaver = nullptr,
                           *stop_go = nullptr;
    };

    Settings settings_;
    Kinds kinds_;
    Result result_ = Running;
    View view_;
    Decision decision_;

    bool bound_ = false;
    zl::Ref<zl::GameObject> level_;  // the level manager's object; gone when the scene changes
    zl::Ref<Gamemanager> gm_;
    zl::Ref<player> rider_;
    zl::Ref<zl::Image> fuel_bar_;  // "bar_petrol" when the level manager has not found it
    bool fuel_bar_searched_ = false;
    zl::Ref<spawnObjects> spawner_;
    bool spawner_searched_ = false;
    zl::Ref<zl::Camera> camera_;
    double time_start_ = 0;
    double time_sec_ = 0;
    int coins_start_ = 0;
    int coins_now_ = 0;
    int victory_coins_ = 0;

    std::string cause_;
    // Ids of the chasers seen chasing.
    std::unordered_set<uint64_t> chasers_;
    // The stun the rider is in, and until when it counts for a fall, game time.
    const char* stun_ = nullptr;
    double stun_until_ = -1;

    // The HUD: its markers "bg_P", "bg_W", "bg_G", the level script's truck warning.
    zl::Ref<zl::Image> icons_[3];
    bool icons_searched_ = false;
    zl::Ref<zl::GameObject> truck_warning_;
    bool truck_warning_searched_ = false;
    double warned_until_[4] = {-1, -1, -1, -1};  // a truck warned of in the lane, until then
    // The rival where it was last seen, rival x minus rider x.
    bool rival_seen_ = false;
    float rival_gap_seen_ = 0;
    // The human model: the frames seen, oldest first; the lateness now and when it is drawn
    // again.
    std::vector<Seen> seen_;
    View perceived_;
    uint64_t rng_ = 0;
    float lateness_ = 1;
    double redraw_at_ = -1;

    bool saw_out_of_fuel_ = false;
    double fuel_out_since_ = 0;
    double fall_time_ = -1;  // game time the rider was first seen down

    // The swipe in progress: 0 none, 1 finger down, 2 moved, then lifted.
    int swipe_stage_ = 0;
    int swipe_dir_ = 0;  // +1 farther lane (finger up the screen), -1 nearer
    int64_t swipe_id_ = 0;
    zl::Vec2 swipe_at_;
    int swipes_ = 0;
    bool wheelie_down_ = false;

    std::unordered_map<std::string, std::vector<ButtonUse>> buttons_;
    uint64_t buttons_scanned_frame_ = 0;
    bool buttons_scanned_ = false;

    // Last seen x of road things by object id, to tell their speed when they carry no speed.
    std::unordered_map<uint64_t, float> last_x_, seen_x_;
    double last_look_time_ = -1;
};

}  // namespace zulan
