/*
 * Runs one level's ride from the spawning of the rider to the scene change that ends it, with the
 * rules between: fuel, progress to the finish, rewards, pause and the panels. Each frame update
 * picks the step to run from the flags paused, empty_fule and isvictory and from the rider's
 * isfall. A win leads through a skill phase, then a queue of panels, then coins that fly to the
 * counter and report back through victory_coin_landed. Balance, level and skill live in the
 * progress store, and coins still owed when the scene is left are collected once, by a leaving
 * button or by on_destroy.
 */
#include "game/ride/Gamemanager.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "engine/anim/animator.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/platform/device.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/content.hpp"
#include "engine/scene/scene_builder.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/progress_store.hpp"
#include "engine/text/digits.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/level/story_level.hpp"
#include "game/ride/CoinV.hpp"
#include "game/ride/camera_Fallow.hpp"
#include "game/ride/motor_manager.hpp"
#include "game/ride/player.hpp"
#include "game/ride/sound_manager.hpp"

namespace zulan {

namespace {

// Wheelie distance per victory coin, units.
constexpr int kUnitsPerCoin = 27;
// Seconds between two victory coins popping up.
constexpr float kCoinStagger = 0.125f;
// Both the greying of the continue button and the charge in btn_Ads use this number, so the button
// is live exactly when the balance would cover a press.
constexpr int kContinueCost = 200;

// Gives an empty ref for null, so the result of a lookup can be stored without a check and tested
// where it is used.
template <class T>
zl::Ref<T> ref_to(T* c) {
    // The word template is required because the type of c depends on T; without it the < would be
    // parsed as a comparison.
    return c ? c->template ref<T>() : zl::Ref<T>{};
}

template <class T>
zl::Ref<T> find_on(zl::World& w, std::string_view name) {
    return ref_to(zl::find_component_on<T>(w.find(name)));
}

// Images clamp their fill to 0..1, as the bars expect.
void set_fill(zl::Image* img, float v) {
    if (img) img->fill_amount = std::clamp(v, 0.0f, 1.0f);
}

// An unset or destroyed object is skipped, so a level may leave out panels it doesn't have.
void show(const zl::Ref<zl::GameObject>& o, bool on) {
    if (auto* g = o.get()) g->set_active(on);
}

// n may be negative: btn_Ads takes the continue price this way. There is no floor at zero here, so
// whoever spends must check the balance first.
void add_coins(zl::ProgressStore& s, int n) {
    s.set_int("coin", s.get_int("coin") + n);
}

}  // namespace

// Collects the objects the other methods work on. The motor_manager must sit on the same object as
// this behaviour, since it is looked up there and not in the whole world.
void Gamemanager::awake() {
    zl::World& w = world();
    txt_coin = find_on<zl::Text>(w, "txt_coin");
    bar_target = find_on<zl::Image>(w, "bar_target");
    show_coin();
    bar_petrol = find_on<zl::Image>(w, "bar_petrol");
    sounds = ref_to(w.find_first<sound_manager>());

    if (auto* mm = object().get<motor_manager>())
        mm->Spawn_player();
    else
        zl::log::error("Gamemanager on \"{}\": no motor_manager beside it, no ride spawned",
                       object().path());

    // Searched only after Spawn_player, so that a ride placed by that call can be found. Without
    // one, player stays empty and the methods that need a rider return early.
    if (auto* p = w.find_with_tag("Player", false)) player = ref_to(p->get<zulan::player>());
    flash_meter = find_on<zl::Image>(w, "flashmeter");
    petrol_warning = find_on<zl::Image>(w, "petrol_warning (1)");
}

void Gamemanager::start() {
    zl::World& w = world();
    w.time().target_frame_rate = 60;
    // "level" records the furthest story scene entered; story level n sits at build index n + 2.
    story_level::reach(w, w.scenes().active_index());
}

// The key handling comes before the paused check, otherwise a paused ride could not be resumed
// from here. While the fuel offer is open, neither the finish bar nor the fuel moves.
void Gamemanager::update() {
    // The back key, or a controller's Start, pauses the ride and resumes it.
    const zl::Input& in = world().input();
    // The three cases form one chain, so a single frame can't both pause and resume. Start is
    // heard only for pausing and resuming; after the end of the ride only the back key works the
    // panels.
    if ((in.back_pressed || in.pad_down("start")) && (paused || riding())) btn_pause();
    // Once the ride has ended the back key works the panel on top.
    else if (in.back_pressed && !paused)
        back_after_end();
    // Leaving the screen (a call, the home key) pauses a running ride; it stays paused on return.
    else if (in.went_to_background && !paused && riding())
        btn_pause();
    if (paused) return;
    zulan::player* p = player.get();
    if (empty_fule) {
        // A rider who falls while the offer is open has crashed: the offer closes, the crash
        // takes its course.
        if (p && p->isfall)
            close_fuel_offer();
        else
            out_of_fuel_step();
        return;
    }
    if (!p || p->isfall) return;
    // The finish is checked before the fuel: if this call ends the ride it sets isvictory, and the
    // tank can then no longer run dry in the same frame and open the offer over the end panel.
    target_bar_step();
    if (!isvictory) fuel_step();
}

// Runs on every frame while empty_fule is set, so everything in it may be repeated: showing the
// panel, disabling the rider and refreshing the button. Only the bar changes from frame to frame.
void Gamemanager::out_of_fuel_step() {
    zl::World& w = world();
    show(Panel_ADS, true);
    show(panel_move, false);  // no riding buttons beside the offer
    offer_continue(w.store().get_int("coin") >= kContinueCost);
    if (auto* p = player.get()) p->set_enabled(false);
    auto* bar = zl::find_component_on<zl::Image>(w.find("bar_ads"));
    if (!bar) return;
    // The continue offer runs out in 5 s.
    set_fill(bar, bar->fill_amount - w.time().delta() / 5);
    // An offer that has run out ends like a declined one in btn_exit_petrol: normal time, then the
    // same scene from its beginning.
    if (bar->fill_amount <= 0) {
        w.time().time_scale = 1;
        w.scenes().load(w.scenes().active_index());
    }
}

// Finds the button by the handler it is bound to and not by its object's name, so it can be
// renamed in a scene but must stay bound to "btn_Ads". The searched flag is set before the walk,
// so a panel without such a button is not walked again on each frame.
void Gamemanager::offer_continue(bool affordable) {
    if (!continue_searched_ && Panel_ADS) {
        continue_searched_ = true;
        Panel_ADS->walk([&](zl::GameObject& o) {
            if (auto* b = o.get<zl::Button>())
                for (const auto& bind : b->on_click)
                    if (bind.handler == "btn_Ads" && !continue_button_) {
                        continue_button_ = b->ref<zl::Button>();
                        // The undimmed colour is kept before the first change to it.
                        if (auto* img = o.get<zl::Image>()) continue_color_ = img->color;
                    }
            return !continue_button_;
        });
    }
    zl::Button* b = continue_button_.get();
    if (!b) return;
    b->interactable = affordable;
    // Greyed while the balance is short of the price written on it.
    if (auto* img = b->object().get<zl::Image>()) {
        // Starts from the stored colour and not the current one; otherwise the button would get
        // darker with every frame. A white opaque button becomes 0.45 grey with alpha 0.8.
        zl::Color c = continue_color_;
        if (!affordable) c = {c.r * 0.45f, c.g * 0.45f, c.b * 0.45f, c.a * 0.8f};
        img->color = c;
    }
}

// With empty_fule cleared, the following frames stop at the isfall check in update, and the
// offer's countdown can no longer reload the scene during the crash.
void Gamemanager::close_fuel_offer() {
    empty_fule = false;
    show(Panel_ADS, false);
    // The panel has just been hidden, so the bar is searched among inactive objects too. It is
    // refilled so that another offer would start with its full time.
    set_fill(zl::find_component_on<zl::Image>(world().find_including_inactive("bar_ads")), 1);
}

// Expects a rider that exists and has not fallen, which update has checked. The stages run in the
// order skill phase, finish check, bar progress, so a bar that fills up in this call is acted on
// in the next frame, and a win starts its skill phase one frame later.
void Gamemanager::target_bar_step() {
    zl::World& w = world();
    zulan::player* p = player.get();
    const float dt = w.time().delta();

    // Skill phase: the bar gains a tenth per second for the 3 s the phase lasts.
    if (isvictory && !bar_Skiil_manag && !Fait_boss) {
        // Starting at 0.75, the bar is full after 2.5 s, pays the level-up and restarts at 0, and
        // the last 0.5 s bring it to 0.05. The value is saved on every frame, so the next victory
        // goes on from there.
        value_bar += dt / 10;
        set_fill(bar_Skill.get(), value_bar);
        w.store().set_float("skill", value_bar);
        time_bar -= dt;
        // Returns at once, because finish_victory has closed the phase and may already have hidden
        // the victory panel.
        if (time_bar <= 0) {
            finish_victory();
            return;
        }
        if (std::clamp(value_bar, 0.0f, 1.0f) >= 1) {
            show(Level_up, true);
            w.store().set_int("lvl", w.store().get_int("lvl") + 1);
            add_coins(w.store(), 20);
            show_victory_coin();
            fill_victory_texts();
            value_bar = 0;
            w.store().set_float("skill", 0);
        }
    }

    zl::Image* target = bar_target.get();
    // isvictory also marks the ride as over, so the finish is handled once although the bar stays
    // full.
    if (target && target->fill_amount >= 1 && !isvictory) {
        if (Fait_boss) {
            zl::GameObject* rival = w.find_with_tag("Enemy", false);
            enemy = rival ? rival->ref() : zl::Ref<zl::GameObject>{};
            const float mine = p->object().position().x;
            // A race whose rival is missing (never placed, or removed) would never end: the
            // rider counts as behind it.
            if (!rival && !reported_no_rival_) {
                reported_no_rival_ = true;
                zl::log::error(
                    "Gamemanager: boss race without a rival tagged \"Enemy\"; the race is lost");
            }
            // The made-up rival stands one unit ahead, which leads to the losing branch below.
            // With a real rival at exactly the same x neither branch is taken, and the comparison
            // is repeated in the next frame.
            const float theirs = rival ? rival->position().x : mine + 1;
            if (mine > theirs) {
                // Ahead of the rival: the next frame wins like any level.
                allsounds();
                // The bar is still full and isvictory still false, so the next frame takes the
                // ordinary branch. Clearing the flag also lets the skill phase run, which is
                // closed to a boss race.
                Fait_boss = false;
            } else if (mine < theirs) {
                close_ride();
                show(panel_Failure, true);
                if (auto* s = sounds.get()) s->play("failure");
                // Set for a lost race too, because it stops the fuel and makes riding() false.
                // Fait_boss stays true here, and that is what keeps the loser from the skill phase
                // and from settle_skill_phase.
                isvictory = true;
            }
        } else {
            close_ride();
            show(victory_panel, true);
            show_victory_coin();  // the balance from the panel's first frame
            btn_relise_tak1();    // a wheelie still held at the line counts
            // Looked up only now that the victory panel is shown, unlike the ride's own bars,
            // which awake finds.
            bar_Skill = find_on<zl::Image>(w, "bar_skill");
            value_bar = w.store().get_float("skill");
            if (auto* s = sounds.get()) {
                s->play("victory");
                s->play("bar_skill");
            }
            isvictory = true;
        }
    }

    if (target && !p->isbreak) {
        // Each second adds normal_speed / mount_target to the bar: at speed 10 and length 500 that
        // is 0.02, so the finish is 50 s away. A length of zero would divide by zero and a
        // negative one would run the bar backwards, so the bar stands still and the error is
        // logged once.
        if (mount_target > 0) {
            set_fill(target, target->fill_amount + dt / mount_target * p->normal_speed);
        } else if (!reported_length_) {
            reported_length_ = true;
            zl::log::error("Gamemanager on \"{}\": mount_target {} is not a level length",
                           object().path(), mount_target);
        }
    }
}

// Petrol_use is the time in seconds from a full tank to an empty one: with 40, each second takes
// 0.025 off the bar. A picked-up refill simply sets the bar to 1, and the next step puts colour
// and warning right.
void Gamemanager::fuel_step() {
    zulan::player* p = player.get();
    zl::Image* bar = bar_petrol.get();
    if (!bar) return;
    if (p->Petrol_use <= 0) {
        if (!reported_fuel_) {
            reported_fuel_ = true;
            zl::log::error("Gamemanager: rider Petrol_use {} is not a tank duration, fuel kept",
                           p->Petrol_use);
        }
        return;
    }
    set_fill(bar, bar->fill_amount - world().time().delta() / p->Petrol_use);
    zl::Animator* warning = petrol_warning ? petrol_warning->object().get<zl::Animator>() : nullptr;
    // The warning has two thresholds. It is switched on at 0.3 or less and off at 0.5 or more;
    // between them it keeps its last state, while the bar is red everywhere below 0.5.
    if (bar->fill_amount < 0.5f) {
        bar->color = {1, 0, 0, 1};
    } else {
        bar->color = {0, 1, 0, 1};
        if (warning) warning->set_bool("idle", false);
    }
    if (bar->fill_amount <= 0.3f && warning) warning->set_bool("idle", true);
    // Only the flag is set here; the offer opens in the next update.
    if (bar->fill_amount <= 0) empty_fule = true;
}

// Shared by a win and a lost race. It silences everything first, so the caller must start its
// victory or failure sound after this call, or that sound would be cut off as well.
void Gamemanager::close_ride() {
    allsounds();
    show(panel_move, false);
    show(Panel_bar, false);
    if (auto* cam = world().find_first<camera_Fallow>()) cam->set_enabled(false);
    if (auto* p = player.get())
        if (auto* box = p->object().get<zl::BoxCollider>()) box->set_enabled(false);
}

// The order is fixed by position: level, run, wheelie distance. Coin_manager_victory counts on
// slot 2 being the distance. A scene with fewer than three texts fills only those it has.
void Gamemanager::fill_victory_texts() {
    const std::string values[] = {zl::fa_number(world().store().get_int("lvl")), zl::fa_number(run),
                                  zl::fa_number(int64_t(txttak))};
    for (size_t i = 0; i < txt_victory.size() && i < 3; ++i)
        if (auto* t = txt_victory[i].get()) t->set_text(values[i]);
}

void Gamemanager::finish_victory() {
    zl::World& w = world();
    fill_victory_texts();
    // Marks the skill phase as done. From here settle_skill_phase does nothing, and
    // take_unpaid_victory_coins counts the wheelie coins as owed until they are made.
    bar_Skiil_manag = true;
    if (auto* s = sounds.get()) s->Stop("bar_skill");

    // One-time gifts, the rating offer and the extra panel, as the level offers them.
    if (pay_gift()) {
        // The panels appear in the order they are queued: gift, rating, extra. The gift's coins
        // are already in the balance, so closing its panel pays nothing.
        queue_after_victory(panel_Gift);
        show_victory_coin();
    }
    // Only btn_yesstar writes "star". Closing the rating panel leaves the key absent, so a later
    // victory with rating_panel set offers it again.
    if (rating_panel && !w.store().has("star")) queue_after_victory(panel_star);
    if (extra_panel) queue_after_victory(Panel_tapsell);
    // The victory panel steps aside while they show, and comes back after the last with its
    // wheelie coins flying to the counter.
    if (after_victory_.empty()) {
        shown_victory_again_ = true;
        Coin_manager_victory();
    } else {
        show(victory_panel, false);
        next_after_victory();
    }
}

// True only when the gift is paid by this very call. The key named by gift is written together
// with the 100 coins, so replaying the level doesn't pay again; an empty name means the level has
// no gift.
bool Gamemanager::pay_gift() {
    zl::ProgressStore& s = world().store();
    if (gift.empty() || s.has(gift)) return false;
    s.set_int(gift, 1);
    add_coins(s, 100);
    return true;
}

// Does in one step what the frames left in the skill phase would have done, for a player who
// leaves early. It applies only to a win whose phase is still open. With 0.75 on the bar and 3 s
// left, 0.3 is added: one level-up, 20 coins, and 0.05 carried over, the same as watching it to
// the end.
void Gamemanager::settle_skill_phase() {
    if (!isvictory || Fait_boss || bar_Skiil_manag) return;
    zl::ProgressStore& s = world().store();
    // The skill the rest of the phase would have added, with its level-up.
    value_bar += std::max(time_bar, 0.0f) / 10;
    time_bar = 0;
    if (value_bar >= 1) {
        s.set_int("lvl", s.get_int("lvl") + 1);
        add_coins(s, 20);
        value_bar -= 1;
    }
    s.set_float("skill", value_bar);
    // Closes the phase so that a second call changes nothing, and tells take_unpaid_victory_coins
    // that the wheelie coins are now due.
    bar_Skiil_manag = true;
    pay_gift();
}

// An unset panel is left out: it would show nothing, and with no close button to press, the queue
// would never move on.
void Gamemanager::queue_after_victory(zl::Ref<zl::GameObject> panel) {
    if (panel) after_victory_.push_back(std::move(panel));
}

// Each close handler calls this, and the panel shown leaves the queue at once. When the queue is
// empty the victory panel returns, but only once and only after a win, so closing a panel opened
// by Tapsell_show_ads during the ride brings up nothing.
void Gamemanager::next_after_victory() {
    if (after_victory_.empty()) {
        if (isvictory && !shown_victory_again_) {
            shown_victory_again_ = true;
            show(victory_panel, true);
            Coin_manager_victory();
        }
        return;
    }
    show(after_victory_.front(), true);
    after_victory_.erase(after_victory_.begin());
}

bool Gamemanager::shown(const zl::Ref<zl::GameObject>& o) {
    const zl::GameObject* g = o.get();
    return g && g->active_in_hierarchy();
}

// The tests go from the panels on top to those beneath. The victory panel is also up during the
// skill phase, so the back key can leave in the middle of it; btn_contineo_ then settles the phase
// before loading.
void Gamemanager::back_after_end() {
    // The panels after a victory close one at a time as their close buttons do; the end panels
    // leave as their own buttons do: a won ride goes on, a lost one back to the menu, and the
    // fuel offer is declined (the ride starts again).
    if (shown(panel_Gift))
        closee_gift();
    else if (shown(panel_star))
        closestar();
    else if (shown(Panel_tapsell))
        Close_Tapsell_ads();
    else if (empty_fule && shown(Panel_ADS))
        btn_exit_petrol();
    else if (shown(victory_panel))
        btn_contineo_();
    else if (shown(panel_gameOver) || shown(panel_Failure))
        btn_menu();
}

// Pausing is not part of this: a paused ride still counts as riding, which is why update tests
// paused separately.
bool Gamemanager::riding() const {
    const zulan::player* p = player.get();
    return p && !p->isfall && !isvictory && !empty_fule;
}

void Gamemanager::btn_pause() {
    set_paused(!paused);
}

void Gamemanager::btn_resume() {
    set_paused(false);
}

// Pausing is refused unless the ride is running, while resuming is accepted at any time. A request
// for the state already in force does nothing, so leaving buttons may call this without knowing
// whether the game is paused.
void Gamemanager::set_paused(bool on) {
    zl::World& w = world();
    if (on == paused) return;
    if (on && !riding()) return;
    paused = on;
    w.time().time_scale = on ? 0.0f : 1.0f;
    if (auto* audio = w.system<zl::AudioSystem>()) audio->set_paused(on);
    // The riding buttons go, and the rider hears no swipe or key, while the panel shows.
    show(panel_move, !on);
    if (auto* p = player.get()) p->set_enabled(!on);
    // The panel is made at the first pause and reused afterwards. If its template is missing, the
    // ride is paused all the same and the back key still resumes it.
    if (on && !pause_panel_) {
        zl::GameObject* canvas = Panel_bar ? Panel_bar->parent() : w.find("Canvas");
        const zl::TemplateData* data = w.content().find_template(pause_template);
        if (!data) {
            zl::log::error("Gamemanager on \"{}\": no pause panel template \"{}\"", object().path(),
                           pause_template);
        } else if (auto* panel = w.spawn(zl::TemplateRef{pause_template, data}, canvas)) {
            pause_panel_ = panel->ref();
        }
    }
    show(pause_panel_, on);
}

void Gamemanager::btn_click_tak1() {
    zulan::player* p = player.get();
    if (!p) return;
    p->btn_click_tak1();
    starttak = std::abs(p->object().position().x);
    istak = true;
}

// Adds the distance ridden since the press to the total and drops the fraction each time: from x
// 10.4 to 47.9 gives 37, and a further 20.6 gives 57.
void Gamemanager::btn_relise_tak1() {
    zulan::player* p = player.get();
    if (!p) return;
    p->btn_relise_tak1();
    // A release without a press adds nothing. The finish line calls this method itself, so the
    // player's real release afterwards is not counted a second time.
    if (istak) {
        endtak = std::abs(p->object().position().x);
        txttak = std::trunc(txttak + std::abs(endtak - starttak));
    }
    istak = false;
}

// The second and third button pairs only pass the press on; their rides are not measured and earn
// no coins at the end.
void Gamemanager::btn_click_tak2() {
    if (auto* p = player.get()) p->btn_click_tak2();
}

void Gamemanager::btn_relise_tak2() {
    if (auto* p = player.get()) p->btn_relise_tak2();
}

void Gamemanager::btn_click_tak3() {
    if (auto* p = player.get()) p->btn_click_tak3();
}

void Gamemanager::btn_relise_tak3() {
    if (auto* p = player.get()) p->btn_relise_tak3();
}

void Gamemanager::btn_Break() {
    if (auto* p = player.get()) p->_break();
}

// The sound is chosen by the exact name of the ride's object, so a renamed ride falls back to the
// plain horn. A press counts in horns only when there are both a rider and a sound manager.
void Gamemanager::btn_beeb() {
    zulan::player* p = player.get();
    auto* s = sounds.get();
    if (!p || !s) return;
    ++horns;
    const std::string& ride = p->object().name;
    if (ride == "zulan_donkey")
        s->play("beeb_donkey");
    else if (ride == "zulan_dino")
        s->play("beeb_dino");
    else if (ride == "zulan_goat")
        s->play("beeb_goat");
    else if (ride == "zulan_shotormorgh")
        s->play("zulan_shotormorgh");  // the ostrich's cry is its wheelie sound too
    else
        s->play("beeb");
}

// Checks everything again instead of relying on the greyed button. Nothing is changed until all
// conditions hold, so a refused press costs nothing.
void Gamemanager::btn_Ads() {
    zl::World& w = world();
    if (w.store().get_int("coin") < kContinueCost) return;
    // No continue for a rider who has crashed meanwhile.
    if (auto* p = player.get(); p && p->isfall) return;
    // An accepted press clears empty_fule, so a second one ends here and the price is taken once
    // per empty tank.
    if (!empty_fule) return;
    if (auto* p = player.get()) p->set_enabled(true);
    // Refilled before the panel is hidden, since this lookup doesn't ask for inactive objects as
    // the one in close_fuel_offer does.
    set_fill(zl::find_component_on<zl::Image>(w.find("bar_ads")), 1);
    show(Panel_ADS, false);
    show(panel_move, true);
    add_coins(w.store(), -kContinueCost);
    show_coin();
    set_fill(bar_petrol.get(), 1);
    empty_fule = false;
    w.time().time_scale = 1;
}

// As in the other leaving handlers, owed coins are paid before the scene is loaded. Taking them
// also clears the debt, so on_destroy finds nothing more to pay.
void Gamemanager::btn_exit_petrol() {
    pay_victory_coins();
    world().time().time_scale = 1;
    world().scenes().load(world().scenes().active_index());
}

void Gamemanager::btn_againe() {
    pay_victory_coins();
    // From the pause panel this lifts the audio pause too. When the game isn't paused it returns
    // at once, so the time scale is set separately below.
    set_paused(false);
    world().time().time_scale = 1;
    world().scenes().load(world().scenes().active_index());
}

void Gamemanager::btn_menu() {
    pay_victory_coins();
    set_paused(false);
    world().time().time_scale = 1;
    world().scenes().load("menu");
}

void Gamemanager::btn_garage() {
    // The extra panel's offer leads where it points: the garage.
    pay_victory_coins();
    world().time().time_scale = 1;
    world().scenes().load("shop");
}

// Goes to the next build index: story level 3 sits at 5, so the ride goes on at 6, level 4.
void Gamemanager::btn_contineo_() {
    pay_victory_coins();
    world().scenes().load(world().scenes().active_index() + 1);
}

void Gamemanager::closee_gift() {
    show(panel_Gift, false);
    next_after_victory();
}

void Gamemanager::btn_yesstar() {
    zl::start_intent(
        world(), {"android.intent.action.EDIT", zl::store_rating_intent_uri(), zl::kStorePackage});
    // Written on the press itself; no answer from the store is awaited.
    world().store().set_int("star", 1);
    show(panel_star, false);
    next_after_victory();
}

void Gamemanager::closestar() {
    show(panel_star, false);
    next_after_victory();
}

void Gamemanager::Tapsell_show_ads() {
    show(Panel_tapsell, true);
}

void Gamemanager::Close_Tapsell_ads() {
    show(Panel_tapsell, false);
    next_after_victory();
}

void Gamemanager::Moee(zl::Vec2 position) {
    zl::World& w = world();
    if (auto* p = player.get()) {
        if (effect_moee) w.spawn(effect_moee, position, 0, &p->object());
    }
    show(moeetxt, true);
    add_coins(w.store(), 5);
    show_coin();
}

void Gamemanager::manager_coin() {
    add_coins(world().store(), 1);
    show_coin();
}

void Gamemanager::Increacer_Petrol() {
    set_fill(bar_petrol.get(), 1);
}

void Gamemanager::turbo() {
    zulan::player* p = player.get();
    if (!p || !turbo_trile) return;
    if (auto* trail = world().spawn(turbo_trile, &p->object())) world().destroy(*trail, 3);
}

void Gamemanager::effect_fallPlayer(zl::Vec2 position) {
    if (!effectfall) return;
    if (auto* fx = world().spawn(effectfall, position, 0)) world().destroy(*fx, 0.7f);
}

void Gamemanager::game_over() {
    game_over_ = true;
    show(panel_move, false);
    show(panel_gameOver, true);
}

// Stops every source found in the world, so anything that should be heard afterwards has to be
// started after this call.
void Gamemanager::allsounds() {
    allAudioSources.clear();
    for (zl::AudioSource* a : world().find_all<zl::AudioSource>()) {
        allAudioSources.push_back(a->ref<zl::AudioSource>());
        a->stop();
    }
}

// Aims 4 degrees per unit of speed: at 20 the needle heads for -80. Each call covers only part of
// the way, so it has to be repeated every frame for the needle to arrive.
void Gamemanager::SpeedMeter_take() {
    if (auto* p = player.get()) turn_needle(-4 * p->normal_speed);
}

void Gamemanager::SpeedMeter_off() {
    turn_needle(0);
}

void Gamemanager::turn_needle(float to_deg) {
    zl::Image* needle = flash_meter.get();
    if (!needle) return;
    zl::GameObject& o = needle->object();
    // Normalised linear interpolation of the two rotations about the screen axis, along the
    // shorter way round, as a quaternion lerp does.
    constexpr float kHalfRad = 3.14159265358979f / 360.0f;
    // The share of the way covered in this call: 0.1 for a frame of 0.025 s. The cap at 1 makes a
    // very long frame land on the target instead of going past it.
    const float t = std::min(4 * world().time().delta(), 1.0f);
    float aw = std::cos(o.rotation() * kHalfRad), az = std::sin(o.rotation() * kHalfRad);
    float bw = std::cos(to_deg * kHalfRad), bz = std::sin(to_deg * kHalfRad);
    // A quaternion and its negative are the same rotation, and a negative dot product means the
    // long way round. From 170 to -170 degrees the sign is flipped, and the needle crosses 180
    // over 20 degrees instead of swinging back over 340.
    if (aw * bw + az * bz < 0) {
        bw = -bw;
        bz = -bz;
    }
    const float w = aw + (bw - aw) * t, z = az + (bz - az) * t;
    // Without a direction there is no angle to compute, so the needle stays where it is.
    if (w == 0 && z == 0) return;
    // atan2 depends only on the ratio of z to w, so the blended pair needs no normalising. It
    // yields half the angle in radians, and dividing by kHalfRad turns that into whole degrees of
    // rotation.
    o.set_rotation(zl::atan2_stable(z, w) / kHalfRad);
}

void Gamemanager::show_coin() {
    if (auto* t = txt_coin.get()) t->set_text(zl::fa_number(world().store().get_int("coin")));
}

// Searches inactive objects too, because the balance can change while the victory panel is hidden
// behind the gift or rating panel.
void Gamemanager::show_victory_coin() {
    if (auto* t = zl::find_component_on<zl::Text>(world().find_including_inactive("txt_coinV")))
        t->set_text(zl::fa_number(world().store().get_int("coin")));
}

// Counts full steps of 27 units: 26 gives no coin, 27 gives one and 80 gives two.
int Gamemanager::wheelie_coins() const {
    const int d = int(txttak);
    return d < kUnitsPerCoin ? 0 : d / kUnitsPerCoin;
}

// Makes the coins at most once per ride. They are not paid here: each is counted as due and paid
// when it lands, except where no coin can be made.
void Gamemanager::Coin_manager_victory() {
    zl::World& w = world();
    if (victory_coins_made_) return;
    victory_coins_made_ = true;
    const int n = wheelie_coins();
    if (n <= 0) return;
    if (!CoinV) {
        zl::log::error("Gamemanager on \"{}\": no CoinV template, {} victory coins paid at once",
                       object().path(), n);
        add_coins(w.store(), n);
        show_victory_coin();
        return;
    }
    zl::Text* label = txt_victory.size() > 2 ? txt_victory[2].get() : nullptr;
    auto* label_rt = label ? label->object().get<zl::RectTransform>() : nullptr;
    // A coin is one unit left of the wheelie distance, where that text is seen: on the panel
    // itself for a coin drawn as a UI image, in the world under it for a sprite.
    float px_per_unit = 108;
    // Panel pixels per world unit: the reference height divided by the visible world height. A
    // height of 1080 and an orthographic size of 5 give 108, the value used when there is no such
    // camera.
    if (auto* cam = zl::Camera::main(w); cam && cam->orthographic_size > 0 && w.has_content())
        px_per_unit = w.content().settings().reference_resolution.y / (2 * cam->orthographic_size);
    const zl::Vec2 seen =
        (label ? zl::seen_world_position(label->object()) : zl::Vec2{}) - zl::Vec2{1, 0};
    for (int k = 0; k < n; ++k) {
        // The coin reads its delay when it is first shown, so it is set before the coin joins
        // the scene; otherwise every coin would pop up at once.
        auto coin = zl::SceneBuilder(w).instantiate(*CoinV.data);
        if (!coin) {
            // Pays the coins that can't be made, this one included: with n 5 and k 2 that is 3.
            // The two already flying still pay themselves on landing.
            add_coins(w.store(), n - k);
            show_victory_coin();
            return;
        }
        if (auto* c = coin->get<zulan::CoinV>()) c->Dealy = float(k) * kCoinStagger;
        coin->set_rotation(0);
        // Counted before the coin joins the scene, so it is already owed if the player leaves
        // while it is waiting or flying.
        ++victory_coins_due_;
        auto* rt = coin->get<zl::RectTransform>();
        if (rt && label_rt && label->object().parent()) {
            // The coin takes over the label's anchors, because anchored positions can be compared
            // only between rects with the same anchors and parent.
            rt->anchor_min = label_rt->anchor_min;
            rt->anchor_max = label_rt->anchor_max;
            rt->anchored_position = label_rt->anchored_position - zl::Vec2{px_per_unit, 0};
            w.attach(std::move(coin), label->object().parent());
        } else {
            coin->set_position(seen);
            w.attach(std::move(coin));
        }
    }
}

// Called by a coin on arrival. False means no coin is due here, and the coin then pays itself;
// true means it has been paid, so the caller must not add it again.
bool Gamemanager::victory_coin_landed() {
    if (victory_coins_due_ <= 0) return false;
    --victory_coins_due_;
    zl::World& w = world();
    add_coins(w.store(), 1);
    show_victory_coin();
    if (auto* s = sounds.get()) s->play("coin");
    if (zl::GameObject* icon = w.find("coin_BGV"))
        if (auto* anim = icon->get<zl::Animator>()) anim->set_trigger("shake");
    return true;
}

// Hands the debt to the caller and clears it, so a button's payment followed by on_destroy pays
// only once. The caller must add the result to the balance, or those coins are lost.
int Gamemanager::take_unpaid_victory_coins() {
    // Left during the skill phase: the phase is settled first, so its gift and coins are owed.
    settle_skill_phase();
    int owed = victory_coins_due_;
    victory_coins_due_ = 0;
    // Won, but the coins wait for the panels after the victory: they are owed all the same.
    if (bar_Skiil_manag && !victory_coins_made_) {
        victory_coins_made_ = true;
        owed += int(txttak) / kUnitsPerCoin;
    }
    return owed;
}

void Gamemanager::pay_victory_coins() {
    const int owed = take_unpaid_victory_coins();
    if (owed <= 0) return;
    add_coins(world().store(), owed);
    show_victory_coin();
}

// Covers a scene that ends without a leaving button being pressed. After a button has paid, the
// amount is 0 and the balance is left alone.
void Gamemanager::on_destroy() {
    // The scene is going: the coins are paid, there is no counter left to show them on.
    const int owed = take_unpaid_victory_coins();
    if (owed > 0) add_coins(world().store(), owed);
}

// Scenes set fields and bind buttons through these strings, so renaming one breaks the scenes that
// use it. "btn_Ads" is also compared as text in offer_continue and must be changed in both places.
void Gamemanager::describe(zl::Describe<Gamemanager>& d) {
    d.field("Fait_boss", &Gamemanager::Fait_boss)
        .field("gift", &Gamemanager::gift)
        .field("rating_panel", &Gamemanager::rating_panel)
        .field("extra_panel", &Gamemanager::extra_panel)
        .field("effect_moee", &Gamemanager::effect_moee)
        .field("mount_target", &Gamemanager::mount_target)
        .field("panel_move", &Gamemanager::panel_move)
        .field("Panel_bar", &Gamemanager::Panel_bar)
        .field("Level_up", &Gamemanager::Level_up)
        .field("victory_panel", &Gamemanager::victory_panel)
        .field("panel_gameOver", &Gamemanager::panel_gameOver)
        .field("panel_Failure", &Gamemanager::panel_Failure)
        .field("turbo_trile", &Gamemanager::turbo_trile)
        .field("effectfall", &Gamemanager::effectfall)
        .field("Panel_ADS", &Gamemanager::Panel_ADS)
        .field("waypoints", &Gamemanager::waypoints)
        .field("waypoints_800", &Gamemanager::waypoints_800)
        .field("waypoints_kav", &Gamemanager::waypoints_kav)
        .field("txt_victory", &Gamemanager::txt_victory)
        .field("moeetxt", &Gamemanager::moeetxt)
        .field("panel_Gift", &Gamemanager::panel_Gift)
        .field("panel_star", &Gamemanager::panel_star)
        .field("Panel_tapsell", &Gamemanager::Panel_tapsell)
        .field("CoinV", &Gamemanager::CoinV)
        .field("pause_template", &Gamemanager::pause_template)
        .handler("btn_click_tak1", &Gamemanager::btn_click_tak1)
        .handler("btn_relise_tak1", &Gamemanager::btn_relise_tak1)
        .handler("btn_click_tak2", &Gamemanager::btn_click_tak2)
        .handler("btn_relise_tak2", &Gamemanager::btn_relise_tak2)
        .handler("btn_click_tak3", &Gamemanager::btn_click_tak3)
        .handler("btn_relise_tak3", &Gamemanager::btn_relise_tak3)
        .handler("btn_Break", &Gamemanager::btn_Break)
        .handler("btn_beeb", &Gamemanager::btn_beeb)
        .handler("btn_Ads", &Gamemanager::btn_Ads)
        .handler("btn_exit_petrol", &Gamemanager::btn_exit_petrol)
        .handler("btn_againe", &Gamemanager::btn_againe)
        .handler("btn_menu", &Gamemanager::btn_menu)
        .handler("btn_contineo_", &Gamemanager::btn_contineo_)
        .handler("btn_garage", &Gamemanager::btn_garage)
        .handler("closee_gift", &Gamemanager::closee_gift)
        .handler("btn_yesstar", &Gamemanager::btn_yesstar)
        .handler("closestar", &Gamemanager::closestar)
        .handler("Tapsell_show_ads", &Gamemanager::Tapsell_show_ads)
        .handler("Close_Tapsell_ads", &Gamemanager::Close_Tapsell_ads)
        .handler("btn_pause", &Gamemanager::btn_pause)
        .handler("btn_resume", &Gamemanager::btn_resume)
        .handler("manager_coin", &Gamemanager::manager_coin)
        .handler("Increacer_Petrol", &Gamemanager::Increacer_Petrol)
        .handler("turbo", &Gamemanager::turbo)
        .handler("game_over", &Gamemanager::game_over);
}

}  // namespace zulan
