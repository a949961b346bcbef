/*
 * Turns a press into a wheel spin with a delayed payout. update() starts Spin() when the disc is
 * at rest, no prize is pending and the day is unclaimed. The routine turns the disc in half
 * sectors, settles it on a sector, puts that sector's index in counttxt and raises iswin. update()
 * then counts down and calls pay(), which adds the coins, claims the day and swaps the wheel for
 * the locked panel. isIdle and iswin together block a new spin while the disc turns and while a
 * payout is pending.
 */
#include "game/shop/SpiningManager.hpp"

#include <array>
#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/store/progress_store.hpp"
#include "game/menu/daily_reward.hpp"

namespace zulan {

namespace {

constexpr std::array<int, 8> kPrizes{5, 10, 100, 20, 5, 30, 50, 10};

// Nearest whole number, halves to even (67.5 -> 68, 22.5 -> 22), in the default rounding mode.
float round_even(float x) {
    return std::nearbyint(x);
}

// The step's wait grows with its progress: the highest threshold passed decides.
float interval_factor(int i, int steps) {
    struct Threshold {
        float share, factor;
    };
    constexpr Threshold kSteps[] = {{0.2f, 0.5f}, {0.5f, 1}, {0.7f, 1.5f}, {0.8f, 2}, {0.9f, 2.5f}};
    float factor = 0.0002f;
    // The thresholds must stay in ascending order, since a later match overwrites an earlier one.
    // With 50 steps they fall at 10, 25, 35, 40 and 45, so step 10 still uses 0.0002, step 11 uses
    // 0.5 and step 46 uses 2.5.
    for (const Threshold& t : kSteps)
        if (float(i) > round_even(float(steps) * t.share)) factor = t.factor;
    return factor;
}

}  // namespace

int SpiningManager::prize_coins(int sector) {
    return sector >= 0 && sector < int(kPrizes.size()) ? kPrizes[size_t(sector)] : 0;
}

void SpiningManager::start() {
    isIdle = true;
    // Integer division keeps the sector angle whole (8 sectors give 45, 7 give 51), which the
    // exact angle comparisons in Spin() rely on.
    totalAngle = section > 0 ? float(360 / section) : 0;
    countdown = 1;
    if (!spin_available()) show_locked();
}

bool SpiningManager::spin_available() const {
    if (calendar_key.empty() || !world().has_store()) return true;
    return DailyCalendar(world().store(), calendar_key).available();
}

float SpiningManager::disc_angle() const {
    // fmod keeps the sign of its first argument, so -90 stays -90 here and is lifted to 270 below.
    float a = std::fmod(object().local_rotation(), 360.0f);
    return a < 0 ? a + 360 : a;
}

void SpiningManager::update() {
    bool held = false;
    if (zl::GameObject* b = spinButton.get()) {
        auto* button = b->get<zl::Button>();
        held = button && button->pressed;
    } else {
        held = world().input().pointer_held;
    }
    if (held && isIdle && !iswin && spin_available()) start_routine(Spin(), "Spin");

    if (iswin) {
        countdown -= world().time().delta();
        if (countdown <= 0) {
            pay();
            iswin = false;
        }
    }
}

void SpiningManager::on_disable() {
    // Hidden in the middle of a spin, the routine is gone: the wheel is at rest again, and no
    // prize is owed for a spin that never stopped.
    isIdle = true;
}

zl::Routine SpiningManager::Spin() {
    isIdle = false;
    randVal = world().random().range(50, 99);
    float dt = world().time().delta();
    timeInterval = 0.0002f * dt;
    for (int i = 0; i < randVal; ++i) {
        object().rotate(totalAngle / 2);
        if (auto* t = tick.get()) t->play();
        timeInterval = interval_factor(i, randVal) * world().time().delta();
        co_await zl::wait(timeInterval);
    }
    float z = round_even(disc_angle());
    // An odd number of half steps leaves the disc between two sectors: 67.5 rounds to 68, 68 mod
    // 45 is 23, so one more half step brings it to 90, which is sector 2.
    if (totalAngle > 0 && std::fmod(z, totalAngle) != 0) object().rotate(totalAngle / 2);
    finalAngle = int(round_even(disc_angle()));
    zl::log::info("{}", finalAngle);
    if (section >= 1) {
        for (int i = 0; i < section; ++i)
            if (float(i) * totalAngle == float(finalAngle)) counttxt = i;
        iswin = true;
    }
    isIdle = true;
}

void SpiningManager::pay() {
    zl::World& w = world();
    if (auto* p = panel_win.get()) p->set_active(true);
    zl::ProgressStore& store = w.store();
    int saved = store.get_int("coin");
    if (auto* t = winText.get(); t && counttxt >= 0 && size_t(counttxt) < PrizeName.size())
        t->set_text(PrizeName[size_t(counttxt)]);
    if (auto* s = win.get()) s->play();
    if (!calendar_key.empty()) DailyCalendar(store, calendar_key).claim();
    show_locked();
    if (counttxt >= 0 && counttxt < int(kPrizes.size()))
        store.set_int("coin", saved + kPrizes[size_t(counttxt)]);
}

void SpiningManager::show_locked() {
    if (auto* p = panel_locked.get()) p->set_active(true);
    // The parent is hidden rather than the disc alone, so whatever else hangs under it goes too.
    if (zl::GameObject* wheel = object().parent()) wheel->set_active(false);
}

void SpiningManager::describe(zl::Describe<SpiningManager>& d) {
    d.field("section", &SpiningManager::section)
        .field("PrizeName", &SpiningManager::PrizeName)
        .field("winText", &SpiningManager::winText)
        .field("panel_win", &SpiningManager::panel_win)
        .field("spinButton", &SpiningManager::spinButton)
        .field("panel_locked", &SpiningManager::panel_locked)
        .field("calendar_key", &SpiningManager::calendar_key)
        .field("tick", &SpiningManager::tick)
        .field("win", &SpiningManager::win);
}

}  // namespace zulan
