/*
 * Passes a component's requests on to the world of its object, which carries out routines, delayed
 * calls and enable changes with the component as their owner. The Behaviour calls reach it through
 * world(), which dereferences the object pointer, so they need a component already attached to an
 * object.
 */
#include "engine/core/component.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"

namespace zl {

World& Component::world() const {
    return object_->world();
}

std::string_view Component::type_name() const {
    return type_ ? std::string_view(type_->name) : "?";
}

void Component::set_enabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // Before the component is attached, only the flag is stored.
    if (object_) object_->world().component_set_enabled(*this, on);
}

bool Component::active_and_enabled() const {
    return enabled_ && object_ && object_->active_in_hierarchy();
}

void Behaviour::start_routine(Routine r, std::string_view name) {
    world().start_routine(*this, std::move(r), name);
}
void Behaviour::stop_routines() {
    world().stop_routines(*this);
}
void Behaviour::invoke(std::string_view handler, float delay_sec) {
    // The repeat of -1 stands for a single call; invoke_repeating passes an interval there.
    world().invoke(*this, handler, delay_sec, -1);
}
void Behaviour::invoke_repeating(std::string_view handler, float delay_sec, float repeat_sec) {
    world().invoke(*this, handler, delay_sec, repeat_sec);
}
void Behaviour::cancel_invoke(std::string_view handler) {
    world().cancel_invoke(*this, handler);
}
bool Behaviour::is_invoking(std::string_view handler) const {
    return world().is_invoking(*this, handler);
}

}  // namespace zl
