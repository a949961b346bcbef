/*
 * Keeps the card tints, the lock overlays and the stored "motor" index in step. On start the
 * stored choice is checked, the cards are read against the store and the chosen one is tinted;
 * after that a press moves the choice. The lock overlay carries the ownership result from
 * Reading_motors to Btn_selectmototr, so the cards must be read before a press can be judged.
 */
#include "game/score/phisicmotor_manager.hpp"

#include "engine/audio/audio_source.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "engine/store/progress_store.hpp"
#include "game/catalogue/ride_catalogue.hpp"

namespace zulan {

namespace {
constexpr zl::Color kChosen{0, 1, 0, 1};
constexpr zl::Color kPlain{1, 1, 1, 1};
}  // namespace

std::string_view phisicmotor_manager::ownership_key(int index) {
    // The seven garage motorbikes; the special rides never show here as owned.
    const RideEntry* e = ride_entry(index);
    // An unknown index and a ride outside the garage both give an empty key, which Reading_motors
    // takes as not owned without asking the store.
    return e && e->in_garage ? e->key : std::string_view{};
}

void phisicmotor_manager::start() {
    zl::ProgressStore& st = world().store();
    // The score levels spawn only the motorbikes; "motor" is shared with story mode.
    if (st.get_int("motor") > 5) st.set_int("motor", 0);
    st.set_int("gazi", 0);
    st.set_int("A", 0);
    Reading_motors();
    int chosen = st.get_int("motor");
    // The range test covers a negative value and a card list shorter than the stored index.
    if (chosen >= 0 && chosen < int(choose_motor.size()))
        if (auto* img = choose_motor[size_t(chosen)].motor_.get()) img->color = kChosen;
}

void phisicmotor_manager::Reading_motors() {
    zl::ProgressStore& st = world().store();
    int chosen = st.get_int("motor");
    for (motors& m : choose_motor) {
        std::string_view key = ownership_key(m.index);
        bool owned = !key.empty() && st.has(key);
        if (auto* lock = m.Louck.get()) lock->set_active(!owned);
        if (owned && m.index == chosen)
            if (auto* img = m.motor_.get()) img->color = kChosen;
    }
}

void phisicmotor_manager::Btn_selectmototr(int index) {
    if (auto* a = object().get<zl::AudioSource>()) a->play();
    if (index < 0 || index >= int(choose_motor.size())) return;
    motors& card = choose_motor[size_t(index)];
    // The overlay decides here, not the store; a card with no overlay counts as open.
    if (card.Louck && card.Louck->active_self()) return;
    world().store().set_int("motor", index);
    for (motors& m : choose_motor)
        if (auto* img = m.motor_.get()) img->color = kPlain;
    if (auto* img = card.motor_.get()) img->color = kChosen;
}

void phisicmotor_manager::describe(zl::Describe<phisicmotor_manager>& d) {
    d.field("choose_motor", &phisicmotor_manager::choose_motor)
        .handler("Btn_selectmototr", &phisicmotor_manager::Btn_selectmototr)
        .handler("Reading_motors", &phisicmotor_manager::Reading_motors);
}

}  // namespace zulan
