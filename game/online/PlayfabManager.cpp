/*
 * Turns the game's sign-in, score posting and board loading into PlayFab calls and keeps the
 * results in static state shared by the whole program. A login waits in a queue while the
 * profile's own sign-in is running, then sets IsLoggedIn and PlayerId. Times are posted as
 * negative milliseconds, either directly or through a cloud script that falls back to plain
 * statistics. A load clears the stored boards, sends one request per board and reports once the
 * success and error counters add up to the number asked for. A generation number ties each answer
 * to its load, so late answers can't disturb a newer one.
 */
#include "game/online/PlayfabManager.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/net/net_system.hpp"
#include "engine/platform/device_identity.hpp"
#include "engine/store/progress_store.hpp"

namespace zulan {

using json = nlohmann::json;

std::vector<PlayerLeaderboardEntry> read_leaderboard(const json& data) {
    std::vector<PlayerLeaderboardEntry> out;
    // The contains test must come before the indexing, because operator[] on a const json object
    // has no defined result for a missing key.
    if (!data.is_object() || !data.contains("Leaderboard") || !data["Leaderboard"].is_array())
        return out;
    for (auto& e : data["Leaderboard"]) {
        if (!e.is_object()) continue;
        PlayerLeaderboardEntry row;
        // Each field is type-checked before get, which would throw on a mismatch; a field that
        // fails keeps its default and the row is still added.
        if (e.contains("Position") && e["Position"].is_number_integer())
            row.Position = e["Position"].get<int>();
        if (e.contains("DisplayName") && e["DisplayName"].is_string())
            row.DisplayName = e["DisplayName"].get<std::string>();
        if (e.contains("PlayFabId") && e["PlayFabId"].is_string())
            row.PlayFabId = e["PlayFabId"].get<std::string>();
        if (e.contains("StatValue") && e["StatValue"].is_number_integer()) {
            // Read as 64 bits and then clamped, so a value beyond int saturates: 3000000000
            // becomes 2147483647 instead of wrapping to a negative score.
            auto v = e["StatValue"].get<int64_t>();
            row.StatValue = int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
        }
        out.push_back(std::move(row));
    }
    return out;
}

json PlayfabManager::empty_info_request() {
    json r;
    for (const char* k :
         {"GetCharacterInventories", "GetCharacterList", "GetPlayerProfile", "GetPlayerStatistics",
          "GetTitleData", "GetUserAccountInfo", "GetUserData", "GetUserInventory",
          "GetUserReadOnlyData", "GetUserVirtualCurrency"})
        r[k] = false;
    return r;
}

// Queued logins are dropped without their callbacks being called. Raising the generation makes
// board answers still on their way count as stale, so they can't refill the cleared map or
// counters.
void PlayfabManager::reset() {
    IsLoggedIn = false;
    PlayerId.clear();
    profile_signing_in_ = false;
    after_profile_sign_in_.clear();
    leaderboardSuccessCount = leaderboardErrorCount = 0;
    LeaderboardData.clear();
    ++load_generation_;
}

void PlayfabManager::profile_sign_in_started() {
    profile_signing_in_ = true;
}

// Sends the logins that queued up meanwhile. The flag has to drop first, or each of them would see
// it set and queue itself again. The list is moved to a local so that a login queued during the
// loop can't invalidate the iteration.
void PlayfabManager::profile_sign_in_done() {
    profile_signing_in_ = false;
    auto waiting = std::move(after_profile_sign_in_);
    after_profile_sign_in_.clear();
    for (auto& send : waiting) send();
}

void PlayfabManager::Login(zl::World& w, std::function<void(const json&)> onSuccess,
                           Failed onFailed) {
    if (profile_signing_in_) {
        // The queued closure holds a plain pointer, so the world must outlive the wait. It is
        // mutable because it moves the callbacks out when it runs, which makes it good for one
        // call.
        zl::World* world = &w;
        after_profile_sign_in_.push_back(
            [world, onSuccess = std::move(onSuccess), onFailed = std::move(onFailed)]() mutable {
                Login(*world, std::move(onSuccess), std::move(onFailed));
            });
        return;
    }
    auto device = zl::device_identity();
    // Unlike login_Player::login_request, this has no CreateAccount, so the account must exist
    // already; that is why a login waits for the profile's sign-in.
    json req = {{"AndroidDevice", device.model},
                {"OS", device.os},
                {"AndroidDeviceId", device.device_id},
                {"InfoRequestParameters", empty_info_request()}};
    zl::net::playfab(w).call(
        "LoginWithAndroidDeviceID", std::move(req),
        [onSuccess = std::move(onSuccess)](const json& data) {
            zl::log::info("Login completed.");
            IsLoggedIn = true;
            // An answer without a string id still counts as a login and leaves PlayerId as it was.
            if (data.is_object() && data.contains("PlayFabId") && data["PlayFabId"].is_string())
                PlayerId = data["PlayFabId"].get<std::string>();
            if (onSuccess) onSuccess(data);
        },
        [onFailed = std::move(onFailed)](const zl::net::PlayFabError& e) {
            if (onFailed) onFailed(e);
        });
}

void PlayfabManager::UpdateStatistic(zl::World& w, const std::string& stat, int value) {
    zl::net::playfab(w).call(
        "UpdatePlayerStatistics",
        {{"Statistics", json::array({{{"StatisticName", stat}, {"Value", value}}})}},
        [](const json&) { zl::log::info("UpdateStatistic (UpdateStatistic) completed."); },
        nullptr);
}

std::string PlayfabManager::LevelTimeStatistic(int level) {
    return "time_score_" + std::to_string(level);
}

// Rounds to the nearest millisecond, so 83.4567 s gives -83457. The one-day cap keeps the result
// at -86400000 or above, well inside int.
int PlayfabManager::LevelTimeValue(float seconds) {
    constexpr double kDay = 24 * 3600;
    const double s = std::clamp(double(seconds), 0.0, kDay);
    return -int(std::lround(s * 1000));
}

void PlayfabManager::PostLevelTime(zl::World& w, int level, float seconds) {
    // This has to run before LevelTimeValue, whose clamp would turn a negative time into 0, better
    // than any real run on a board where the highest value wins.
    if (level < 1 || level > ScoreLevels || !std::isfinite(seconds) || !(seconds > 0)) return;
    UpdateStatistic(w, LevelTimeStatistic(level), LevelTimeValue(seconds));
}

// Sends the run for verification and reports through onDone. A refusal is a final answer and posts
// nothing; a missing or malformed result, or a failed call, goes to the fallback.
void PlayfabManager::SubmitRun(zl::World& w, int level, std::string recording, int xp,
                               double time_sec, RunDone onDone) {
    zl::World* world = &w;
    // 61.234 s becomes -61234. There is no one-day cap as in LevelTimeValue; the clamp to int
    // takes effect only past about 24.8 days.
    const int64_t ms = std::llround(time_sec * 1000.0);
    const int value = int(std::clamp<int64_t>(-ms, INT32_MIN, INT32_MAX));
    auto fallback = [world, level, value, onDone](const std::string& why) {
        zl::log::info("submitRun is not served ({}): posting the run's own statistics", why);
        // The stored XP total is read when the fallback runs, not when the run was submitted, and
        // the xp argument plays no part here. Both statistics travel in one request, so a single
        // answer settles the verdict.
        const int total = world->store().get_int("XP");
        zl::net::playfab(*world).call(
            "UpdatePlayerStatistics",
            {{"Statistics",
              json::array({{{"StatisticName", LevelTimeStatistic(level)}, {"Value", value}},
                           {{"StatisticName", "best_time"}, {"Value", total}}})}},
            [onDone](const json&) {
                zl::log::info("UpdateStatistic (SubmitRun) completed.");
                RunVerdict v;
                // accepted stays false on this path, so a caller must look at posted_unverified
                // too before treating the run as lost. When the post itself fails, both flags stay
                // false and why holds the message.
                v.posted_unverified = true;
                if (onDone) onDone(v);
            },
            [onDone](const zl::net::PlayFabError& e) {
                RunVerdict v;
                v.why = e.message;
                if (onDone) onDone(v);
            });
    };
    json request = {{"FunctionName", "submitRun"},
                    {"FunctionParameter",
                     {{"level", "score_" + std::to_string(level)},
                      {"recording", std::move(recording)},
                      {"claim", {{"xp", xp}, {"time", time_sec}}}}},
                    {"GeneratePlayStreamEvent", false}};
    zl::net::playfab(w).call(
        "ExecuteCloudScript", std::move(request),
        [fallback, onDone](const json& data) {
            // Points into data to avoid a copy, so it is valid only inside this callback.
            const json* r = data.is_object() && data.contains("FunctionResult")
                                ? &data["FunctionResult"]
                                : nullptr;
            // Only a boolean accepted counts as a verdict; its value doesn't matter here, so false
            // is not mistaken for a backend without the function.
            if (!r || !r->is_object() || !r->contains("accepted") ||
                !(*r)["accepted"].is_boolean()) {
                std::string why = "no result";
                if (data.is_object() && data.contains("Error") && data["Error"].is_object())
                    why = data["Error"].value("Error", why);
                fallback(why);
                return;
            }
            RunVerdict v;
            v.accepted = (*r)["accepted"].get<bool>();
            v.why = r->value("why", std::string());
            if (r->contains("xp") && (*r)["xp"].is_number_integer()) v.xp = (*r)["xp"].get<int>();
            if (r->contains("time") && (*r)["time"].is_number())
                v.time = (*r)["time"].get<double>();
            if (v.accepted)
                zl::log::info("submitRun: verified, {} XP in {:.2f} s", v.xp, v.time);
            else
                zl::log::info("submitRun: not on the board: {}", v.why);
            if (onDone) onDone(v);
        },
        [fallback](const zl::net::PlayFabError& e) { fallback(e.error); });
}

void PlayfabManager::LoadLeaderboards(zl::World& w, const std::vector<std::string>& boards,
                                      Done onSuccess, Done onFailed) {
    leaderboardSuccessCount = 0;
    leaderboardErrorCount = 0;
    LeaderboardData.clear();
    // Taken before the empty check, so even a load of no boards cancels one still waiting.
    int generation = ++load_generation_;
    if (boards.empty()) {
        if (onSuccess) onSuccess();
        return;
    }
    auto success = std::make_shared<Done>(std::move(onSuccess));
    auto failed = std::make_shared<Done>(std::move(onFailed));
    // Counts requests, not distinct names: a board listed twice shares one map entry but is still
    // answered twice.
    const int expected = int(boards.size());
    auto answered = [success, failed, expected] {
        // Only the last answer passes. With 21 boards, 20 successes and one error add up to 21 and
        // call failed, while the 20 loaded boards stay in LeaderboardData.
        if (leaderboardSuccessCount + leaderboardErrorCount != expected) return;
        auto& cb = leaderboardErrorCount > 0 ? *failed : *success;
        if (cb) cb();
    };
    for (const auto& board : boards) {
        zl::net::playfab(w).call(
            "GetLeaderboard",
            {{"StatisticName", board},
             {"StartPosition", 0},
             {"MaxResultsCount", MaxLeaderboardEntries}},
            [generation, board, answered](const json& data) {
                // The counters now belong to a newer load; counting this answer would complete
                // that load too early.
                if (generation != load_generation_) return;
                LeaderboardData[board] = read_leaderboard(data);
                ++leaderboardSuccessCount;
                answered();
            },
            [generation, answered](const zl::net::PlayFabError&) {
                if (generation != load_generation_) return;
                ++leaderboardErrorCount;
                answered();
            });
    }
}

const std::vector<PlayerLeaderboardEntry>& PlayfabManager::GetLeaderboard(
    const std::string& board) {
    // Gives the returned reference something to point at for an unknown board. A reference to
    // stored rows lasts only until the next load or reset clears the map.
    static const std::vector<PlayerLeaderboardEntry> none;
    auto it = LeaderboardData.find(board);
    return it == LeaderboardData.end() ? none : it->second;
}

}  // namespace zulan
