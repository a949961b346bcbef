#pragma once
// The loading-panel scene load every owner of a loading panel runs (menu, score hub, story
// panels, dialogues, the final scene, score levels): one routine, by build index or by name.
//
// Frame by frame: begin an asynchronous load of the target; then, each frame until it reports
// done, show the owner's loading panel and set the fill of the image named "img_loding_" to the
// load's progress / 0.9, clamped to 0..1 (the load reports 0 to 0.9 while the scene's data loads).
// The panel is never hidden here: the new scene replaces it. A second start while a load runs is
// not guarded against (the later target wins, as the scene manager keeps one load).
#include <string>
#include <variant>

#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"

namespace zl {
class Behaviour;
class GameObject;
class World;
}  // namespace zl

namespace zulan {

// A build index or a scene name.
using SceneTarget = std::variant<int, std::string>;

// The fill for a reported load progress: full at 0.9, never above.
float loading_fill(float progress);

// Starts the routine on `owner` (named "Load_level").
void start_Load_level(zl::Behaviour& owner, zl::Ref<zl::GameObject> panel_loading,
                      SceneTarget target);

// The routine itself, for owners that start it under their own name.
zl::Routine Load_level(zl::World& w, zl::Ref<zl::GameObject> panel_loading, SceneTarget target);

}  // namespace zulan
