#pragma once
// Shared helpers for the physics tests: step a world while keeping every contact it reports.
#include <algorithm>
#include <vector>

#include "engine/physics/physics_world.hpp"

namespace zl::phys::test {

constexpr float kDt = 1.0f / 60.0f;

inline std::vector<ContactEvent> run(PhysicsWorld& w, int steps) {
    std::vector<ContactEvent> all;
    for (int i = 0; i < steps; ++i) {
        w.step(kDt);
        auto e = w.take_contacts();
        all.insert(all.end(), e.begin(), e.end());
    }
    return all;
}

inline bool involves(const ContactEvent& e, ShapeId x, ShapeId y) {
    return (e.a == x && e.b == y) || (e.a == y && e.b == x);
}

// Begins (or ends) between two shapes, in either order.
inline int count(const std::vector<ContactEvent>& events, ShapeId x, ShapeId y, bool begin) {
    return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const ContactEvent& e) {
        return involves(e, x, y) && e.begin == begin;
    }));
}

}  // namespace zl::phys::test
