#pragma once
// A button's way to another scene without a behaviour of its own: bind on_click to
// `load_index` (build index) or `load_name` (scene name). Loads happen at the end of the frame.
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/registry.hpp"

namespace zl {

class SceneLink : public Component {
  public:
    void load_index(int build_index);
    void load_name(const std::string& name);
    static void describe(Describe<SceneLink>& d);
};

}  // namespace zl
