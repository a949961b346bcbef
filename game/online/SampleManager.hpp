#pragma once
// The leaderboard tab of the score hub: signs in when the tab starts, gates everything behind the
// display-name registration ("User"), posts the XP statistic and loads the three boards, and
// shows one of them. Its failure panels: `error_massage` when sign-in fails, `error_database`
// when a board cannot be loaded. The loading panel goes 3 s after a refresh starts, whether or not
// the boards have come.
#include <array>
#include <string>

#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"
#include "game/score/score_leaderboards.hpp"

namespace zulan {

struct BoardInfo {
    std::string statistic, title, value_header;
};

class SampleManager : public zl::Behaviour, public score_leaderboards {
  public:
    zl::Ref<zl::GameObject> Panel_displayname, loading, error_massage, error_database;
    int currentLeaderboard = 0;
    const std::array<BoardInfo, 3> leaderboardInfo = {{
        {"best_time", "Best Time", "Best Score"},
        {"high_score", "High Scores", "Points"},
        {"total_score", "Total Scores", "Total Points"},
    }};
    // The hub's last sign-in failed: a name registration then shows the offline panel.
    static inline bool isDisconnect = false;

    void start() override;
    void on_disable() override;

    void RefreshLeaderboards() override;
    void NextLeaderboard();
    void PrevLeaderboard();
    void PostBestTime();

    static void describe(zl::Describe<SampleManager>& d);

  private:
    void show_current();
    zl::Routine refresh();
    zl::Routine hide_loading_later();
};

}  // namespace zulan
