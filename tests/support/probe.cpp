/*
 * Holds the journal that probes share and registers the probe types once, however many tests ask.
 */
#include "tests/support/probe.hpp"

namespace zl::test_support {

std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

void Probe::on_trigger_enter(Collider& other) {
    ++triggers;
    last_other_tag = other.object().tag;
}

void register_probe_types() {
    auto& r = Registry::global();
    // Both names are added together, so finding one is enough.
    if (r.find("test_probe")) return;
    r.add<Probe>("test_probe");
    r.add<Counter>("test_counter");
}

}  // namespace zl::test_support
