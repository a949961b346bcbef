#pragma once
// What a dialogue scene and a dialogue that ends in a cinematic share: two speakers on a stage,
// the lines shown one by one as speech-bubble pictures, and a camera that pans to whoever
// speaks. A press of the next button frames the other speaker at once and, a second later,
// shows the next line; what happens when the lines run out is up to the scene kind.
#include <string>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/widgets.hpp"

namespace zulan {

class dialogue_scene : public zl::Behaviour {
  public:
    std::vector<std::string> dialogs;             // the speech-bubble pictures, in line order
    zl::Ref<zl::Image> img;                       // the bubble on screen
    int index = 0;                                // the line now shown
    std::vector<zl::Ref<zl::GameObject>> target;  // [0] framed while isRight, [1] otherwise
    bool isRight = true;
    zl::Ref<zl::GameObject> cam;

    void update() override;
    void next_dialogs();

    // The speaker the camera frames now (nullptr when the scene gave none).
    zl::GameObject* framed() const;
    // The bubble is on screen (a line is being read).
    bool bubble_shown() const;

  protected:
    // The camera follows the framed speaker's height too.
    virtual bool follow_y() const { return false; }
    // The last line has been read and the next press came.
    virtual void lines_done() = 0;
    void set_bubble(bool shown);

    template <class D>
    static void describe_lines(zl::Describe<D>& d) {
        d.field("dialogs", &D::dialogs)
            .field("img", &D::img)
            .field("index", &D::index)
            .field("target", &D::target)
            .field("isRight", &D::isRight)
            .field("cam", &D::cam)
            .handler("next_dialogs", &D::next_dialogs);
    }

  private:
    zl::Routine line();
};

}  // namespace zulan
