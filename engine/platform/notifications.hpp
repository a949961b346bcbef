#pragma once
// Local reminder notifications. On Android they go to the system's notification service (later);
// on the desktop and in tests they are kept in the world's recorder as the list of pending
// reminders, which is what the phone would show later.
#include <string>

namespace zl {

class World;

struct LocalNotification {
    std::string title;
    std::string text;
    double delay_sec = 0;
};

// Prepares the service; with cancel_pending, reminders scheduled earlier are dropped.
void notifications_initialize(World& w, bool cancel_pending);
void schedule_notification(World& w, const LocalNotification& n);
// Before a reminder the player's own action calls for (not at start-up): asks the player to
// allow notifications where the system wants that (Android 13 and later, while they are not
// allowed). On the desktop and in tests it is counted in the recorder.
void ask_notification_permission(World& w);

}  // namespace zl
