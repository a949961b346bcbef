#pragma once
// The leaderboard tab of the score hub: signs in when the tab starts, gates everything behind the
// display-name registration ("User"), posts the XP statistic, loads the boards it shows (the XP
// board and the best-time boards of the open score levels) and shows one of them. Its failure
// panels: `error_massage` when sign-in fails, `error_database` when a board cannot be loaded. The
// loading panel goes 3 s after a refresh starts, whether or not the boards have come.
#include <string>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/core/routine.hpp"
#include "game/score/score_leaderboards.hpp"

namespace zulan {

struct BoardInfo {
    std::string statistic, title, value_header;
    bool time = false;  // a best-time board: values are minus milliseconds, shown as seconds
};

class SampleManager : public zl::Behaviour, public score_leaderboards {
  public:
    zl::Ref<zl::GameObject> Panel_displayname, loading, error_massage, error_database;
    zl::Ref<zl::GameObject> retry;                // shown with either failure: tries again
    std::vector<zl::Ref<zl::GameObject>> arrows;  // the board arrows, hidden with one board
    int currentLeaderboard = 0;
    // The boards the hub shows: only those the game posts to, the XP board first, then the
    // best-time board of every score level open to the player (up to the saved "score_level"),
    // made when the tab starts. The statistic is the name on the wire; the title and the value
    // header are what the (Persian) screen shows.
    std::vector<BoardInfo> leaderboardInfo = boards_for(0);
    // The XP board and the best-time boards of levels 1..levels (at most 20).
    static std::vector<BoardInfo> boards_for(int levels);
    // The hub's last sign-in failed: a name registration then shows the offline panel.
    static inline bool isDisconnect = false;

    void awake() override;
    void start() override;
    void on_disable() override;

    void RefreshLeaderboards() override;
    // The arrows step through the boards shown, round, and show the new one at once.
    void NextLeaderboard();
    void PrevLeaderboard();
    // The retry button of the failure lines: signs in again where that failed, else reloads.
    void Retry();
    void PostBestTime();

    static void describe(zl::Describe<SampleManager>& d);

  private:
    void show_current();
    void sign_in();
    void failed(const zl::Ref<zl::GameObject>& line);
    zl::Routine refresh();
    zl::Routine hide_loading_later();
};

}  // namespace zulan
