/*
 * Teaches the ride's controls one lesson at a time and keeps cars off the road while the lane
 * lesson needs it. start() skips the leading lessons the store already holds; after that update()
 * waits out the current lesson's delay, has show() put it up, and asks done_now() whether the
 * rider has done it. learned() saves the lesson and moves on, while hide() alone leaves it
 * current, so a lesson cut short by a fall comes back. done_now() compares against values taken in
 * show(), so the two must change together.
 */
#include "game/ride/ride_hints.hpp"

#include <cmath>

#include "engine/core/world.hpp"
#include "engine/store/progress_store.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/widgets.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/ride/player.hpp"
#include "game/traffic/spawnObjects.hpp"

namespace zulan {

namespace {

constexpr float kWheelieHeld = 0.5f;  // s of wheelie that count as a wheelie learned
// showing() returns a reference, so its empty answer has to outlive the call.
const std::string kNone;

void set_shown(zl::GameObject* o, bool on) {
    if (o && o->active_self() != on) o->set_active(on);
}

// A missing manager or bar reads as full, so the fuel lesson does not fall due without one.
float fuel_of(Gamemanager* gm) {
    zl::Image* bar = gm ? gm->bar_petrol.get() : nullptr;
    return bar ? bar->fill_amount : 1;
}

}  // namespace

const std::string& ride_hints::showing() const {
    return on_ && next_ < hints.size() ? hints[next_].lesson : kNone;
}

void ride_hints::start() {
    // Taken before show() can move the ring, because hide() needs this parent to bring it back.
    if (zl::GameObject* r = ring.get()) ring_home_ = r->parent();
    hide();
    // Lessons learned on an earlier ride are not taught again.
    zl::ProgressStore& store = world().store();
    while (next_ < hints.size() && store.has(key_of(hints[next_].lesson))) ++next_;
}

void ride_hints::update() {
    zl::World& w = world();
    auto* gm = w.find_first<Gamemanager>();
    player* rider = gm ? gm->player.get() : nullptr;
    auto* spawner = w.find_first<spawnObjects>();
    const float dt = w.time().delta();
    const bool riding = rider && !rider->isfall && !gm->level_over() && !gm->empty_fule;
    // next_ stays as it is, so a lesson that was up waits its whole `after` again once the ride
    // goes on.
    if (!riding || next_ >= hints.size()) {
        if (on_) hide();
        if (spawner && cars_held_) spawner->hold_cars = cars_held_ = false;
        return;
    }
    const ride_hint& h = hints[next_];
    if (!on_) {
        wait_ += dt;
        // The fuel lesson waits for the bar to be below half, when the road brings cans.
        const bool due = wait_ >= h.after && (h.lesson != "fuel" || fuel_of(gm) < 0.5f);
        if (due) show(next_);
    } else {
        shown_for_ += dt;
        // Wheelie time adds up over the lesson: two wheelies of 0.3 s pass the 0.5 s mark.
        if (h.lesson == "wheelie" && rider->increaceSpeed) held_ += dt;
        if (done_now(h)) learned();
    }
    // No car until the lane lesson is done, or has been up long enough.
    const bool hold = next_ < hints.size() && hints[next_].lesson == "lanes" &&
                      !(on_ && shown_for_ >= hold_cars_for);
    // Written only when the answer changes. learned() may have moved next_ just above, so the cars
    // are released in the same frame.
    if (spawner && hold != cars_held_) spawner->hold_cars = cars_held_ = hold;
    if (zl::GameObject* r = ring.get(); r && on_) {
        // Swings the scale between 0.92 and 1.08, about once a second.
        const float s = 1 + 0.08f * std::sin(float(w.time().time) * 6.0f);
        r->set_local_scale({s, s});
    }
}

bool ride_hints::done_now(const ride_hint& h) {
    auto* gm = world().find_first<Gamemanager>();
    player* rider = gm ? gm->player.get() : nullptr;
    if (!rider) return false;
    if (h.lesson == "lanes") return rider->indexWaypoint != lane_at_show_;
    if (h.lesson == "wheelie") return held_ >= kWheelieHeld;
    if (h.lesson == "brake") return rider->isbreak;
    if (h.lesson == "horn") return gm->horns != horns_at_show_;
    // The bar must rise above its level at show(): shown at 0.40, the lesson ends past 0.41.
    if (h.lesson == "fuel") return fuel_of(gm) > fuel_at_show_ + 0.01f;
    return shown_for_ >= 5;  // a lesson with no action to watch: read, then gone
}

void ride_hints::show(size_t i) {
    const ride_hint& h = hints[i];
    auto* gm = world().find_first<Gamemanager>();
    player* rider = gm ? gm->player.get() : nullptr;
    on_ = true;
    shown_for_ = held_ = 0;
    lane_at_show_ = rider ? rider->indexWaypoint : 0;
    horns_at_show_ = gm ? gm->horns : 0;
    fuel_at_show_ = fuel_of(gm);
    set_shown(card.get(), true);
    if (zl::GameObject* t = words.get())
        if (auto* text = t->get<zl::Text>()) text->set_text(h.text);
    zl::GameObject* r = ring.get();
    zl::GameObject* target = h.point.get();
    if (r && target) {
        // Round the piece it speaks of, drawn over it.
        r->set_parent(target, false);
        if (auto* rt = r->get<zl::RectTransform>()) {
            rt->anchor_min = {0, 0};
            rt->anchor_max = {1, 1};
            rt->anchored_position = {0, 0};
        }
        set_shown(r, true);
    } else {
        set_shown(r, false);
    }
}

void ride_hints::learned() {
    // Saved before next_ moves, while it still names the lesson just done.
    world().store().set_int(key_of(hints[next_].lesson), 1);
    hide();
    ++next_;
}

void ride_hints::hide() {
    on_ = false;
    wait_ = 0;
    set_shown(card.get(), false);
    if (zl::GameObject* r = ring.get()) {
        set_shown(r, false);
        if (ring_home_ && r->parent() != ring_home_) r->set_parent(ring_home_, false);
    }
}

void ride_hints::describe(zl::Describe<ride_hints>& d) {
    d.field("hints", &ride_hints::hints)
        .field("card", &ride_hints::card)
        .field("words", &ride_hints::words)
        .field("ring", &ride_hints::ring)
        .field("hold_cars_for", &ride_hints::hold_cars_for);
}

}  // namespace zulan
