// The system calls of the Android bridge, through SDL's Android glue (phone builds only).
#include "engine/platform/android/android_system.hpp"

#include <SDL_system.h>

namespace zl::android {

JNIEnv* jni_env() {
    return static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
}

jclass activity_class() {
    static jclass cls = [] {
        JNIEnv* env = jni_env();
        auto activity = static_cast<jobject>(SDL_AndroidGetActivity());
        if (!env || !activity) return jclass{};
        jclass local = env->GetObjectClass(activity);
        auto global = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
        env->DeleteLocalRef(activity);
        return global;
    }();
    return cls;
}

}  // namespace zl::android
