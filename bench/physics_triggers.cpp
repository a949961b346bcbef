// Cost of a physics step with many story-mode triggers on kinematic bodies, which this layer
// pairs itself after every Box2D step. Prints microseconds per step; run a Release build.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/physics/physics_world.hpp"

using namespace zl;
using namespace zl::phys;

int main(int argc, char** argv) {
    const int triggers = argc > 1 ? std::atoi(argv[1]) : 200;
    const int steps = 600;
    PhysicsWorld w({0, -9.8f});
    BodyId ground = w.create_body(BodyType::Static, {0, 0});
    // The ground ends at x = 1000, which is under the crates up to i = 499, the last one at 998.5.
    Vec2 pts[] = {{1000, 0}, {-10, 0}};
    w.add_edge_chain(ground, pts, {});
    std::vector<BodyId> movers;
    ShapeParams trig;
    trig.trigger = true;
    // Each round adds a trigger zone, a kinematic circle to cross it and a dynamic crate dropped
    // above it, two units along from the previous group.
    for (int i = 0; i < triggers; ++i) {
        BodyId zone = w.create_body(BodyType::Kinematic, {2.0f * i, 1});
        w.add_box(zone, {1.5f, 1.5f}, {}, 0, trig);
        BodyId mover = w.create_body(BodyType::Kinematic, {2.0f * i + 3, 1});
        w.add_circle(mover, 0.4f, {}, {});
        movers.push_back(mover);
        BodyId crate = w.create_body(BodyType::Dynamic, {2.0f * i + 0.5f, 3});
        w.add_box(crate, {0.5f, 0.5f}, {}, 0, {});
    }
    size_t events = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (int s = 0; s < steps; ++s) {
        // Each mover swings three units either side of its zone's centre, a full swing taking
        // about 126 steps, so it keeps crossing zones instead of resting in one.
        for (size_t i = 0; i < movers.size(); ++i)
            w.set_position(movers[i], {2.0f * i + 3.0f * std::cos(s * 0.05f), 1});
        w.step(1.0f / 60.0f);
        events += w.take_contacts().size();
    }
    // Covers moving the bodies and taking the contacts as well as the steps themselves.
    auto us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0);
    std::printf("%d kinematic triggers, %d movers, %d crates: %.1f us/step, %zu events\n", triggers,
                triggers, triggers, us.count() / steps, events);
    return 0;
}
