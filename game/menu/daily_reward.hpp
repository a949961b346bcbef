#pragma once
// Rewards handed out once per local calendar day (the daily-reward panel of the menu, the lucky
// wheel's free spin). A calendar remembers under its store key the local day it was last claimed
// (days since 1970-01-01); a reward is available whenever today is another day. Setting the
// phone's clock back therefore opens the next claim at once instead of locking the player out
// until the old date comes round again.
//
// The clock is the phone's local time; tests put a fixed one in its place.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "engine/core/registry.hpp"

namespace zl {
class ProgressStore;
class Text;
}  // namespace zl

namespace zulan {

// Days since 1970-01-01 of the local calendar date at t.
int32_t local_day(std::time_t t);

// The time every calendar reads; a null function puts the system clock back.
void set_calendar_clock(std::function<std::time_t()> clock);
std::time_t calendar_now();

class DailyCalendar {
  public:
    DailyCalendar(zl::ProgressStore& store, std::string key)
        : store_(store), key_(std::move(key)) {}
    // Nothing claimed yet today.
    bool available() const;
    // Marks today as claimed; false (and nothing changes) when today was claimed already.
    bool claim();
    const std::string& key() const { return key_; }

  private:
    zl::ProgressStore& store_;
    std::string key_;
};

// The daily-reward panel: a claim button that adds `coins` once per day and closes the panel.
// Opened again the same day it says so (`tomorrow` where the reward was) and offers no claim.
class daily_reward : public zl::Behaviour {
  public:
    std::string key = "daily_reward";  // store key of the calendar
    int coins = 50;                    // the day's reward
    zl::Ref<zl::Text> txt_reward;      // shows the reward in Persian digits, or `tomorrow`
    zl::Ref<zl::GameObject> claim;     // the claim button, hidden once today's is taken
    std::string tomorrow = "امروز گرفتی؛ فردا دوباره بیا!";

    void on_enable() override;
    bool available() const;
    // button: take today's coins, close the panel
    void btn_claim();
    // button: close without claiming
    void btn_close();
    static void describe(zl::Describe<daily_reward>& d);
};

}  // namespace zulan
