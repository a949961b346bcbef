#pragma once
// The two calls the Android bridge needs from the system: on a phone SDL's (android_system.cpp),
// in the desktop bridge test a stub.
#include <jni.h>

namespace zl::android {

// The calling thread's JNI environment, or nullptr.
JNIEnv* jni_env();
// The activity class (a global reference that stays valid), or nullptr.
jclass activity_class();

}  // namespace zl::android
