#pragma once
// The display-name field of the hub's registration panel. The typed text is mirrored into
// `textname` every frame and held to 10 characters. Confirming asks for a name of 3 characters
// or more (`massage`), shows `erroe_massage` when the hub's sign-in failed, and otherwise sends
// the name with `Loading_rigester` on show; the hub registers the player ("User") only when the
// backend has taken the name. A name already taken brings back `massage`, any other failure
// `erroe_massage`, and the panel stays for another try. A change of the text takes the old
// message away; a character the field refuses (one the UI font cannot draw), or a full field,
// shows `refused_massage` until the text changes.
#include <string>
#include <string_view>

#include "engine/core/registry.hpp"
#include "engine/ui/widgets.hpp"

namespace zulan {

class PlayfabDisplayName : public zl::Behaviour {
  public:
    zl::Ref<zl::InputField> playername;
    std::string textname;
    zl::Ref<zl::GameObject> massage, erroe_massage, Loading_rigester;
    zl::Ref<zl::GameObject> refused_massage;  // "that did not fit", after a refused character

    static constexpr int kTypedLimit = 10;
    static constexpr std::string_view kCaret = "|";  // after the text while the field has focus
    static constexpr int kShortest = 3, kLongest = 25;

    void update() override;
    void UpdateNamePlayer();
    static void describe(zl::Describe<PlayfabDisplayName>& d);

  private:
    bool waiting_ = false;
};

// Runs the hub's registration (Rigester_user, on the hub's border_manager); false when the scene
// has none.
bool run_hub_registration(zl::World& w);

}  // namespace zulan
