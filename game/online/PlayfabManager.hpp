#pragma once
// The leaderboard side of the backend, with no scene object: it signs in, posts a statistic and
// loads every board, keeping the entries of the last load. Its state is static and outlives
// scenes; the hub's SampleManager clears IsLoggedIn when it is disabled, so each visit signs in.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/net/playfab.hpp"

namespace zl {
class World;
}

namespace zulan {

// One row of a board as the backend returns it.
struct PlayerLeaderboardEntry {
    int Position = 0;                        // 0-based place
    std::optional<std::string> DisplayName;  // null when the player has none
    std::string PlayFabId;
    int StatValue = 0;
};

// Reads the rows of a GetLeaderboard answer; malformed rows are skipped, missing fields read as
// empty.
std::vector<PlayerLeaderboardEntry> read_leaderboard(const nlohmann::json& data);

class PlayfabManager {
  public:
    static inline bool IsLoggedIn = false;
    // The signed-in player's id from the last login (the hub marks the player's own row by it).
    static inline std::string PlayerId;
    // The XP statistic on the wire (its board is the hub's first).
    static inline const std::string XpStatistic = "best_time";
    // The statistic of score level n's best-time board, "time_score_<n>" (n = 1..20): minus the
    // run's time in milliseconds, so the backend's descending board puts the fastest first and
    // its title keeps each player's highest (fastest) value.
    static std::string LevelTimeStatistic(int level);
    // The run's time, s, as the level board's value (minus whole milliseconds, at most a day).
    static int LevelTimeValue(float seconds);
    static constexpr int MaxLeaderboardEntries = 20;
    static constexpr int ScoreLevels = 20;  // the score levels that have a best-time board
    static inline int leaderboardSuccessCount = 0;
    static inline int leaderboardErrorCount = 0;
    static inline std::map<std::string, std::vector<PlayerLeaderboardEntry>> LeaderboardData;

    using Done = std::function<void()>;
    using Failed = std::function<void(const zl::net::PlayFabError&)>;

    // Device sign-in on the account the profile's login made (no create flag); logs
    // "Login completed." and sets IsLoggedIn on success. Asked for while the profile's own
    // sign-in (login_Player::sign_in) is on its way, it is sent once that one is answered.
    static void Login(zl::World& w, std::function<void(const nlohmann::json&)> onSuccess,
                      Failed onFailed);
    // Posts one statistic; the outcome is only logged.
    static void UpdateStatistic(zl::World& w, const std::string& stat, int value);
    // Posts a finished score level's time to its best-time board (a level outside 1..20, or a
    // time that is not a finite positive number, posts nothing).
    static void PostLevelTime(zl::World& w, int level, float seconds);
    // Empties LeaderboardData, asks for every board of `boards` at once and calls exactly one of
    // the two callbacks when all answers are in: onFailed if any board failed (onSuccess at once
    // for no boards). A load started while another is still waiting replaces it: the older
    // load's answers are dropped and it never calls back.
    static void LoadLeaderboards(zl::World& w, const std::vector<std::string>& boards,
                                 Done onSuccess, Done onFailed);

    // How a submitted score run was taken: verified (posted with the replayed values), refused
    // by the verifier (why), or posted by the player's own statistics where the backend has no
    // verifier (posted_unverified: the managed title, which runs no native code).
    struct RunVerdict {
        bool accepted = false;
        bool posted_unverified = false;
        std::string why;
        int xp = 0;
        double time = 0;
    };
    using RunDone = std::function<void(const RunVerdict&)>;
    // A finished run of score level `level` (1..20) with its recording (the text of a
    // --record file): ExecuteCloudScript "submitRun", which plays it again and posts the level's
    // best time ("time_score_N", minus the time in milliseconds) and the verified XP
    // ("best_time"). A backend without the function (an answer without its result, or an
    // error) gets the plain UpdatePlayerStatistics of the time and the local XP total instead.
    static void SubmitRun(zl::World& w, int level, std::string recording, int xp, double time_sec,
                          RunDone onDone = nullptr);
    // The stored rows of a board (empty when it has none).
    static const std::vector<PlayerLeaderboardEntry>& GetLeaderboard(const std::string& board);

    // The "combined info" part of a login request that asks for nothing extra.
    static nlohmann::json empty_info_request();
    // Back to the state of a fresh start (tests).
    static void reset();

    // The profile's sign-in outside its scene: started, and answered (either way).
    static void profile_sign_in_started();
    static void profile_sign_in_done();

  private:
    static inline int load_generation_ = 0;
    static inline bool profile_signing_in_ = false;
    static inline std::vector<std::function<void()>> after_profile_sign_in_;
};

}  // namespace zulan
