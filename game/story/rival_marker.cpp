/*
 * Each late_update() measures the gap along x between rival and rider, then shows or hides the
 * chip's children and rewrites the label when its reading changes. start() looks both objects up
 * by tag, and late_update() retries the rider and the level manager while they are missing. The
 * chip stays hidden unless both rival and rider exist.
 */
#include "game/story/rival_marker.hpp"

#include <cmath>

#include "engine/core/world.hpp"
#include "engine/text/digits.hpp"
#include "engine/ui/widgets.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/ride/player.hpp"

namespace zulan {

namespace {

void show(zl::GameObject* o, bool on) {
    if (o && o->active_self() != on) o->set_active(on);
}

}  // namespace

// The sign of the gap picks the wording, and one unit counts as one metre: with beside at 2, a gap
// of 12.4 reads 12 metres ahead and -12.6 reads 13 metres behind.
std::string rival_marker::text_for(const std::string& title, float gap, float beside) {
    if (std::fabs(gap) < beside) return title + " کنار توست";
    const int metres = int(std::lround(std::fabs(gap)));
    return title + " " + zl::fa_number(metres) + (gap > 0 ? " متر جلوتر" : " متر عقب‌تر");
}

void rival_marker::start() {
    zl::World& w = world();
    if (zl::GameObject* r = w.find_with_tag("Enemy", false)) rival_ = r->ref();
    if (zl::GameObject* p = w.find_with_tag("Player", false)) rider_ = p->ref();
}

void rival_marker::late_update() {
    zl::World& w = world();
    zl::GameObject* rival = rival_.get();
    zl::GameObject* rider = rider_.get();
    // A ride is spawned by the level manager when it starts: look again until it is there.
    if (!rider)
        if (zl::GameObject* p = w.find_with_tag("Player", false)) rider_ = p->ref(), rider = p;
    Gamemanager* gm = gm_.get();
    if (!gm || !gm->object().active_in_hierarchy()) {
        gm = w.find_first<Gamemanager>();
        gm_ = gm ? gm->ref<Gamemanager>() : zl::Ref<Gamemanager>();
    }
    auto* me = rider ? rider->get<player>() : nullptr;
    // A missing level manager or rider behaviour does not end the race; its check is just skipped.
    const bool racing = rival && rider && !(gm && gm->level_over()) && !(me && me->isfall);
    const float gap = racing ? rival->position().x - rider->position().x : 0;
    // Uses the same strict threshold as text_for(), so arrow and words agree: at the default 2, a
    // gap of 1.9 shows no arrow and 2 shows the one ahead.
    const int side = std::fabs(gap) < beside_distance ? 0 : gap > 0 ? 1 : -1;
    const int metres = int(std::lround(std::fabs(gap)));
    // The chip is this object's children, hidden once the race is decided; of the arrows only
    // the one toward the rival.
    for (size_t i = 0; i < object().child_count(); ++i) {
        zl::GameObject* c = object().child(i);
        bool on = racing;
        if (c == ahead.get()) on = racing && side == 1;
        if (c == behind.get()) on = racing && side == -1;
        show(c, on);
    }
    if (!racing) return;
    // The side is compared too, because 1.9 and 2.1 both round to 2 but need different texts. The
    // initial shown_side_ of 2 matches no real side, so the first racing frame sets the label.
    if (metres == shown_metres_ && side == shown_side_) return;
    shown_metres_ = metres;
    shown_side_ = side;
    if (auto* t = label.get() ? label.get()->get<zl::Text>() : nullptr)
        t->set_text(text_for(title, gap, beside_distance));
}

void rival_marker::describe(zl::Describe<rival_marker>& d) {
    d.field("title", &rival_marker::title)
        .field("label", &rival_marker::label)
        .field("ahead", &rival_marker::ahead)
        .field("behind", &rival_marker::behind)
        .field("beside_distance", &rival_marker::beside_distance);
}

}  // namespace zulan
