#pragma once
// The Android side of the platform layer, through JNI: every request goes to a static method of
// the game's activity class (android/app/src/main/java/com/zulan/game/ZulanActivity.java), which
// talks to the Android system (intents, notifications, Settings.Secure).
//
// The only calls into the Android system itself are the two in android_system.hpp (the thread's
// JNI environment and the activity's class); SDL provides them on a phone, and the desktop build's
// bridge test stubs them with a recording JNI environment, so this file is compiled and exercised
// on every build.
#include <string>

#include <jni.h>

#include "engine/platform/device.hpp"
#include "engine/platform/notifications.hpp"

namespace zl::android {

// The activity class, as JNI names it.
inline constexpr const char* kActivityClass = "com/zulan/game/ZulanActivity";

// Starts an intent (the store-rating page); false if Java refused it (no store installed).
bool start_intent(const Intent& intent);
// Opens a web link (http, https) in the phone's browser.
bool open_link(const std::string& url);
// Ends the activity (the phone's own way to quit).
void finish();
// A local reminder after delay_sec, under a number that a later one with the same number
// replaces.
bool schedule_notification(const LocalNotification& n, int number);
// Drops every reminder still pending.
void cancel_notifications();
// Settings.Secure "android_id"; empty when Java gave none.
std::string device_id();
// Build.MODEL, the phone's model name ("Pixel 7"); empty when Java gave none.
std::string device_model();
// The system's certificate store (the "AndroidCAStore" key store) written out as a PEM bundle
// in the app's files folder, for libcurl; the file's path, or empty when it could not be made.
std::string ca_file();
// Asks the player to allow notifications where the system wants that (Android 13 and later,
// once a run, while not allowed); elsewhere nothing.
void ask_notification_permission();

// The device backend of the game on a phone.
class AndroidDevice : public DeviceBackend {
  public:
    void start_intent(World& w, const Intent& intent) override;
    void open_link(World& w, const std::string& url) override;
    void quit(World& w) override;
};

}  // namespace zl::android
