#include "engine/platform/notifications.hpp"

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"

namespace zl {

void notifications_initialize(World& w, bool cancel_pending) {
    if (cancel_pending) w.recorder().notifications.clear();
}

void schedule_notification(World& w, const LocalNotification& n) {
    w.recorder().notifications.push_back({n.title, n.text, n.delay_sec});
    log::info("reminder in {:.0f} s: {} (no notification service here)", n.delay_sec, n.title);
}

}  // namespace zl
