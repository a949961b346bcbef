/*
 * Compares the object framed by the dialogue with this one every frame and sets the sprite to
 * match. The dialogue is looked up once, in start(); without one the speaker stays idle.
 */
#include "game/story/speaker_pose.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "game/story/dialogue_scene.hpp"

namespace zulan {

void speaker_pose::start() {
    if (auto* d = world().find_first<dialogue_scene>(true)) dialogue_ = d->ref<dialogue_scene>();
}

void speaker_pose::update() {
    auto* sr = object().get<zl::SpriteRenderer>();
    if (!sr) return;
    dialogue_scene* d = dialogue_.get();
    // The camera frames the speaker itself or a point on it (its head, say).
    zl::GameObject* framed = d ? d->framed() : nullptr;
    // Only a direct child counts as a point on the speaker, not a grandchild.
    bool on_me = framed && (framed == &object() || framed->parent() == &object());
    bool talking = on_me && d->bubble_shown();
    const std::string& want = talking ? talk : idle;
    // An empty pose name leaves the current sprite alone.
    if (!want.empty() && sr->sprite != want) sr->sprite = want;
}

void speaker_pose::describe(zl::Describe<speaker_pose>& d) {
    d.field("idle", &speaker_pose::idle).field("talk", &speaker_pose::talk);
}

}  // namespace zulan
