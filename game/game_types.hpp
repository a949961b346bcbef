#pragma once
namespace zl {
class Registry;
}
namespace zulan {
// The one table of the game's behaviour types; a name registered twice is reported.
void register_game_types(zl::Registry& r);
}  // namespace zulan
