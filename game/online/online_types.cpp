#include "engine/core/registry.hpp"
#include "game/game_types.hpp"
#include "game/online/Entry.hpp"
#include "game/online/PlayfabDisplayName.hpp"
#include "game/online/SampleManager.hpp"
#include "game/online/ScoreList.hpp"
#include "game/online/login_Player.hpp"

namespace zulan {

// Online services: the profile's sign-in and cloud copy, the leaderboards and the display name.
void register_online_types(zl::Registry& r) {
    r.add<login_Player>("login_Player");
    r.add<SampleManager>("SampleManager");
    r.add<ScoreList>("ScoreList");
    r.add<Entry>("Entry");
    r.add<PlayfabDisplayName>("PlayfabDisplayName");
}

}  // namespace zulan
