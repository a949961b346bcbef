#pragma once
// The opening story: panels read one after another, paged by the scene's next button. Opening
// the scene marks the story as seen ("story" = 0, the menu then starts the first ride at once);
// a press past the last panel loads the first ride (build index 2) through the loading panel.
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/core/registry.hpp"

namespace zulan {

class story : public zl::Behaviour {
  public:
    std::vector<zl::Ref<zl::GameObject>> panels;  // in reading order
    zl::Ref<zl::GameObject> Panel_loading;
    int index = 0;  // the next panel to show

    void start() override;
    void nextPanel();
    void Load_level(int sceanIndex);

    static void describe(zl::Describe<story>& d);

  private:
    void show_only(int i);
};

}  // namespace zulan
