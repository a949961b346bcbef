/*
 * Runs a score level from the spawned bike to the finish panel, the continue offer or a reload.
 * awake decides between a ride and a watched replay, finds the display objects and starts the
 * recording; start wires the buttons and adds the ghost. Each frame update finds the current bike,
 * then moves the clock, the fuel bar and the zoom unless ispused is set. A win goes through
 * show_results, which saves records and keeps the recording; a fall or an empty tank opens the
 * offer, which either replaces the bike or reloads the scene.
 */
#include "game/score/gamemanager2.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "engine/core/game_object.hpp"
#include "engine/core/input.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/net/net_system.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/progress_store.hpp"
#include "engine/text/digits.hpp"
#include "game/menu/Load_level.hpp"
#include "game/online/PlayfabManager.hpp"
#include "game/ride/motor_manager.hpp"
#include "game/ride/sound_manager.hpp"
#include "game/score/best_run.hpp"
#include "game/score/ghost.hpp"
#include "game/score/physicPlayer.hpp"

namespace zulan {

namespace {

// A null pointer gives an empty Ref, so lookups that fail can be stored and tested later with
// get().
template <class T>
zl::Ref<T> ref_to(T* c) {
    return c ? c->template ref<T>() : zl::Ref<T>{};
}

template <class T>
zl::Ref<T> find_on(zl::World& w, std::string_view name) {
    return ref_to(zl::find_component_on<T>(w.find(name)));
}

// An empty Ref is passed over, so panels a scene does not have need no test at the call.
void show(const zl::Ref<zl::GameObject>& o, bool on) {
    if (auto* g = o.get()) g->set_active(on);
}

// Pausing freezes the game clock this long after the panel opens, s.
constexpr double kFreezeDelay = 0.5;

// The finish panel's replay asks the next load of its level in its world to be watched.
const zl::World* g_watch_world = nullptr;
// The request is kept outside the manager because it is read by the awake of the level loaded
// next, which belongs to another gamemanager2.
int g_watch_level = 0;

}  // namespace

gamemanager2::gamemanager2() = default;
// Defined here, where best_run is a complete type, as destroying the unique_ptr run_record_ needs.
gamemanager2::~gamemanager2() = default;

void gamemanager2::awake() {
    zl::World& w = world();
    // Both world and level must match, so a request made in one world does not turn a ride in
    // another into a replay.
    if (g_watch_world == &w && g_watch_level == level_) watching_ = true;
    // Cleared whether it matched or not: a request lasts for one load at most.
    g_watch_world = nullptr;
    if (!watching_) {
        spawn_bike();
        // The level's physics clock starts afresh, as in a world that loads it first, so the
        // run's recording plays back step for step.
        w.time().accumulator = 0;
        run_record_ = std::make_unique<best_run>(w);
        // When recording is refused the pointer is emptied, and show_results then keeps and
        // submits nothing while the ride itself goes on.
        if (!run_record_->start(level_)) run_record_.reset();
    }
    txt_coin = find_on<zl::Text>(w, "txt_coin");
    bar_target = find_on<zl::Slider>(w, "bar_target");
    show_coin();
    bar_petrol = find_on<zl::Image>(w, "bar_petrol");
    sounds = ref_to(w.find_first<sound_manager>());
    // Target_bar feeds the bike's x into this slider, so progress is measured from x = 0. With the
    // target at x = 350 and a slider minimum of 0, a bike at 175 stands at half.
    if (auto* s = bar_target.get(); s && target) s->max_value = std::abs(target->position().x);
    if (auto* t = txt_level ? zl::find_component_on<zl::Text>(txt_level.get()) : nullptr)
        t->set_text(zl::fa_number(level_));
    cam = ref_to(zl::Camera::main(w));
    if (auto* meter = w.find("speedmeter")) meter->set_active(false);
    // The run's XP is always worked out as a difference from this: 120 saved now and 155 at the
    // finish make 35.
    xp_at_start_ = w.store().get_int("XP");
}

// Expects the limits fastest first, and a time equal to a limit still earns it. With limits 30 and
// 45, a time of 30 gives 3 stars, 40 gives 2 and 50 gives 1. Without limits a finish is worth 1.
int gamemanager2::stars_for(float seconds, const std::vector<float>& targets) {
    if (targets.empty()) return 1;
    if (seconds <= targets[0]) return 3;
    if (targets.size() > 1 && seconds <= targets[1]) return 2;
    return 1;
}

std::string gamemanager2::best_key(int level) {
    return "best_score_" + std::to_string(level);
}

std::string gamemanager2::stars_key(int level) {
    return "best_stars_" + std::to_string(level);
}

// The clamp keeps an odd saved value within the three stars there are to show.
int gamemanager2::best_stars(zl::World& w, int level) {
    return std::clamp(w.store().get_int(stars_key(level)), 0, 3);
}

// -1 stands for a level never finished; show_results tests for it with best < 0.
float gamemanager2::best_time(zl::World& w, int level) {
    zl::ProgressStore& st = w.store();
    std::string key = best_key(level);
    return st.has(key) ? st.get_float(key) : -1.0f;
}

// Used for the first bike in awake, for the fresh one after a paid continue, and when a replay
// turns out to have nothing to show. Without a "Start_Gmae" object the motor_manager keeps the
// position it already has.
void gamemanager2::spawn_bike() {
    auto* mm = object().get<motor_manager>();
    if (!mm) {
        zl::log::error("gamemanager2 on \"{}\": no motor_manager beside it, no bike spawned",
                       object().path());
        return;
    }
    // The spawn point is the object "Start_Gmae" (the continue moves it above the fallen bike).
    if (auto* start = world().find("Start_Gmae")) mm->postion_spawnmotor = start->position();
    mm->Spawn_player();
}

void gamemanager2::start() {
    zl::World& w = world();
    w.time().target_frame_rate = 60;
    btnmoves0 = find_on<zl::Button>(w, "btn_tak1");
    btnmoves1 = find_on<zl::Button>(w, "btn_tak2");
    btnrotate0 = find_on<zl::Button>(w, "btn_rotationfront");
    btnrotate1 = find_on<zl::Button>(w, "btn_rotationback");
    btnpouse = find_on<zl::Button>(w, "btn_pouse");
    // The listeners hold a Ref and look it up at each click, so one that outlives this manager
    // does nothing instead of calling into a destroyed object.
    auto self = ref<gamemanager2>();
    auto on = [self](void (gamemanager2::*fn)()) {
        return [self, fn] {
            if (auto* g = self.get()) (g->*fn)();
        };
    };
    if (auto* b = btnpouse.get()) b->click_listeners.push_back(on(&gamemanager2::Open_panel_Pouse));

    // Buttons are picked by tag and then told apart by object name. A tagged object without a
    // button, or with a name not listed here, is passed over.
    for (zl::GameObject* o : FindInActiveObjectsByTag("pin")) {
        auto* b = o->get<zl::Button>();
        if (!b) continue;
        if (o->name == "Btn_ads")
            b->click_listeners.push_back(on(&gamemanager2::ADS_Click));
        else if (o->name == "btn_again")
            b->click_listeners.push_back(on(&gamemanager2::reset));
        else if (o->name == "btn_Exit")
            b->click_listeners.push_back(on(&gamemanager2::Menu));
        else if (o->name == "btn_contineo")
            b->click_listeners.push_back(on(&gamemanager2::Close_panel_Pouse));
        else if (o->name == "btn_retry")
            b->click_listeners.push_back(on(&gamemanager2::Retry));
        else if (o->name == "btn_replay")
            b->click_listeners.push_back(on(&gamemanager2::Watch_replay));
        else if (o->name == "btn_ghost")
            b->click_listeners.push_back(on(&gamemanager2::Toggle_ghost));
    }

    // Releases go straight to the bike: they reach it even while the tank is empty.
    auto wire = [&](zl::Button* b, void (gamemanager2::*press)(), void (gamemanager2::*release)()) {
        // A button the scene lacks is skipped, so a level can do without some of the controls.
        if (!b) return;
        b->press_listeners.push_back(on(press));
        b->release_listeners.push_back(on(release));
    };
    wire(btnmoves0.get(), &gamemanager2::Btndown_gaz_front, &gamemanager2::Btnrelise_gaz);
    wire(btnmoves1.get(), &gamemanager2::Btndown_gaz_back, &gamemanager2::Btnrelise_gaz);
    wire(btnrotate0.get(), &gamemanager2::Btndown_rotation_front,
         &gamemanager2::Btnrelise_rotation);
    wire(btnrotate1.get(), &gamemanager2::Btndown_rotation_back, &gamemanager2::Btnrelise_rotation);
    // Comes after spawn_bike in awake, and may call it again if there is no run to watch.
    start_ghost();
}

void gamemanager2::submit_run() {
    zl::World& w = world();
    // Only a signed-in player who took a name at the score hub is on the boards (as the hub
    // posts the XP total); the answer is only logged, never part of the ride. A world without
    // the network (a replay, the verifier) sends nothing.
    auto* net = w.system<zl::net::NetSystem>();
    if (!net || !net->client().has_session() || !w.store().has("User")) return;
    // keep has just stored this ride as the last run, whether or not it was a best time, so the
    // last one is the recording that belongs to run_time.
    std::string recording = best_run::text(w, level_, false);
    if (recording.empty()) return;
    PlayfabManager::SubmitRun(w, level_, std::move(recording),
                              w.store().get_int("XP") - xp_at_start_, double(run_time));
}

// Adds one ghost in either mode: the last run when watching, the best run when riding.
// Toggle_ghost calls it again when the switch was off as the level began.
void gamemanager2::start_ghost() {
    zl::World& w = world();
    if (watching_) {
        std::optional<zl::InputReplay> run = best_run::load(w, level_, false);
        ghost* g = run ? ghost::add(w, std::move(*run), "") : nullptr;
        if (!g) {
            // Nothing to watch after all: the level is ridden as usual.
            watching_ = false;
            // awake started no recorder for a watched level, so this ride is not kept as a run.
            spawn_bike();
        } else {
            g->alpha = 1;
            g->order_offset = 0;
            // update looks for the tag "Player" too. This world has no bike of its own while
            // watching, so the ghost's is the one that carries it.
            if (auto* b = g->bike.get()) b->tag = "Player";  // the camera follows it
            best_ghost = g->ref<ghost>();
            if (auto* panel = w.find("Panel_move")) panel->set_active(false);
        }
    } else if (!best_ghost && w.store().get_int(kGhostOffKey) == 0) {
        if (std::optional<zl::InputReplay> run = best_run::load(w, level_, true))
            if (ghost* g = ghost::add(w, std::move(*run), "")) best_ghost = g->ref<ghost>();
    }
    show_ghost_switch();
}

// Sets the tick from the saved key rather than from the ghost, so it shows the choice even when
// there is no run to ride against.
void gamemanager2::show_ghost_switch() {
    zl::GameObject* button = panel_pouse ? panel_pouse->find_child("btn_ghost") : nullptr;
    if (!button) return;
    const bool on = world().store().get_int(kGhostOffKey) == 0;
    if (auto* img = button->get<zl::Image>()) img->sprite = on ? "tick_on" : "tick_off";
}

void gamemanager2::Toggle_ghost() {
    zl::ProgressStore& st = world().store();
    const bool on = st.get_int(kGhostOffKey) != 0;  // it was off: on now
    st.set_int(kGhostOffKey, on ? 0 : 1);
    // While a run is watched the ghost is the thing being watched, so only the saved choice
    // changes. Otherwise an existing ghost is shown or hidden, and one is created only if none was
    // made before.
    if (!watching_) {
        if (auto* g = best_ghost.get())
            g->set_shown(on);
        else if (on)
            start_ghost();
    }
    show_ghost_switch();
}

void gamemanager2::Watch_replay() {
    zl::World& w = world();
    if (!best_run::has(w, level_, false)) return;
    if (auto* p = player.get()) p->stay_for_retry();
    // The request must be in place before reset, since the load it asks for leads to the awake
    // that reads it.
    g_watch_world = &w;
    g_watch_level = level_;
    reset();
}

// Shows the finish panel for a watched run. judge is false, so no time, stars or recording are
// saved, and the ghost's manager is passed along for its XP and coins. If the ghost is gone, this
// level's own clock and counts stand in.
void gamemanager2::end_watch() {
    // Keeps update from calling this again on the next frame.
    watch_over_ = true;
    ispused = true;
    ghost* g = best_ghost.get();
    show_results(g ? g->ride_time() : run_time, false, g ? g->its_manager() : nullptr);
    show(effect_win, true);
    if (auto* next = effect_win ? effect_win->find_child("next") : nullptr) next->set_active(false);
}

std::vector<zl::GameObject*> gamemanager2::FindInActiveObjectsByTag(const std::string& tag) {
    return world().find_all_with_tag(tag, true);
}

void gamemanager2::update() {
    zl::World& w = world();
    zl::GameObject* p = w.find_with_tag("Player", false);
    // Looked up every frame because a paid continue replaces the bike, and its Ref is emptied
    // there.
    player = ref_to(p ? p->get<physicPlayer>() : nullptr);
    // Waits for the first update rather than start, because the presses are handed to player,
    // which is set just above.
    if (!took_held_keys_) {
        took_held_keys_ = true;
        press_held_controls();
    }
    // Read before the ispused return, so the back key can also close the pause panel.
    if (w.input().back_pressed) back();
    if (watching_ && !watch_over_)
        if (ghost* g = best_ghost.get(); !g || g->over()) end_watch();
    if (ispused) return;
    // The run's time stands still from the fall on and while the continue offer is open; after a
    // paid continue it goes on from the same value.
    if (!rider_down && !isads) run_time += world().time().delta();
    Manage_petrol();
    Zoomin();
    // Called again on each frame of the offer, as this is what moves its countdown.
    if (isads) Open_panel_ADS();
}

// Keys and controller buttons held while the level loaded (gas held through the automatic load
// of the next level) work the controls from the first frame, as if pressed now.
// A control touched on the level's first frame, before start() wired it, is held down with
// nobody told: it works the bike now.
void gamemanager2::press_held_controls() {
    const zl::Input& in = world().input();
    using Press = void (gamemanager2::*)();
    const std::pair<zl::Button*, Press> controls[] = {
        {btnmoves0.get(), &gamemanager2::Btndown_gaz_front},
        {btnmoves1.get(), &gamemanager2::Btndown_gaz_back},
        {btnrotate0.get(), &gamemanager2::Btndown_rotation_front},
        {btnrotate1.get(), &gamemanager2::Btndown_rotation_back}};
    for (auto [b, press] : controls) {
        // A control that is hidden or switched off is not worked, even if its key is held.
        if (!b || !b->interactable || !b->object().active_in_hierarchy()) continue;
        // A button already down fired its press before the listeners existed, so the bike is told
        // directly. One that is up but has its key or pad button held is pressed through the
        // button itself, which then reaches the listeners.
        if (b->pressed)
            (this->*press)();
        else if ((!b->key.empty() && in.key(b->key)) || (!b->pad.empty() && in.pad(b->pad)))
            b->press();
    }
}

// Drains the bar in proportion to time. The bar's fill is the fuel level itself; no other count is
// kept.
void gamemanager2::Manage_petrol() {
    zl::Image* bar = bar_petrol.get();
    physicPlayer* p = player.get();
    if (!bar || !p) return;
    // The value divides below, so zero or less is refused: the tank stays as it is and the error
    // is logged once rather than on each frame.
    if (p->fule <= 0) {
        if (!reported_fuel_) {
            reported_fuel_ = true;
            zl::log::error("gamemanager2: bike fule {} is not a tank duration, fuel kept", p->fule);
        }
        return;
    }
    // fule is the number of seconds a full tank lasts. With 40, a frame of 1/60 s takes 1/2400 of
    // the bar.
    bar->fill_amount = std::max(0.0f, bar->fill_amount - world().time().delta() / float(p->fule));
    bar->color = bar->fill_amount < 0.5f ? zl::Color{1, 0, 0, 1} : zl::Color{0, 1, 0, 1};
    if (bar->fill_amount <= 0) {
        // From here presses are ignored by the Btndown methods until ADS_Click clears the flag.
        empty_fule = true;
        Open_panel_ADS();
    }
}

void gamemanager2::Zoomin() {
    zl::Camera* c = cam.get();
    physicPlayer* p = player.get();
    if (!c || !p) return;
    float to = p->Speed > kZoomSpeedAt ? kZoomFast : kZoomNormal;
    // Each frame closes this share of the remaining gap: 1/30 of it at 60 frames a second, so the
    // zoom slows as it nears its size. The clamp stops a frame longer than 0.5 s from
    // overshooting.
    float f = std::clamp(2 * world().time().delta(), 0.0f, 1.0f);
    c->orthographic_size += (to - c->orthographic_size) * f;
}

void gamemanager2::Target_bar() {
    zl::Slider* s = bar_target.get();
    physicPlayer* p = player.get();
    if (!s || !p) return;
    s->set_value(p->object().position().x);
    // The bar's picture is a filled image on the slider's object.
    if (auto* fill = s->object().get<zl::Image>()) fill->fill_amount = s->normalized_value();
}

// Refills the bar to the full whatever was left, and turns it green at once rather than at the
// next Manage_petrol.
void gamemanager2::Increacer_Petrol() {
    if (auto* bar = bar_petrol.get()) {
        bar->fill_amount = 1;
        bar->color = {0, 1, 0, 1};
    }
    if (auto* s = sounds.get()) s->play("petrol");
}

void gamemanager2::Win() {
    // With its collider off, this trigger cannot report a second crossing.
    if (auto* trig = world().find("triger"))
        if (auto* box = trig->get<zl::BoxCollider>()) box->set_enabled(false);
    ispused = true;
    // fall_panel reads this after its wait, so a rider who fell just before the line is not
    // offered a continue over the finish panel.
    won = true;
    // Silences what is playing first; after the victory sound it would stop that as well.
    allsounds();
    show_results(run_time, true);
    show(effect_win, true);
    if (auto* s = sounds.get()) s->play("victory");
}

namespace {

// Seconds with one decimal, Persian digits and decimal sign: "۴۲٫۱".
std::string fa_seconds(float s) {
    // Rounds to whole tenths before splitting, so a carry reaches the seconds: 42.07 becomes 421
    // and shows 42 and 1, while 59.96 becomes 600 and shows 60 and 0 instead of 59 and 10.
    int tenths = int(std::lround(double(s) * 10));
    return zl::fa_number(tenths / 10) + "\u066b" + zl::fa_number(tenths % 10);
}

void set_text_of(zl::GameObject* panel, std::string_view child, const std::string& text) {
    if (!panel) return;
    if (auto* t = zl::find_component_on<zl::Text>(panel->find_child(child))) t->set_text(text);
}

}  // namespace

// Fills the finish panel and, when judge is true, first saves what the run earned. The saving
// comes before the panel is looked up, so a scene without one still keeps records and recording.
// seconds is the time to show, and of is the manager whose XP and coins belong to it, or null for
// this one.
void gamemanager2::show_results(float seconds, bool judge, gamemanager2* of) {
    zl::World& w = world();
    zl::ProgressStore& st = w.store();
    stars = stars_for(seconds, star_times);
    // Read before the new time is stored, so the panel can show the record this run had to beat.
    float best = best_time(w, level_);
    if (judge) {
        const bool new_best = best < 0 || seconds < best;
        if (new_best) st.set_float(best_key(level_), seconds);
        // Time and stars are saved separately, and the saved stars only go up here.
        if (stars > best_stars(w, level_)) st.set_int(stars_key(level_), stars);
        // The level's time goes to its board with the run's recording (submit_run).
        if (run_record_) {
            // A best time saved before runs were kept has no run yet: this one stands for it.
            if (run_record_->keep(new_best || !best_run::has(w, level_, true))) submit_run();
            // The recording is finished with either way, so nothing is left for a later drop.
            run_record_.reset();
        }
    }
    zl::GameObject* panel = effect_win.get();
    if (!panel) return;
    // Asked after keep, so the button already appears for the run that has just been stored.
    if (zl::GameObject* replay = panel->find_child("btn_replay"))
        replay->set_active(best_run::has(w, level_, false));
    set_text_of(panel, "results/txt_time", fa_seconds(seconds));
    // A watched run's own XP and coins, from the world it plays in.
    gamemanager2& run = of ? *of : *this;
    // The XP comes from that run's own world and is compared with its own starting value; this
    // world's store did not take part in a watched ride.
    set_text_of(panel, "results/txt_xp",
                zl::fa_number(run.world().store().get_int("XP") - run.xp_at_start_));
    set_text_of(panel, "results/txt_coins", zl::fa_number(run.coins_this_run_));
    // The best before this run; a first finish is its own best.
    set_text_of(panel, "results/txt_best", fa_seconds(best < 0 ? seconds : best));
    // With 2 stars, star_0 and star_1 are drawn at full colour and star_2 is dimmed.
    for (int i = 0; i < 3; ++i) {
        zl::GameObject* star = panel->find_child("star_" + std::to_string(i));
        if (auto* img = zl::find_component_on<zl::Image>(star))
            img->color = i < stars ? zl::Color{1, 1, 1, 1} : zl::Color{0.25f, 0.25f, 0.3f, 0.6f};
    }
}

// Several flags can be set at once, so their order decides: a rider who crosses the line after
// falling counts as "finish", and a fall with an empty tank counts as "crash". Without a manager
// in the world the line is empty.
std::string gamemanager2::result_line(zl::World& w) {
    gamemanager2* gm = w.find_first<gamemanager2>();
    if (!gm) return {};
    const char* what = gm->won          ? "finish"
                       : gm->rider_down ? "crash"
                       : gm->empty_fule ? "out_of_fuel"
                                        : nullptr;
    if (!what) return "result: riding";
    return fmt::format("result: {}  time: {:.2f}  xp: {}", what, gm->run_time,
                       w.store().get_int("XP") - gm->xp_at_start_);
}

// Several hits in one fall start only one routine. ADS_Click clears the flag, so the fresh bike
// can fall again.
void gamemanager2::Rider_fell() {
    if (rider_down) return;
    rider_down = true;
    start_routine(fall_panel(), "fall_panel");
}

zl::Routine gamemanager2::fall_panel() {
    co_await zl::wait(kFallPanelDelay);
    if (won) co_return;  // crossed the line on its back: the finish panel shows
    Open_panel_ADS();
}

void gamemanager2::Retry() {
    if (auto* p = player.get()) p->stay_for_retry();
    reset();
}

void gamemanager2::Manager_coin() {
    if (auto* s = sounds.get()) s->play("coin");
    zl::ProgressStore& st = world().store();
    st.set_int("coin", st.get_int("coin") + 1);
    // Counted apart from the saved total, because a continue spends from that total and the finish
    // panel shows what was collected.
    ++coins_this_run_;
    show_coin();
}

void gamemanager2::show_coin() {
    if (auto* t = txt_coin.get()) t->set_text(zl::fa_number(world().store().get_int("coin")));
}

// Opens the offer and also keeps it going: each call moves the countdown one step, so repeated
// calls are expected.
void gamemanager2::Open_panel_ADS() {
    show(ADS, true);
    isads = true;
    Time_Ads();
}

void gamemanager2::Time_Ads() {
    zl::World& w = world();
    auto* bar = zl::find_component_on<zl::Image>(w.find("bar_ads"));
    if (!bar) return;
    // The bar's fill is the countdown itself, with no separate timer. Each call takes off this
    // frame's share, and at zero the level is loaded again.
    bar->fill_amount = std::max(0.0f, bar->fill_amount - w.time().delta() / kContinueSeconds);
    if (bar->fill_amount <= 0) {
        isads = false;
        w.scenes().load(w.scenes().active_index());
    }
}

// Pays for the continue and puts a fresh bike in the place of the old one, with a full tank. The
// run goes on: its time, its coin count and its starting XP are left as they are.
void gamemanager2::ADS_Click() {
    zl::World& w = world();
    zl::ProgressStore& st = w.store();
    int coins = st.get_int("coin");
    if (coins < kContinueCost) return;  // the countdown goes on
    // Filled up again so that the next offer starts with the whole countdown.
    if (auto* bar = zl::find_component_on<zl::Image>(w.find("bar_ads"))) bar->fill_amount = 1;
    st.set_int("coin", coins - kContinueCost);
    show_coin();
    Increacer_Petrol();
    show(ADS, false);
    empty_fule = false;
    isads = false;
    rider_down = false;  // the fresh bike rides on, its clock with it
    physicPlayer* p = player.get();
    // Falls back on a search by tag when the stored Ref is empty.
    if (!p) {
        if (auto* o = w.find_with_tag("Player", false)) p = o->get<physicPlayer>();
    }
    if (!p) return;
    zl::GameObject& bike = p->object();
    // Moved before spawn_bike, which reads the position from this object; 2 units up, the new bike
    // starts above the spot where the old one lay.
    if (auto* start = w.find("Start_Gmae")) start->set_position(bike.position() + zl::Vec2{0, 2});
    // The old bike leaves at once so the new one is the only "Player" from this frame on.
    bike.tag = "Untagged";
    w.destroy(bike);
    // Empty until the next update finds the new bike, so a button pressed in between reaches
    // neither bike.
    player = {};
    spawn_bike();
}

void gamemanager2::back() {
    // The pause panel closes; the continue offer is declined as its running out does (the
    // level starts again); a running ride pauses. A won level's own panels take no back key.
    if (panel_pouse && panel_pouse->active_in_hierarchy())
        Close_panel_Pouse();
    else if (isads)
        reset();
    else if (!ispused)
        Open_panel_Pouse();
}

void gamemanager2::Open_panel_Pouse() {
    show(panel_pouse, true);
    ispused = true;
    // Each opening gets its own number, and closing raises it too. Open gives 1, close 2 and open
    // again 3: the first routine wakes holding 1, finds 3 and leaves, so only the newest one may
    // freeze the clock.
    start_routine(Poused(++pause_generation_), "Poused");
}

zl::Routine gamemanager2::Poused(uint64_t generation) {
    co_await zl::wait(kFreezeDelay);
    // A resume (or anything else that ended the pause) before the freeze drops it.
    if (generation != pause_generation_ || !ispused) co_return;
    // The panel may have been hidden without Close_panel_Pouse; freezing then would leave a
    // stopped game with no panel to resume it from.
    if (!panel_pouse || !panel_pouse->active_in_hierarchy()) co_return;
    world().time().time_scale = 0;
}

void gamemanager2::Close_panel_Pouse() {
    show(panel_pouse, false);
    ispused = false;
    // Cancels a freeze that is still waiting, which would otherwise stop the clock after play has
    // resumed.
    ++pause_generation_;
    world().time().time_scale = 1;
}

void gamemanager2::reset() {
    zl::World& w = world();
    // The clock belongs to the world and not to the scene, so a freeze from the pause panel has to
    // be lifted before the level is loaded again.
    w.time().time_scale = 1;
    w.scenes().load(w.scenes().active_index());
}

void gamemanager2::Menu() {
    Load_level("menu_scores");
    // Both exits from a paused game lift the freeze as well, so the next scene does not start with
    // a stopped clock.
    world().time().time_scale = 1;
}

void gamemanager2::Shop() {
    Load_level("shop");
    world().time().time_scale = 1;
}

void gamemanager2::Load_level(const std::string& scene) {
    start_Load_level(*this, Panel_loading, scene);
}

// An empty tank blocks the tilt buttons as well as the gas, in all four Btndown methods. With no
// bike at hand, a press is simply dropped.
void gamemanager2::Btndown_gaz_front() {
    if (empty_fule) return;
    if (auto* p = player.get()) p->btndown_gaz_front();
}
void gamemanager2::Btndown_gaz_back() {
    if (empty_fule) return;
    if (auto* p = player.get()) p->btndown_gaz_back();
}
void gamemanager2::Btndown_rotation_front() {
    if (empty_fule) return;
    if (auto* p = player.get()) p->btndown_rotation_front();
}
void gamemanager2::Btndown_rotation_back() {
    if (empty_fule) return;
    if (auto* p = player.get()) p->btndown_rotation_back();
}
void gamemanager2::Btnrelise_gaz() {
    if (auto* p = player.get()) p->btnrelise_gaz();
}
void gamemanager2::Btnrelise_rotation() {
    if (auto* p = player.get()) p->btnrelise_rotation();
}

// Stops every source the search returns, not only those the sound manager plays.
void gamemanager2::allsounds() {
    for (zl::AudioSource* a : world().find_all<zl::AudioSource>(true)) a->stop();
}

// The fields here are the level's own settings and panels; the bars, the coin text and the ride
// buttons are looked up by name in awake and start instead. Handlers are registered under these
// exact strings, so a renamed method must keep its string.
void gamemanager2::describe(zl::Describe<gamemanager2>& d) {
    d.field("level_", &gamemanager2::level_)
        .field("star_times", &gamemanager2::star_times)
        .field("target", &gamemanager2::target)
        .field("txt_level", &gamemanager2::txt_level)
        .field("ADS", &gamemanager2::ADS)
        .field("panel_pouse", &gamemanager2::panel_pouse)
        .field("Panel_loading", &gamemanager2::Panel_loading)
        .field("effect_win", &gamemanager2::effect_win)
        .handler("Target_bar", &gamemanager2::Target_bar)
        .handler("Increacer_Petrol", &gamemanager2::Increacer_Petrol)
        .handler("Win", &gamemanager2::Win)
        .handler("Manager_coin", &gamemanager2::Manager_coin)
        .handler("Open_panel_ADS", &gamemanager2::Open_panel_ADS)
        .handler("ADS_Click", &gamemanager2::ADS_Click)
        .handler("Open_panel_Pouse", &gamemanager2::Open_panel_Pouse)
        .handler("Close_panel_Pouse", &gamemanager2::Close_panel_Pouse)
        .handler("reset", &gamemanager2::reset)
        .handler("Retry", &gamemanager2::Retry)
        .handler("Watch_replay", &gamemanager2::Watch_replay)
        .handler("Toggle_ghost", &gamemanager2::Toggle_ghost)
        .handler("Menu", &gamemanager2::Menu)
        .handler("Shop", &gamemanager2::Shop)
        .handler("Load_level", &gamemanager2::Load_level)
        .handler("Btndown_gaz_front", &gamemanager2::Btndown_gaz_front)
        .handler("Btndown_gaz_back", &gamemanager2::Btndown_gaz_back)
        .handler("Btndown_rotation_front", &gamemanager2::Btndown_rotation_front)
        .handler("Btndown_rotation_back", &gamemanager2::Btndown_rotation_back)
        .handler("Btnrelise_gaz", &gamemanager2::Btnrelise_gaz)
        .handler("Btnrelise_rotation", &gamemanager2::Btnrelise_rotation);
}

}  // namespace zulan
