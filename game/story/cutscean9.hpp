#pragma once
// A dialogue that runs into a cinematic: the camera follows the framed speaker in x and y, and
// when the lines run out the next button goes away and the staged sequence is shown. The
// cinematic itself ends the scene.
#include "game/story/dialogue_scene.hpp"

namespace zulan {

class cutscean9 : public dialogue_scene {
  public:
    zl::Ref<zl::GameObject> cinmatic;  // the staged sequence, shown after the last line
    zl::Ref<zl::GameObject> btn_next;  // the next-line button, hidden then

    static void describe(zl::Describe<cutscean9>& d);

  protected:
    bool follow_y() const override { return true; }
    void lines_done() override;
};

}  // namespace zulan
