#include "game/ride/ParalloxBG.hpp"

#include "engine/core/game_object.hpp"
#include "engine/render/sprite_renderer.hpp"

namespace zulan {

void ParalloxBG::start() {
    startpos = object().position().x;
    if (auto* sr = object().get<zl::SpriteRenderer>())
        lenght = sr->bounds().w;
    else
        lenght = 0;  // no sprite: the layer follows the camera but never hops
}

void ParalloxBG::fixed_update() {
    zl::GameObject* c = cam.get();
    if (!c) return;
    float cx = c->position().x;
    zl::GameObject& self = object();
    self.set_position({startpos + cx * parallxeffect, self.position().y}, self.z());
    // How far the camera has carried the layer's window past its base, in world units.
    float t = cx * (1 - parallxeffect);
    if (lenght <= 0) return;
    // Three copies make the layer: each jumps over the other two, ahead or back. A copy that
    // just jumped ahead sits two widths in front of the window, so the way back takes more than
    // two widths behind: else it would drop straight back one width, onto another copy.
    if (t > startpos + lenght)
        startpos += 3 * lenght;
    else if (t < startpos - 2 * lenght)
        startpos -= 3 * lenght;
}

void ParalloxBG::describe(zl::Describe<ParalloxBG>& d) {
    d.field("cam", &ParalloxBG::cam).field("parallxeffect", &ParalloxBG::parallxeffect);
}

}  // namespace zulan
