#include "game/online/login_Player.hpp"

#include <chrono>
#include <cstdlib>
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

}  // namespace

void login_Player::start() {
    set_gift(false);
    time_span = 4;
    auto device = zl::device_identity();
    nlohmann::json req = {{"AndroidDevice", device.model},
                          {"OS", device.os},
                          {"AndroidDeviceId", device.device_id},
                          {"CreateAccount", true},
                          {"InfoRequestParameters", PlayfabManager::empty_info_request()}};
    auto self = ref<login_Player>();
    zl::net::playfab(world()).call(
        "LoginWithAndroidDeviceID", std::move(req),
        [self](const nlohmann::json& data) {
            if (auto* me = self.get()) me->on_login(data);
        },
        [self](const zl::net::PlayFabError&) {
            if (auto* me = self.get()) {
                me->IsLogin = false;
                me->set_gift(false);
            }
        });
    zl::notifications_initialize(world(), /*cancel_pending=*/true);
    zl::schedule_notification(world(), {kReminderTitle, "بیا بریم تک چرخ بزنیم", 24 * kHour});
}

void login_Player::on_login(const nlohmann::json& data) {
    MyId = data.value("PlayFabId", "");
    zl::log::info("{}", MyId);
    IsLogin = true;
    auto& store = world().store();
    // Each write reads its value at the moment it is sent.
    if (IsLogin) send_user_data("count_coin", std::to_string(store.get_int("coin")));
    if (IsLogin) send_user_data("storyLevel", std::to_string(store.get_int("level")));
    if (IsLogin) send_user_data("score_level", std::to_string(store.get_int("score_level")));
    send_get_time();
}

void login_Player::send_user_data(const std::string& key, const std::string& value) {
    zl::net::playfab(world()).call("UpdateUserData", {{"Data", {{key, value}}}}, nullptr, nullptr);
}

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
        int last = world().store().get_int(kLastClickedKey);
        send_get_time();
        co_await zl::wait(1);
        set_gift(std::abs(last - Nowtimeserver) > 4);
        time_span = 60;
    }
}

void login_Player::btn_mathch() {
    start_routine(gift_check(), "gift_check");
    set_gift(false);
    zl::schedule_notification(world(), {kReminderTitle, "بیا شانستو امتحان کن", 5 * kHour});
}

zl::Routine login_Player::gift_check() {
    set_gift(false);
    int last = world().store().get_int(kLastClickedKey);
    send_get_time();
    co_await zl::wait(1);
    if (std::abs(last - Nowtimeserver) <= 4) {
        set_gift(false);
        co_return;
    }
    co_await zl::wait(0.5);
    world().store().set_int(kLastClickedKey, Nowtimeserver);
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
    if (page < 0 || page >= kGaragePages || !ride) return;
    send_user_data(std::string(ride->key), std::to_string(page));
}

void login_Player::GettePlayerData() {
    zl::net::playfab(world()).call("GetUserData", {{"PlayFabId", MyId}}, nullptr, nullptr);
}

void login_Player::GetitemPrices() {
    zl::net::playfab(world()).call(
        "PurchaseItem",
        {{"CatalogVersion", "items"}, {"ItemId", "Gift"}, {"VirtualCurrency", "GM"}, {"Price", 10}},
        [](const nlohmann::json&) { zl::log::info("Price"); }, nullptr);
}

void login_Player::set_gift(bool on) {
    if (auto* b = btn_Gift.get()) b->interactable = on;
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
