#pragma once
// The player's online profile without a sign-up step: each time its scene starts it signs in with
// the device id (creating the account on first use), copies three progress values to the cloud
// user data, and rations the gift button by the server clock: a press is accepted again only
// when more than 4 hours of server time have passed since the last accepted press
// ("lastclicked"). It also schedules two reminders, records the garage ride on show, fetches the
// user data and buys the "Gift" item.
//
// The gift is rationed once the server clock is known: until the first server time has come
// (signing in, or no backend at all) the button stays as the scene made it and a press is not
// recorded. The menu's gift button opens the lucky wheel, whose own day gate still decides
// whether a spin is free, so a player without a backend loses nothing and gains nothing.
//
// All play runs on the local progress; the cloud copy is written, never read back. Every answer
// arrives as a callback at the start of a later frame; a failed login leaves the gift unrationed
// for the rest of the scene, every other failure changes nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"
#include "engine/ui/widgets.hpp"

namespace zulan {

class login_Player : public zl::Behaviour {
  public:
    std::string MyId;            // the backend's player id, from the last successful login
    bool IsLogin = false;        // set by a successful login, cleared by a failed one
    int Nowtimeserver = 0;       // hour of day (UTC, 0..23) of the last server time received
    int64_t server_minute = -1;  // the last server time received, minutes since 1970 (UTC)
    zl::Ref<zl::Button> btn_Gift;
    float time_span = 4;  // seconds before the next server-time check

    void start() override;

    // The sign-in of a scene start without this behaviour (a game started at another scene than
    // the menu): the account-creating login and the three-value cloud copy, as start() sends
    // them. What comes back touches nothing in the world; the hub's own login waits for it
    // (PlayfabManager::Login), since this one makes the account that one signs in to.
    static void sign_in(zl::World& w);

    // Handlers bound in scenes.
    void btn_mathch();        // the gift button's press
    void SetUserDataMotor();  // write the garage page on show to the cloud
    void GettePlayerData();   // fetch all user data (the answer is not used)
    void GetitemPrices();     // buy "Gift" from catalog "items" for 10 "GM"

    // Whether the check loop is running (one per behaviour).
    bool check_loop_running() const { return loop_running_; }

    static void describe(zl::Describe<login_Player>& d);

  private:
    static nlohmann::json login_request();
    static void copy_progress(zl::World& w);
    void on_login(const nlohmann::json& data);
    void send_user_data(const std::string& key, const std::string& value);
    void send_get_time();
    void set_gift(bool on);
    zl::Routine check_loop();
    zl::Routine gift_check();
    bool loop_running_ = false;
    // The gift button's pictures and texts as the scene made them; dimmed while it is off.
    std::vector<std::pair<zl::Ref<zl::Image>, zl::Color>> gift_images_;
    std::vector<std::pair<zl::Ref<zl::Text>, zl::Color>> gift_texts_;
    bool gift_seen_ = false;
};

// Reminders and the gift key, as the game shows and saves them.
inline constexpr const char* kLastClickedKey = "lastclicked";

// "lastclicked" holds the server time of the last accepted gift press in whole minutes since
// 1970 (UTC). Profiles saved by earlier builds hold the server hour of day of that press (0 to
// 23) instead; such a value reads as a press at that hour on the latest day it can have been,
// counted from the end of that hour. A negative value, or one more than a day ahead of the
// server, cannot be a press and does not lock the gift.
inline constexpr int kGiftWaitMinutes = 4 * 60;

// Whether a press at server minute now_minute comes more than kGiftWaitMinutes after the saved
// one (none saved: the first gift is due).
bool gift_due(std::optional<int32_t> saved, int64_t now_minute);

}  // namespace zulan
