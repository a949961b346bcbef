/*
 * Lets a test watch the engine drive its components. Probe counts calls and passes some hooks
 * through note into one shared journal, while Counter keeps just a frame count. A test registers
 * the types, lets the engine run, then reads the public counters or compares the journal lines.
 */
#pragma once
// Small behaviours for engine tests: they record what the engine calls, in order.
#include <string>
#include <vector>

#include "engine/core/collider.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"

namespace zl::test_support {

// One list for the whole process: lines from an earlier test stay until someone clears it.
std::vector<std::string>& journal();

// Writes "<hook> <object name>" to the journal for every hook.
class Probe : public Behaviour {
  public:
    int updates = 0, fixed_updates = 0, late_updates = 0, triggers = 0, collisions = 0;
    int value = 0;
    float speed = 0;
    std::string label;
    Ref<GameObject> target;
    std::vector<Ref<GameObject>> targets;
    std::string last_other_tag;
    Vec2 last_relative_velocity;

    void awake() override { note("awake"); }
    void on_enable() override { note("enable"); }
    void start() override { note("start"); }
    void update() override {
        ++updates;
        note("update");
    }
    // Fixed and late updates are counted but not journalled, and so are triggers and collisions; a
    // test on journal order will not see them.
    void fixed_update() override { ++fixed_updates; }
    void late_update() override { ++late_updates; }
    void on_disable() override { note("disable"); }
    void on_destroy() override { note("destroy"); }
    void on_trigger_enter(Collider& other) override;
    void on_collision_enter(const Collision& c) override {
        ++collisions;
        // Shared with on_trigger_enter, so it holds the tag of the latest contact of either kind.
        last_other_tag = std::string(c.other_tag);
        last_relative_velocity = c.relative_velocity;
    }

    void add(int n) { value += n; }
    void bump() { ++value; }
    void set_label(const std::string& s) { label = s; }

    // Binds members to the names used for them in data; a new field or handler has to be listed
    // here to be part of the description.
    static void describe(Describe<Probe>& d) {
        d.field("value", &Probe::value)
            .field("speed", &Probe::speed)
            .field("label", &Probe::label)
            .field("target", &Probe::target)
            .field("targets", &Probe::targets)
            .handler("add", &Probe::add)
            .handler("bump", &Probe::bump)
            .handler("set_label", &Probe::set_label);
    }

  private:
    // For an object named "Car", awake leaves the line "awake Car".
    void note(const char* hook) { journal().push_back(std::string(hook) + " " + object().name); }
};

// A probe that only counts frames, without writing the journal.
class Counter : public Behaviour {
  public:
    int updates = 0;
    Ref<Probe> probe;
    void update() override { ++updates; }
    static void describe(Describe<Counter>& d) { d.field("probe", &Counter::probe); }
};

void register_probe_types();

}  // namespace zl::test_support
