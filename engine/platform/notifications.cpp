#include "engine/platform/notifications.hpp"

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#ifdef __ANDROID__
#include "engine/platform/android/android_bridge.hpp"
#endif

namespace zl {

void notifications_initialize(World& w, bool cancel_pending) {
    if (cancel_pending) w.recorder().notifications.clear();
#ifdef __ANDROID__
    if (cancel_pending) android::cancel_notifications();
#endif
}

void schedule_notification(World& w, const LocalNotification& n) {
    w.recorder().notifications.push_back({n.title, n.text, n.delay_sec});
#ifdef __ANDROID__
    // Numbered in the order they are scheduled, so the reminders of one launch stand side by
    // side and the next launch's replace them.
    if (!android::schedule_notification(n, int(w.recorder().notifications.size())))
        log::warn("reminder not scheduled: {}", n.title);
#else
    log::info("reminder in {:.0f} s: {} (no notification service here)", n.delay_sec, n.title);
#endif
}

void ask_notification_permission(World& w) {
    ++w.recorder().notification_permission_asks;
#ifdef __ANDROID__
    android::ask_notification_permission();
#endif
}

}  // namespace zl
