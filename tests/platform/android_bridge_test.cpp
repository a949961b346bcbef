// The Android bridge against a recording JNI environment: the only stand-ins are the two system
// calls (the thread's environment and the activity class), so the JNI calls the phone makes are
// the ones checked here: the right static method and signature, the arguments as Java strings,
// every local reference dropped, a Java exception cleared and reported as a failure.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/android/android_bridge.hpp"
#include "engine/platform/android/android_system.hpp"

namespace {

// What the fake Java side saw and answers.
struct FakeJava {
    // Zeroed, so a JNI function that install_fake does not set is a null pointer. A bridge that
    // starts to use another JNI function needs an entry there first.
    JNINativeInterface_ table{};
    JNIEnv env{};
    // A deque, because push_back leaves its existing elements where they are. In a vector, growth
    // would move the strings and break the pointers already handed out as jstrings.
    std::deque<std::string> strings;  // jstrings point into this
    // Up by one in make_string, down by one in DeleteLocalRef; TearDown expects it back at zero.
    int live_locals = 0;
    bool pending_exception = false;
    bool throw_next = false;  // the next call throws
    jboolean answer = JNI_TRUE;
    std::string device_id = "a1b2c3";  // every String the fake's methods return
    // A lookup must match both name and signature to the letter. Tests erase entries to play an
    // activity that lacks the method.
    std::map<std::string, std::string> methods = {
        {"startIntent", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Z"},
        {"openLink", "(Ljava/lang/String;)Z"},
        {"finishGame", "()V"},
        {"scheduleNotification", "(ILjava/lang/String;Ljava/lang/String;J)Z"},
        {"cancelNotifications", "()V"},
        {"deviceId", "()Ljava/lang/String;"},
        {"deviceModel", "()Ljava/lang/String;"},
        {"caFile", "()Ljava/lang/String;"},
        {"askNotificationPermission", "()V"}};
    // Grows with each successful lookup, so a name may appear twice. The ID is the size after the
    // push: the first is 1, which keeps 0 free for the null of a failed lookup.
    std::vector<std::string> method_names;  // by jmethodID - 1
    struct Call {
        std::string method;
        std::vector<std::string> strings;
        std::vector<long long> numbers;
    };
    std::vector<Call> calls;
};
// The JNI table holds plain function pointers, so the lambdas put into it cannot capture the fake
// and reach it through this pointer instead.
FakeJava* java = nullptr;

jstring make_string(const std::string& s) {
    java->strings.push_back(s);
    ++java->live_locals;
    return reinterpret_cast<jstring>(&java->strings.back());
}
const std::string& text_of(jobject s) {
    return *reinterpret_cast<const std::string*>(s);
}

// Walks the signature and the argument array side by side, since a jvalue does not say which of
// its members is set.
void record(jmethodID m, const jvalue* args) {
    // A null ID turns into the largest size_t here, so at() throws instead of reading a wrong
    // name.
    const std::string& name = java->method_names.at(size_t(reinterpret_cast<intptr_t>(m)) - 1);
    FakeJava::Call c{name, {}, {}};
    const std::string& sig = java->methods[name];
    size_t a = 0;
    for (size_t i = 1; i < sig.size() && sig[i] != ')'; ++i, ++a) {
        if (sig[i] == 'L') {
            c.strings.push_back(text_of(args[a].l));
            i = sig.find(';', i);
        } else if (sig[i] == 'I') {
            c.numbers.push_back(args[a].i);
        } else if (sig[i] == 'J') {
            c.numbers.push_back(args[a].j);
        }
    }
    java->calls.push_back(c);
    // The call is noted before the exception is raised, so a throwing call also counts in calls.
    // The flag clears itself: one call throws, the next does not.
    if (java->throw_next) java->pending_exception = true, java->throw_next = false;
}

void install_fake(FakeJava& f) {
    java = &f;
    auto& t = f.table;
    t.GetStaticMethodID = [](JNIEnv*, jclass, const char* name, const char* sig) -> jmethodID {
        auto it = java->methods.find(name);
        if (it == java->methods.end() || it->second != sig) {
            java->pending_exception = true;  // NoSuchMethodError
            return nullptr;
        }
        java->method_names.push_back(name);
        return reinterpret_cast<jmethodID>(intptr_t(java->method_names.size()));
    };
    t.NewStringUTF = [](JNIEnv*, const char* s) { return make_string(s); };
    t.DeleteLocalRef = [](JNIEnv*, jobject) { --java->live_locals; };
    t.ExceptionCheck = [](JNIEnv*) -> jboolean { return java->pending_exception; };
    t.ExceptionClear = [](JNIEnv*) { java->pending_exception = false; };
    // The answer comes back even when record has just raised an exception, so the bridge must
    // check for the exception and not rely on the value.
    t.CallStaticBooleanMethodA = [](JNIEnv*, jclass, jmethodID m, const jvalue* a) -> jboolean {
        record(m, a);
        return java->answer;
    };
    t.CallStaticVoidMethodA = [](JNIEnv*, jclass, jmethodID m, const jvalue* a) { record(m, a); };
    // A string is made and counted even when the call has thrown, so the bridge must drop the
    // reference on its failure path as well.
    t.CallStaticObjectMethodA = [](JNIEnv*, jclass, jmethodID m, const jvalue* a) -> jobject {
        record(m, a);
        return make_string(java->device_id);
    };
    t.GetStringUTFChars = [](JNIEnv*, jstring s, jboolean*) { return text_of(s).c_str(); };
    // Nothing to free: the characters belong to the string kept in the deque.
    t.ReleaseStringUTFChars = [](JNIEnv*, jstring, const char*) {};
    // The environment points into the same object's table, so the fake must stay where it is once
    // installed.
    f.env.functions = &f.table;
}

struct AndroidBridge : ::testing::Test {
    FakeJava f;
    void SetUp() override {
        install_fake(f);
        zl::log::set_quiet(true);
    }
    void TearDown() override {
        // Checked after each test, so the failure paths are held to the same rules as the calls
        // that succeed.
        EXPECT_EQ(f.live_locals, 0) << "local references left behind";
        EXPECT_FALSE(f.pending_exception) << "a Java exception left pending";
        zl::log::set_quiet(false);
        java = nullptr;
    }
};

TEST_F(AndroidBridge, RequestsReachTheActivityWithTheirArguments) {
    zl::World w;
    zl::install_device(w, std::make_unique<zl::android::AndroidDevice>());
    const zl::Intent rating{"android.intent.action.EDIT", zl::store_rating_intent_uri(),
                            zl::kStorePackage};
    zl::start_intent(w, rating);
    zl::open_link(w, "https://example.org/zulan");
    // The 86400 is seconds and Java is given milliseconds, hence the 86400000 expected below; the
    // 2 goes first, as the int.
    EXPECT_TRUE(zl::android::schedule_notification({"زولان", "بیا", 86400}, 2));
    zl::android::cancel_notifications();
    EXPECT_EQ(zl::android::device_id(), "a1b2c3");
    zl::quit_app(w);
    EXPECT_TRUE(w.quit_requested());

    // An assertion that ends the test, because the lines below index calls up to 5.
    ASSERT_EQ(f.calls.size(), 6u);
    EXPECT_EQ(f.calls[0].method, "startIntent");
    EXPECT_EQ(f.calls[0].strings,
              (std::vector<std::string>{rating.action, rating.data, rating.package}));
    EXPECT_NE(rating.data.find(zl::kAppPackage), std::string::npos);
    EXPECT_EQ(f.calls[1].method, "openLink");
    EXPECT_EQ(f.calls[1].strings, std::vector<std::string>{"https://example.org/zulan"});
    EXPECT_EQ(f.calls[2].method, "scheduleNotification");
    EXPECT_EQ(f.calls[2].strings, (std::vector<std::string>{"زولان", "بیا"}));
    EXPECT_EQ(f.calls[2].numbers, (std::vector<long long>{2, 86400000}));
    EXPECT_EQ(f.calls[3].method, "cancelNotifications");
    EXPECT_EQ(f.calls[4].method, "deviceId");
    EXPECT_EQ(f.calls[5].method, "finishGame");
}

// What the phone's sign-in, HTTPS and reminders ask the activity for.
TEST_F(AndroidBridge, ModelCertificatesAndPermissionComeFromTheActivity) {
    // One field answers every method that returns a String, so it is set again before each
    // question.
    f.device_id = "Pixel 7";
    EXPECT_EQ(zl::android::device_model(), "Pixel 7");
    f.device_id = "/data/user/0/com.zulan.game/files/cacerts.pem";
    EXPECT_EQ(zl::android::ca_file(), f.device_id);
    zl::android::ask_notification_permission();
    ASSERT_EQ(f.calls.size(), 3u);
    EXPECT_EQ(f.calls[0].method, "deviceModel");
    EXPECT_EQ(f.calls[1].method, "caFile");
    EXPECT_EQ(f.calls[2].method, "askNotificationPermission");
    // An activity that throws or lacks them: nothing, and the game goes on without.
    f.throw_next = true;
    EXPECT_EQ(zl::android::ca_file(), "");
    // The model was already fetched above. The empty answer expected now means the bridge looks
    // the method up again on each call: an ID kept from before would still work here and return
    // the path.
    f.methods.erase("deviceModel");
    f.methods.erase("askNotificationPermission");
    EXPECT_EQ(zl::android::device_model(), "");
    zl::android::ask_notification_permission();
}

TEST_F(AndroidBridge, AThrowingOrMissingMethodIsAFailureNotAPendingException) {
    f.throw_next = true;
    // The answer is still JNI_TRUE, so only the exception can make this false.
    EXPECT_FALSE(zl::android::start_intent({"a", "b", "c"})) << "no store installed";
    // A plain refusal from Java, with no exception, must come through as false too.
    f.answer = JNI_FALSE;
    EXPECT_FALSE(zl::android::open_link("https://example.org"));
    f.answer = JNI_TRUE;
    f.throw_next = true;
    EXPECT_EQ(zl::android::device_id(), "");
    f.methods.erase("openLink");  // an activity of an older build
    EXPECT_FALSE(zl::android::open_link("https://example.org"));
}

}  // namespace

// The system calls, stood in for by the fake environment.
namespace zl::android {
// Null outside a test, since TearDown clears the pointer.
JNIEnv* jni_env() {
    return java ? &java->env : nullptr;
}
// Any address that is not null will do as the class: the fake ignores its jclass arguments.
jclass activity_class() {
    static int cls;
    return reinterpret_cast<jclass>(&cls);
}
}  // namespace zl::android
