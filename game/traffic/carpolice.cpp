#include "game/traffic/carpolice.hpp"

#include <string>

#include "engine/audio/audio_source.hpp"
#include "engine/core/world.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/widgets.hpp"
#include "game/ride/player.hpp"
#include "game/ride/sound_manager.hpp"

namespace zulan {

namespace {}  // namespace

void carpolice::start() {
    if (auto* r = object().get_in_children<zl::SpriteRenderer>())
        m_Renderer = r->ref<zl::SpriteRenderer>();
    if (auto* p = world().find_first<zulan::player>()) player = p->ref<zulan::player>();
}

void carpolice::update() {
    if (!(m_Renderer && m_Renderer->is_visible())) return;

    // A wheelie in view of the parked car is what calls the motor unit, once per car.
    if (zulan::player* rider = player.get(); rider && rider->increaceSpeed) {
        if (iscreate) return;
        if (auto* siren = object().get<zl::AudioSource>()) siren->play();
        start_routine(playsound(), "playsound");
        const zl::GameObject& ride = rider->object();
        // 30 units behind the rider, so the unit starts off screen and has to catch up.
        zl::Vec2 at{ride.position().x - 30, ride.position().y};
        if (zl::GameObject* unit = world().spawn(motorpolice, at)) unit->set_position(at, ride.z());
        iscreate = true;
    }

    // The spawner showed the marker when it placed this car; in view, the car speaks for itself.
    // The marker may be hidden with the HUD (the level has ended): it is cleared all the same.
    if (zl::GameObject* marker = world().find_including_inactive("bg_P"))
        if (auto* img = marker->get<zl::Image>()) img->color = {0, 0, 0, 0};
}

zl::Routine carpolice::playsound() {
    co_await zl::wait(2);
    if (auto* sm = world().find_first<sound_manager>())
        sm->play_dialog("police" + std::to_string(world().random().range(1, 2)));
}

void carpolice::describe(zl::Describe<carpolice>& d) {
    d.field("motorpolice", &carpolice::motorpolice);
}

}  // namespace zulan
