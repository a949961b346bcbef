#pragma once
// The captions of a score level: a card over the bottom of the screen that says what the
// stretch ahead asks of the rider. It shows the caption whose stretch holds the bike's x (the
// first one listed where two overlap) and hides between them, while paused, after a fall and at
// the finish.
#include <vector>

#include "engine/core/registry.hpp"
#include "game/score/score_caption.hpp"

namespace zl {
class Text;
}

namespace zulan {

class score_captions : public zl::Behaviour {
  public:
    std::vector<score_caption> captions;
    zl::Ref<zl::GameObject> card;  // hidden between captions
    zl::Ref<zl::Text> words;       // the card's Text

    void start() override;
    void update() override;
    static void describe(zl::Describe<score_captions>& d);

    // The caption on the card now; -1 when it is hidden.
    int showing() const { return showing_; }

  private:
    void show(int i);
    int showing_ = -2;  // nothing decided yet: the first update settles the card
};

}  // namespace zulan
