#pragma once
// The score hub's level buttons: open up to the saved "score_level", locked beyond it; a button
// loads its level through the loading panel. An open button shows its number, the level's best
// time (child "best", seconds) and the stars it has earned (children "star_0".."star_2" on
// "stars_back", lit up to the saved best); a locked one hides them. The back key returns to "menu".
#include <string>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/ui/widgets.hpp"

namespace zulan {

class LoukLevels : public zl::Behaviour {
  public:
    std::string louck;  // lock sprite for locked buttons
    zl::Ref<zl::GameObject> Panel_loading;
    std::vector<zl::Ref<zl::Button>> levelButtons;  // button j opens level j + 1
    int levelReached = 0;  // unlocked levels; its scene value + 1 seeds "score_level"
    zl::Color starLit{1, 1, 1, 1}, starDim{1, 1, 1, 0.3f};

    void start() override;
    void update() override;
    void Btn_Levels(const std::string& num_level);
    void Load_level(const std::string& scene);
    static void describe(zl::Describe<LoukLevels>& d);

  private:
    void show_record(zl::GameObject& button, int level, bool open);
};

}  // namespace zulan
