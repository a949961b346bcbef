#pragma once
// What the score hub asks of the leaderboards after a display-name registration. The online
// client's leaderboard manager implements it; a hub without one (offline build, backend not
// reached) simply shows no fresh boards.
namespace zulan {

class score_leaderboards {
  public:
    virtual ~score_leaderboards() = default;
    // Reads "User" and fetches the boards again.
    virtual void RefreshLeaderboards() = 0;
};

}  // namespace zulan
