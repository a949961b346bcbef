/*
 * Pays a coin reward at most once per local calendar day by saving the number of the day it was
 * last claimed. Enabling the panel sets its text and claim button from DailyCalendar; pressing the
 * button asks the calendar again before the coins are added. The current time comes from one
 * replaceable clock shared by all calendars.
 */
#include "game/menu/daily_reward.hpp"

#include <fmt/format.h>

#include "engine/audio/audio_source.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "engine/store/progress_store.hpp"
#include "engine/text/digits.hpp"
#include "engine/ui/widgets.hpp"

namespace zulan {

namespace {

// The static inside the function is built on first use, so it is ready whenever a caller sets or
// reads the clock.
std::function<std::time_t()>& clock_fn() {
    static std::function<std::time_t()> f;
    return f;
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int32_t days_from_civil(int y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // March 1 gives day 0 and January 1 gives (153 * 10 + 2) / 5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return int32_t(era * 146097 + int(doe) - 719468);
}

}  // namespace

int32_t local_day(std::time_t t) {
    std::tm tm{};
    // If the local time cannot be worked out, the UTC day is used.
    if (!localtime_r(&t, &tm)) return int32_t(t / 86400);
    return days_from_civil(tm.tm_year + 1900, unsigned(tm.tm_mon + 1), unsigned(tm.tm_mday));
}

void set_calendar_clock(std::function<std::time_t()> clock) {
    clock_fn() = std::move(clock);
}

std::time_t calendar_now() {
    // An empty clock function means the system time.
    return clock_fn() ? clock_fn()() : std::time(nullptr);
}

bool DailyCalendar::available() const {
    // Missed days do not add up: after five days away there is still one claim.
    return !store_.has(key_) || store_.get_int(key_) != local_day(calendar_now());
}

bool DailyCalendar::claim() {
    if (!available()) return false;
    store_.set_int(key_, local_day(calendar_now()));
    return true;
}

void daily_reward::on_enable() {
    const bool open = available();
    if (auto* t = txt_reward.get())
        t->set_text(open ? fmt::format("{} سکه", zl::fa_number(coins)) : tomorrow);
    if (auto* c = claim.get()) c->set_active(open);
}

bool daily_reward::available() const {
    return DailyCalendar(world().store(), key).available();
}

void daily_reward::btn_claim() {
    zl::ProgressStore& s = world().store();
    // claim() records the day as it succeeds, so a second press that day adds nothing, though the
    // panel still closes.
    if (DailyCalendar(s, key).claim()) s.set_int("coin", s.get_int("coin") + coins);
    if (auto* src = object().get<zl::AudioSource>()) src->play();
    object().set_active(false);
}

void daily_reward::btn_close() {
    object().set_active(false);
}

void daily_reward::describe(zl::Describe<daily_reward>& d) {
    d.field("key", &daily_reward::key)
        .field("coins", &daily_reward::coins)
        .field("txt_reward", &daily_reward::txt_reward)
        .field("claim", &daily_reward::claim)
        .field("tomorrow", &daily_reward::tomorrow)
        .handler("btn_claim", &daily_reward::btn_claim)
        .handler("btn_close", &daily_reward::btn_close);
}

}  // namespace zulan
