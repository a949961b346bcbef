#pragma once
// The one way a chase ends the ride: the motor police, the police car in traffic and the gangster
// all catch the rider through here. What they share: the rider falls, the game-over panel shows,
// every sound in the scene stops. What each adds is told by its Catcher.
#include <string_view>

namespace zl {
class GameObject;
class World;
}  // namespace zl

namespace zulan {

class Gamemanager;
class player;
class sound_manager;

class caught_by_police {
  public:
    // Screen-plane distance between the centres of chaser and rider for a catch, units.
    static constexpr float kReach = 1;

    // Where the catch picture "bg_fall" is looked for.
    enum class Picture {
        None,         // no picture
        AmongShown,   // among shown objects only
        AmongHidden,  // among hidden objects too: it may sit in a panel game_over has not shown
    };
    // When the victory panel counts as shown (while it is, nobody is caught).
    enum class VictoryShown {
        InHierarchy,  // it and all its parents are active
        ByOwnFlag,    // its own active flag alone
    };

    // One chaser's way of catching.
    struct Catcher {
        bool fall_trigger = false;  // fire the rider's animation trigger "fall" before all else
        VictoryShown victory = VictoryShown::InHierarchy;
        Picture picture = Picture::None;
        std::string_view sprite;  // the picture shown in "bg_fall"
        // Says "tackpolice" and a draw of 1 to 3; without it, no line and no draw.
        sound_manager* voice = nullptr;
        // Who caught the rider, for player::fall_cause ("police", "gangster").
        const char* cause = "police";
    };

    enum class Outcome {
        Free,         // no catch
        HadItsCatch,  // a standing rider within reach, but this chaser has caught before: the
                      // chaser's step ends here
        Caught,       // the ride has just ended
    };

    // A catch of the rider `rider` (its object `rider_object`) standing `d` units away, when it
    // has not fallen and the level manager's victory panel is not shown. Sets `isfinished`.
    static Outcome attempt(zl::World& w, const Catcher& how, float d, player* rider,
                           zl::GameObject& rider_object, Gamemanager* gm, bool& isfinished);
};

}  // namespace zulan
