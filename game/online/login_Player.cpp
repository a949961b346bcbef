/*
 * Signs the device in, creating its account if needed, copies local progress to the backend and
 * rations the gift button by the server's clock. A successful login asks for the server time, and
 * the first readable answer starts check_loop, which from then on keeps the button's state
 * current. A press runs gift_check, which asks for the time again and records the minute of the
 * press if the gift is due. saved_press and gift_due are shared by both routines, so they judge by
 * the same rule. Reminders are scheduled at the start and after a press.
 */
#include "game/online/login_Player.hpp"

#include <chrono>
#include <ctime>

#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/net/net_system.hpp"
#include "engine/platform/device_identity.hpp"
#include "engine/platform/notifications.hpp"
#include "engine/store/progress_store.hpp"
#include "game/catalogue/ride_catalogue.hpp"
#include "game/online/PlayfabManager.hpp"
#include "game/ui/sliderPanels.hpp"

namespace zulan {

namespace {

constexpr const char* kReminderTitle = "زولان";
constexpr double kHour = 3600;

int utc_hour(std::chrono::system_clock::time_point t) {
    std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    return tm.tm_hour;
}

constexpr int64_t kDayMinutes = 24 * 60;

// Keeps "never pressed" apart from a stored 0, which gift_due reads as a press in the hour after
// midnight.
std::optional<int32_t> saved_press(const zl::ProgressStore& store) {
    if (!store.has(kLastClickedKey)) return std::nullopt;
    return store.get_int(kLastClickedKey);
}

}  // namespace

// Decides from the saved press and the current minute since the epoch, UTC. No press or a negative
// one is due at once. Values below 24 are hours of the day; real minute stamps are far larger, so
// the two forms can't be confused.
bool gift_due(std::optional<int32_t> saved, int64_t now_minute) {
    if (!saved) return true;
    const int64_t s = *saved;
    if (s < 0) return true;
    if (s < 24) {
        // An hour of day from an older profile: the press was at the latest at s:59 of the last
        // day whose hour s is not after now.
        int64_t since = ((now_minute % kDayMinutes) - s * 60 + kDayMinutes) % kDayMinutes;
        // For s = 22 at 03:10, since is (190 - 1320 + 1440) % 1440 = 310 minutes from 22:00.
        // Taking off 59 allows for a press at 22:59, leaving 251 minutes that have surely passed.
        return since - 59 > kGiftWaitMinutes;
    }
    const int64_t since = now_minute - s;
    // Exactly kGiftWaitMinutes is not yet due. A stamp more than a day ahead of the clock is taken
    // as invalid and the gift is due, so a bad value can't lock the button for long.
    return since > kGiftWaitMinutes || since < -kDayMinutes;
}

// Shared by start and sign_in. CreateAccount makes the first login on a device succeed, and
// PlayfabManager::Login later relies on that account.
nlohmann::json login_Player::login_request() {
    auto device = zl::device_identity();
    return {{"AndroidDevice", device.model},
            {"OS", device.os},
            {"AndroidDeviceId", device.device_id},
            {"CreateAccount", true},
            {"InfoRequestParameters", PlayfabManager::empty_info_request()}};
}

void login_Player::start() {
    // Makes the first pass of check_loop come after 4 seconds; the loop then sets 60. This
    // overrides whatever the described field held.
    time_span = 4;
    auto self = ref<login_Player>();
    zl::net::playfab(world()).call(
        "LoginWithAndroidDeviceID", login_request(),
        [self](const nlohmann::json& data) {
            if (auto* me = self.get()) me->on_login(data);
        },
        [self](const zl::net::PlayFabError&) {
            if (auto* me = self.get()) me->IsLogin = false;
        });
    // Must come before the scheduling below, or the new reminder would be cancelled along with the
    // old ones.
    zl::notifications_initialize(world(), /*cancel_pending=*/true);
    zl::schedule_notification(world(), {kReminderTitle, "بیا بریم تک چرخ بزنیم", 24 * kHour});
}

// Signs in without a component, so it sets neither MyId nor IsLogin and starts no clock. Both
// outcomes must call profile_sign_in_done, otherwise logins queued in PlayfabManager would never
// be sent.
void login_Player::sign_in(zl::World& w) {
    PlayfabManager::profile_sign_in_started();
    zl::World* world = &w;
    zl::net::playfab(w).call(
        "LoginWithAndroidDeviceID", login_request(),
        [world](const nlohmann::json& data) {
            zl::log::info("{}", data.value("PlayFabId", ""));
            copy_progress(*world);
            PlayfabManager::profile_sign_in_done();
        },
        [](const zl::net::PlayFabError&) { PlayfabManager::profile_sign_in_done(); });
}

// Each write reads its value at the moment it is sent.
void login_Player::copy_progress(zl::World& w) {
    auto& store = w.store();
    // Sends one request per value, as decimal text and with no callbacks, so a failure goes
    // unnoticed here. The backend's keys differ from the local ones: "coin" goes out as
    // "count_coin" and "level" as "storyLevel".
    auto send = [&w](const char* key, int32_t value) {
        zl::net::playfab(w).call("UpdateUserData", {{"Data", {{key, std::to_string(value)}}}},
                                 nullptr, nullptr);
    };
    send("count_coin", store.get_int("coin"));
    send("storyLevel", store.get_int("level"));
    send("score_level", store.get_int("score_level"));
}

void login_Player::on_login(const nlohmann::json& data) {
    MyId = data.value("PlayFabId", "");
    zl::log::info("{}", MyId);
    IsLogin = true;
    if (IsLogin) copy_progress(world());
    send_get_time();
}

void login_Player::send_user_data(const std::string& key, const std::string& value) {
    zl::net::playfab(world()).call("UpdateUserData", {{"Data", {{key, value}}}}, nullptr, nullptr);
}

// Refreshes the clock without returning it: callers read server_minute afterwards. If the call
// fails, the earlier value stays.
void login_Player::send_get_time() {
    auto self = ref<login_Player>();
    zl::net::playfab(world()).call(
        "GetTime", nlohmann::json::object(),
        [self](const nlohmann::json& data) {
            auto* me = self.get();
            if (!me) return;
            // The client has checked that the time reads before calling back.
            auto t = zl::net::parse_server_time(data.value("Time", ""));
            if (!t) return;
            me->Nowtimeserver = utc_hour(*t);
            me->server_minute =
                std::chrono::duration_cast<std::chrono::minutes>(t->time_since_epoch()).count();
            // Every later request lands here too; the flag keeps each answer from starting another
            // loop.
            if (!me->loop_running_) {
                me->loop_running_ = true;
                me->start_routine(me->check_loop(), "check_loop");
            }
        },
        nullptr);
}

zl::Routine login_Player::check_loop() {
    for (;;) {
        co_await zl::wait(time_span);
        auto last = saved_press(world().store());
        send_get_time();
        // Gives the time request a second to be answered. If it takes longer, the decision uses
        // the previous server_minute.
        co_await zl::wait(1);
        set_gift(gift_due(last, server_minute));
        time_span = 60;
    }
}

// The button goes dark at once only when the server clock is known; with a negative server_minute
// it stays usable.
void login_Player::btn_mathch() {
    start_routine(gift_check(), "gift_check");
    if (server_minute >= 0) set_gift(false);
    // The player has just asked for something to come back to: the moment to ask for leave to
    // remind them (the phone asks only where it must).
    zl::ask_notification_permission(world());
    zl::schedule_notification(world(), {kReminderTitle, "بیا شانستو امتحان کن", 5 * kHour});
}

zl::Routine login_Player::gift_check() {
    // Without a server clock nothing is rationed and nothing recorded.
    if (server_minute < 0) co_return;
    set_gift(false);
    auto last = saved_press(world().store());
    send_get_time();
    // The gift is judged again on a fresher clock, because the button's state may be up to a
    // minute old. If it isn't due, the old stamp is kept and the wait isn't extended.
    co_await zl::wait(1);
    if (!gift_due(last, server_minute)) {
        set_gift(false);
        co_return;
    }
    co_await zl::wait(0.5);
    // Minutes since the epoch are in the tens of millions, so they fit in 32 bits for thousands of
    // years.
    world().store().set_int(kLastClickedKey, int32_t(server_minute));
}

void login_Player::SetUserDataMotor() {
    if (!IsLogin) return;
    auto* scroller = world().find_first<sliderPanels>();
    if (!scroller) {
        zl::log::content_warning("garage scroller", "sliderPanels");
        return;
    }
    int page = scroller->_currentPage;
    const RideEntry* ride = ride_entry(page);
    // ride may be null, and page must be a garage page, before the page number is stored under
    // that ride's key.
    if (page < 0 || page >= kGaragePages || !ride) return;
    send_user_data(std::string(ride->key), std::to_string(page));
}

void login_Player::GettePlayerData() {
    zl::net::playfab(world()).call("GetUserData", {{"PlayFabId", MyId}}, nullptr, nullptr);
}

// Sends a purchase of one "Gift" for 10 "GM" rather than a price query; success is only logged.
void login_Player::GetitemPrices() {
    zl::net::playfab(world()).call(
        "PurchaseItem",
        {{"CatalogVersion", "items"}, {"ItemId", "Gift"}, {"VirtualCurrency", "GM"}, {"Price", 10}},
        [](const nlohmann::json&) { zl::log::info("Price"); }, nullptr);
}

void login_Player::set_gift(bool on) {
    auto* b = btn_Gift.get();
    if (!b) return;
    b->interactable = on;
    // The first call that finds the button records its original colours, before any shading. Later
    // calls shade from those, so repeated switching off gives 0.45 of the original alpha each time
    // instead of fading further. Images and texts added under the button afterwards are not
    // covered.
    if (!gift_seen_) {
        gift_seen_ = true;
        b->object().walk([&](zl::GameObject& o) {
            if (auto* img = o.get<zl::Image>())
                gift_images_.emplace_back(img->ref<zl::Image>(), img->color);
            if (auto* txt = o.get<zl::Text>())
                gift_texts_.emplace_back(txt->ref<zl::Text>(), txt->color);
            return true;
        });
    }
    // Off: the button fades to half its colour, so a tap that does nothing is no surprise.
    auto shade = [on](zl::Color c) { return on ? c : zl::Color{c.r, c.g, c.b, c.a * 0.45f}; };
    for (auto& [img, c] : gift_images_)
        if (auto* i = img.get()) i->color = shade(c);
    for (auto& [txt, c] : gift_texts_)
        if (auto* t = txt.get()) t->color = shade(c);
}

void login_Player::describe(zl::Describe<login_Player>& d) {
    d.field("btn_Gift", &login_Player::btn_Gift)
        .field("time_span", &login_Player::time_span)
        .handler("btn_mathch", &login_Player::btn_mathch)
        .handler("SetUserDataMotor", &login_Player::SetUserDataMotor)
        .handler("GettePlayerData", &login_Player::GettePlayerData)
        .handler("GetitemPrices", &login_Player::GetitemPrices);
}

}  // namespace zulan
