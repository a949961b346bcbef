#include "game/ride/bg.hpp"

#include "engine/core/collider.hpp"

namespace zulan {

void bg::on_trigger_enter(zl::Collider& other) {
    if (other.object().tag != "bg") return;
    zl::GameObject* partner = BG.get();
    if (!partner) return;
    zl::GameObject& self = object();
    // x lands beside the partner; y and z step from where this segment is, every contact.
    self.set_position({partner->position().x + offset.x, self.position().y + offset.y},
                      self.z() + offset.z);
}

void bg::describe(zl::Describe<bg>& d) {
    d.field("BG", &bg::BG).field("offset", &bg::offset);
}

}  // namespace zulan
