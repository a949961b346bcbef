/*
 * A process-wide table from names to factories, from which create builds a behaviour for an
 * animator's state.
 */
#include "engine/anim/state_behaviour.hpp"

#include "engine/core/log.hpp"

namespace zl {

StateBehaviours& StateBehaviours::global() {
    // Built on first use, so registration from static initialisers elsewhere finds it ready.
    static StateBehaviours b;
    return b;
}

bool StateBehaviours::add(std::string name, Factory make) {
    if (factories_.count(name)) {
        log::error("state behaviour \"{}\" registered twice", name);
        return false;
    }
    factories_.emplace(std::move(name), std::move(make));
    return true;
}

std::unique_ptr<StateBehaviour> StateBehaviours::create(std::string_view name) const {
    auto it = factories_.find(name);
    return it == factories_.end() ? nullptr : it->second();
}

}  // namespace zl
