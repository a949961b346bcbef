#pragma once
// The player's online profile without a sign-up step: each time its scene starts it signs in with
// the device id (creating the account on first use), copies three progress values to the cloud
// user data, and rations the gift button by the server's hour of day: a press is accepted again
// only when the server hour differs from the hour of the last accepted press ("lastclicked") by
// more than 4, plain difference of the two hours, no wrap at midnight. It also schedules two
// reminders, records the garage ride on show, fetches the user data and buys the "Gift" item.
//
// All play runs on the local progress; the cloud copy is written, never read back. Every answer
// arrives as a callback at the start of a later frame; a failed login leaves the gift off for the
// rest of the scene, every other failure changes nothing.
#include <string>

#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"
#include "engine/ui/widgets.hpp"

namespace zulan {

class login_Player : public zl::Behaviour {
  public:
    std::string MyId;       // the backend's player id, from the last successful login
    bool IsLogin = false;   // set by a successful login, cleared by a failed one
    int Nowtimeserver = 0;  // hour of day (UTC, 0..23) of the last server time received
    zl::Ref<zl::Button> btn_Gift;
    float time_span = 4;  // seconds before the next server-time check

    void start() override;

    // Handlers bound in scenes.
    void btn_mathch();        // the gift button's press
    void SetUserDataMotor();  // write the garage page on show to the cloud
    void GettePlayerData();   // fetch all user data (the answer is not used)
    void GetitemPrices();     // buy "Gift" from catalog "items" for 10 "GM"

    // Whether the check loop is running (one per behaviour).
    bool check_loop_running() const { return loop_running_; }

    static void describe(zl::Describe<login_Player>& d);

  private:
    void on_login(const nlohmann::json& data);
    void send_user_data(const std::string& key, const std::string& value);
    void send_get_time();
    void set_gift(bool on);
    zl::Routine check_loop();
    zl::Routine gift_check();
    bool loop_running_ = false;
};

// Reminders and the gift key, as the game shows and saves them.
inline constexpr const char* kLastClickedKey = "lastclicked";

}  // namespace zulan
