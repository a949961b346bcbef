/*
 * Forwards platform requests to static methods of the activity class and turns Java failures into
 * log lines and plain return values. Each request first resolves its method through find, packs
 * its arguments into a jvalue array, makes the call, then runs failed before trusting the result.
 * Strings passed to Java are owned by a Locals object that outlives the call, while string_call
 * handles the one direction where Java hands a string back. AndroidDevice sits on top and adapts
 * the free functions to the engine's device interface.
 */
#include "engine/platform/android/android_bridge.hpp"

#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/android/android_system.hpp"

namespace zl::android {

namespace {

// Local references made for one call, dropped when it returns.
class Locals {
  public:
    explicit Locals(JNIEnv* env) : env_(env) {}
    ~Locals() {
        // A null entry stands for a string that could not be created, so it is skipped.
        for (jobject o : refs_)
            if (o) env_->DeleteLocalRef(o);
    }
    jstring str(const std::string& s) {
        jstring j = env_->NewStringUTF(s.c_str());
        refs_.push_back(j);
        return j;
    }

  private:
    JNIEnv* env_;
    std::vector<jobject> refs_;
};

// A Java exception is reported and cleared, never left pending for the next call.
bool failed(JNIEnv* env, const char* what) {
    if (!env->ExceptionCheck()) return false;
    // Most JNI functions must not be called while an exception is pending, so it is cleared before
    // anything else touches env.
    env->ExceptionClear();
    log::warn("android: {} failed in Java", what);
    return true;
}

// The static method of the activity, or nullptr (logged).
jmethodID method(JNIEnv* env, jclass cls, const char* name, const char* sig) {
    jmethodID m = env->GetStaticMethodID(cls, name, sig);
    // A missing method throws NoSuchMethodError: cleared whatever the answer.
    if (failed(env, name) || !m) {
        log::error("android: the activity has no {}{}", name, sig);
        return nullptr;
    }
    return m;
}

// A non-null m implies that env and cls are set too, because find looks the method up only once it
// has both. Testing the Call is therefore enough before using any field.
struct Call {
    JNIEnv* env = nullptr;
    jclass cls = nullptr;
    jmethodID m = nullptr;
    explicit operator bool() const { return m != nullptr; }
};

Call find(const char* name, const char* sig) {
    Call c;
    c.env = jni_env();
    c.cls = c.env ? activity_class() : nullptr;
    if (!c.env || !c.cls) {
        log::error("android: no activity for {}", name);
        return c;
    }
    c.m = method(c.env, c.cls, name, sig);
    return c;
}

}  // namespace

bool start_intent(const Intent& intent) {
    Call c = find("startIntent", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Z");
    if (!c) return false;
    Locals l(c.env);
    jvalue args[3];
    // The array carries no types or length: order and union member must match the signature given
    // to find.
    args[0].l = l.str(intent.action);
    args[1].l = l.str(intent.data);
    args[2].l = l.str(intent.package);
    jboolean ok = c.env->CallStaticBooleanMethodA(c.cls, c.m, args);
    // failed comes first because the returned value means nothing after an exception.
    return !failed(c.env, "startIntent") && ok;
}

bool open_link(const std::string& url) {
    Call c = find("openLink", "(Ljava/lang/String;)Z");
    if (!c) return false;
    Locals l(c.env);
    jvalue args[1];
    args[0].l = l.str(url);
    jboolean ok = c.env->CallStaticBooleanMethodA(c.cls, c.m, args);
    return !failed(c.env, "openLink") && ok;
}

void finish() {
    Call c = find("finishGame", "()V");
    if (!c) return;
    c.env->CallStaticVoidMethodA(c.cls, c.m, nullptr);
    // There is no result to report, but the check still has to run to clear an exception.
    failed(c.env, "finishGame");
}

bool schedule_notification(const LocalNotification& n, int number) {
    Call c = find("scheduleNotification", "(ILjava/lang/String;Ljava/lang/String;J)Z");
    if (!c) return false;
    Locals l(c.env);
    jvalue args[4];
    args[0].i = number;
    args[1].l = l.str(n.title);
    args[2].l = l.str(n.text);
    // Java receives milliseconds as a long: 90 seconds become 90000, and a zero or negative delay
    // becomes 0.
    args[3].j = n.delay_sec > 0 ? jlong(n.delay_sec * 1000) : 0;
    jboolean ok = c.env->CallStaticBooleanMethodA(c.cls, c.m, args);
    return !failed(c.env, "scheduleNotification") && ok;
}

void cancel_notifications() {
    Call c = find("cancelNotifications", "()V");
    if (!c) return;
    c.env->CallStaticVoidMethodA(c.cls, c.m, nullptr);
    failed(c.env, "cancelNotifications");
}

namespace {

// A static method that returns a String; empty when it threw or gave null.
std::string string_call(const char* name) {
    Call c = find(name, "()Ljava/lang/String;");
    if (!c) return {};
    auto s = static_cast<jstring>(c.env->CallStaticObjectMethodA(c.cls, c.m, nullptr));
    if (failed(c.env, name) || !s) {
        if (s) c.env->DeleteLocalRef(s);
        return {};
    }
    std::string out;
    if (const char* chars = c.env->GetStringUTFChars(s, nullptr)) {
        // Copied before the release, after which chars is no longer valid. If no characters could
        // be obtained, out stays empty.
        out = chars;
        c.env->ReleaseStringUTFChars(s, chars);
    }
    c.env->DeleteLocalRef(s);
    return out;
}

}  // namespace

std::string device_id() {
    return string_call("deviceId");
}

std::string device_model() {
    return string_call("deviceModel");
}

std::string ca_file() {
    return string_call("caFile");
}

void ask_notification_permission() {
    Call c = find("askNotificationPermission", "()V");
    if (!c) return;
    c.env->CallStaticVoidMethodA(c.cls, c.m, nullptr);
    failed(c.env, "askNotificationPermission");
}

void AndroidDevice::start_intent(World&, const Intent& intent) {
    // The android:: prefix is required, since the unqualified name would find this member function
    // instead.
    if (!android::start_intent(intent)) log::warn("android: no application took {}", intent.data);
}

void AndroidDevice::open_link(World&, const std::string& url) {
    if (!android::open_link(url)) log::warn("android: the link could not be opened");
}

void AndroidDevice::quit(World& w) {
    w.quit();
    android::finish();
}

}  // namespace zl::android
