/*
 * Puts the score mode's behaviours into the registry it is given, pairing each class with a text
 * name. The names are plain strings spelled exactly like the classes, so renaming a class in code
 * leaves its registered name as it was. A type added here needs its full header included above,
 * since add is instantiated with the class itself.
 */
#include "engine/core/registry.hpp"
#include "game/game_types.hpp"
#include "game/score/Losgame.hpp"
#include "game/score/LoukLevels.hpp"
#include "game/score/XPScore.hpp"
#include "game/score/border_manager.hpp"
#include "game/score/box.hpp"
#include "game/score/chicken.hpp"
#include "game/score/coin_collact.hpp"
#include "game/score/cow.hpp"
#include "game/score/gamemanager2.hpp"
#include "game/score/ghost.hpp"
#include "game/score/move_text.hpp"
#include "game/score/phisicmotor_manager.hpp"
#include "game/score/physicPlayer.hpp"
#include "game/score/water.hpp"
#include "game/score/wheel_effect.hpp"

namespace zulan {

void register_score_types(zl::Registry& r) {
    r.add<physicPlayer>("physicPlayer");
    r.add<gamemanager2>("gamemanager2");
    r.add<XPScore>("XPScore");
    r.add<Losgame>("Losgame");
    r.add<coin_collact>("coin_collact");
    r.add<box>("box");
    r.add<chicken>("chicken");
    r.add<cow>("cow");
    r.add<water>("water");
    r.add<wheel_effect>("wheel_effect");
    r.add<move_text>("move_text");
    r.add<LoukLevels>("LoukLevels");
    r.add<phisicmotor_manager>("phisicmotor_manager");
    r.add<border_manager>("border_manager");
    r.add<ghost>("ghost");
}

}  // namespace zulan
