/*
 * Plays a list of timed cues from one routine that start launches. The routine sorts pointers to
 * the cues by time, sleeps until each is due and hands it to play, which picks the effect by the
 * action's name. Tweens are started and not waited for, so cues may overlap. validate reports bad
 * entries against their JSON path, using the same list of names that play must handle.
 */
#include "game/story/cinematic_cues.hpp"

#include <algorithm>
#include <array>

#include "engine/core/fields.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/routine.hpp"
#include "engine/core/world.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/tween/tween.hpp"
#include "engine/ui/widgets.hpp"

namespace zulan {

namespace {

// Keep these names in step with the branches in play: a name found only here passes validate but
// does nothing when played.
constexpr std::array<const char*, 10> kActions = {
    "show", "hide", "move", "move_local", "anchored", "scale", "rotate", "spin", "fade", "sprite"};

bool known(const std::string& a) {
    return std::find(kActions.begin(), kActions.end(), a) != kActions.end();
}

}  // namespace

void cinematic_cues::start() {
    start_routine(run(), "cinematic");
}

// Counts start times only, so a tween from the last cue can still be running at this moment. An
// empty list gives 0.
float cinematic_cues::length() const {
    float end = 0;
    for (const cue& c : cues) end = std::max(end, c.at);
    return end;
}

zl::Routine cinematic_cues::run() {
    std::vector<const cue*> order;
    for (const cue& c : cues) order.push_back(&c);
    // The stable sort keeps cues with equal times in list order. The pointers lead into cues, so
    // that vector must not be resized while the routine runs.
    std::stable_sort(order.begin(), order.end(),
                     [](const cue* a, const cue* b) { return a->at < b->at; });
    double begun = world().time().time;
    for (const cue* c : order) {
        double due = begun + c->at;
        // Waiting for an absolute due time stops lateness from adding up: with cues at 1 and 1.5
        // s, waking at 1.02 s leaves a wait of 0.48 s for the second.
        if (world().time().time < due) co_await zl::wait(due - world().time().time);
        play(*c);
    }
}

void cinematic_cues::play(const cue& c) {
    zl::GameObject* o = c.target.get();
    if (!o) return;
    float d = std::max(0.0f, c.duration);
    const std::string& a = c.action;
    if (a == "show") {
        o->set_active(true);
    } else if (a == "hide") {
        o->set_active(false);
    } else if (a == "move") {
        zl::tween::move(*o, c.to, d).ease(c.ease);
    } else if (a == "move_local") {
        zl::tween::move_local(*o, c.to, d).ease(c.ease);
    } else if (a == "anchored") {
        zl::tween::anchored_x(*o, c.to.x, d).ease(c.ease);
        zl::tween::anchored_y(*o, c.to.y, d).ease(c.ease);
    } else if (a == "scale") {
        zl::tween::scale(*o, c.to, d).ease(c.ease);
    } else if (a == "rotate") {
        zl::tween::rotate_z(*o, c.value, d).ease(c.ease);
    } else if (a == "spin") {
        // A spin needs a positive period, so a duration of 0 becomes 1 s: value 360 then gives one
        // turn per second.
        zl::tween::rotate_z(*o, o->local_rotation() + c.value, d > 0 ? d : 1)
            .ease(zl::Ease::Linear)
            .repeat_forever();
    } else if (a == "fade") {
        zl::tween::alpha(*o, c.value, d).ease(c.ease);
    } else if (a == "sprite") {
        // An object with both components has only its SpriteRenderer changed.
        if (auto* sr = o->get<zl::SpriteRenderer>())
            sr->sprite = c.sprite;
        else if (auto* img = o->get<zl::Image>())
            img->sprite = c.sprite;
    }
}

void cinematic_cues::validate(const zl::ReadContext& ctx, const std::string& json_path) const {
    for (size_t i = 0; i < cues.size(); ++i) {
        std::string at = json_path + "/cues/" + std::to_string(i);
        if (!known(cues[i].action))
            ctx.error(at + "/action", "unknown cue action \"" + cues[i].action + "\"");
        if (!cues[i].target) ctx.error(at + "/target", "a cue needs a target object");
        if (cues[i].at < 0) ctx.error(at + "/at", "a cue cannot start before the sequence");
    }
}

void cinematic_cues::describe(zl::Describe<cinematic_cues>& d) {
    d.field("cues", &cinematic_cues::cues);
}

}  // namespace zulan
