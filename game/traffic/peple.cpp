#include "game/traffic/peple.hpp"

#include "engine/audio/audio_source.hpp"
#include "engine/core/collider.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "game/traffic/Gangester.hpp"
#include "game/traffic/motorpolice.hpp"

namespace zulan {

void peple::fixed_update() {
    // Along its own x axis: a pedestrian turned round walks the other way.
    const zl::Vec2 ahead = zl::Vec2{1, 0}.rotated(object().rotation());
    object().translate(ahead * (speed * world().time().delta()));
}

void peple::on_trigger_enter(zl::Collider& other) {
    zl::GameObject& o = other.object();
    if (o.tag != "Player") return;
    // Only a rider in the top lane passes close enough to the far pavement.
    const auto* lane = o.get_in_children<zl::SpriteRenderer>();
    if (!lane || lane->sorting_layer != "1") return;

    auto* voice = object().get<zl::AudioSource>();
    const std::string& kind = object().tag;
    if (kind == "peple") {
        // One chaser at a time: no gangster while another, or the motor police, is on the rider.
        if (world().find_first<Gangester>() || world().find_first<motorpolice>()) return;
        const zl::Vec2 at{object().position().x - 20, object().position().y};
        if (zl::GameObject* g = world().spawn(gangester, at)) g->set_position(at, object().z());
        if (voice) voice->play();
        return;
    }

    int count = 0;
    if (kind == "boy" || kind == "oldman")
        count = 3;
    else if (kind == "girl")
        count = 2;
    if (count == 0) return;
    const int r = world().random().range(0, count - 1);
    if (r >= int(clip.size())) {
        zl::log::error("peple \"{}\": no shout clip {} for tag \"{}\" ({} given)", object().path(),
                       r, kind, clip.size());
        return;
    }
    if (!voice) return;
    voice->set_clip(clip[size_t(r)]);
    voice->play();
}

void peple::describe(zl::Describe<peple>& d) {
    d.field("speed", &peple::speed)
        .field("gangester", &peple::gangester)
        .field("clip", &peple::clip);
}

}  // namespace zulan
