/*
 * Picks the panel's words by matching the rider's fall cause against two parallel lists, each time
 * the object is enabled.
 */
#include "game/ride/crash_reason.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/widgets.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/ride/player.hpp"

namespace zulan {

const std::string& crash_reason::text_for(const char* cause) const {
    // Comparing a std::string with a null pointer is undefined, hence the guard. With three causes
    // and two texts, the third cause gets the fallback.
    if (cause)
        for (size_t i = 0; i < causes.size() && i < texts.size(); ++i)
            if (causes[i] == cause) return texts[i];
    return fallback;
}

void crash_reason::on_enable() {
    auto* gm = world().find_first<Gamemanager>();
    player* rider = gm ? gm->player.get() : nullptr;
    auto* text = object().get<zl::Text>();
    if (!text) {
        zl::log::error("crash_reason on \"{}\": no Text to write in", object().path());
        return;
    }
    // Without a manager or rider the cause is null, which selects the fallback.
    text->set_text(text_for(rider ? rider->fall_cause : nullptr));
}

void crash_reason::describe(zl::Describe<crash_reason>& d) {
    d.field("causes", &crash_reason::causes)
        .field("texts", &crash_reason::texts)
        .field("fallback", &crash_reason::fallback);
}

}  // namespace zulan
