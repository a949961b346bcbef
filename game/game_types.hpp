#pragma once
namespace zl {
class Registry;
}
namespace zulan {
// The one table of the game's behaviour types; a name registered twice is reported.
void register_game_types(zl::Registry& r);

// Each subsystem's share of the table, in game/<subsystem>/<subsystem>_types.cpp.
void register_menu_types(zl::Registry& r);    // main menu, level map, scene flow
void register_shop_types(zl::Registry& r);    // garage, outfits, special rides, lucky wheel
void register_story_types(zl::Registry& r);   // rivals, level scripts, story panels, dialogues
void register_score_types(zl::Registry& r);   // physics bike, score levels, props, score hub
void register_online_types(zl::Registry& r);  // sign-in, cloud copy, leaderboards
// The short scene kinds ("expand" in a scene file): story ride levels.
void register_level_kinds();
}  // namespace zulan
