#pragma once
// The crash panel's line that says what threw or caught the rider ("a car", "the police"...),
// read from the rider's fall_cause when the panel opens.
#include <string>
#include <vector>

#include "engine/core/registry.hpp"

namespace zulan {

class crash_reason : public zl::Behaviour {
  public:
    std::vector<std::string> causes;  // the rider's fall causes ("car", "truck", "police"...)
    std::vector<std::string> texts;   // what the panel says for each, in the same order
    std::string fallback;             // for a cause not listed, or none

    void on_enable() override;  // the panel has opened
    static void describe(zl::Describe<crash_reason>& d);

    // The words for a cause (nullptr when none is known: the fallback).
    const std::string& text_for(const char* cause) const;
};

}  // namespace zulan
