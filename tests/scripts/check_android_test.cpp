// scripts/check-android: the phone's Java compiles against the stand-ins and passes the API-level
// check; a copy of it with one fault each is refused, naming the file and line.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/shell.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path kRepo = fs::path(ZULAN_CONTENT_DIR).parent_path();
const char* kActivity = "android/app/src/main/java/com/zulan/game/ZulanActivity.java";
const char* kReceiver = "android/app/src/main/java/com/zulan/game/ReminderReceiver.java";

using Result = zl::testkit::ShellResult;

// The script is the repository's own even when root is a copy, so only the Java under test
// changes. Error output is merged in so the tests can search all of it, and input comes from
// /dev/null so nothing can wait for typing.
Result check_android(const fs::path& root) {
    std::string cmd = (kRepo / "scripts/check-android").string() + " --root " + root.string() +
                      " 2>&1 </dev/null";
    return zl::testkit::run_shell_exit(cmd);
}

// A missing file gives an empty string, which the search in the fault test then catches.
std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(CheckAndroid, ThePhonesJavaCompilesAndEveryCallFitsMinSdk) {
    auto r = check_android(kRepo);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("within minSdk 24 or guarded"), std::string::npos) << r.out;
}

struct Fault {
    const char* name;
    const char* file;
    const char* from;  // replaced in the file by `to`
    const char* to;
    int status;
    const char* reported;
};

// The reported positions belong to the real Java files, so moving code there means updating them
// here; each replacement keeps the line count. Status 1 goes with a call that does not fit the API
// levels, 2 with a compile failure. A guard of 26 is too low for a call that needs 28, as versions
// 26 and 27 would pass it and lack the method.
const Fault kFaults[] = {
    {"unguarded", kActivity,
     "        if (Build.VERSION.SDK_INT >= 28) return info.getLongVersionCode();\n",
     "        if (info != null) return info.getLongVersionCode();\n", 1,
     "ZulanActivity.java:76: android/content/pm/PackageInfo.getLongVersionCode needs API 28"},
    {"guarded too low", kActivity, "Build.VERSION.SDK_INT >= 28", "Build.VERSION.SDK_INT >= 26", 1,
     "getLongVersionCode needs API 28 (minSdk 24)"},
    {"channel builder before 26", kReceiver, "return new Notification.Builder(c);",
     "return new Notification.Builder(c, CHANNEL);", 1,
     "ReminderReceiver.java:31: android/app/Notification$Builder.<init> needs API 26"},
    {"a call the table lacks", kActivity, "        String model = Build.MODEL;\n",
     "        String model = java.util.Base64.getEncoder().encodeToString(new byte[0]);\n", 1,
     "java/util/Base64.getEncoder:()Ljava/util/Base64$Encoder; is not in android/api-levels.txt"},
    {"does not compile", kActivity, "        String model = Build.MODEL;\n",
     "        String model = Build.SERIAL_NUMBER;\n", 2, "does not compile against the stand-ins"},
};

TEST(CheckAndroid, EachFaultIsNamedWithItsFileAndLine) {
    const fs::path root = fs::temp_directory_path() / ("zulan-android-" + std::to_string(getpid()));
    for (const Fault& f : kFaults) {
        SCOPED_TRACE(f.name);
        // Each fault starts from a fresh copy, so faults do not add up and leftovers of a stopped
        // run do no harm.
        fs::remove_all(root);
        fs::create_directories(root);
        fs::copy(kRepo / "android", root / "android", fs::copy_options::recursive);
        std::string text = read(root / f.file);
        size_t at = text.find(f.from);
        // If the Java line has been reworded there is nothing to replace, and replace() with npos
        // would throw.
        ASSERT_NE(at, std::string::npos) << "the fixture's line is gone from " << f.file;
        text.replace(at, std::string(f.from).size(), f.to);
        std::ofstream(root / f.file) << text;
        auto r = check_android(root);
        EXPECT_EQ(r.status, f.status) << r.out;
        EXPECT_NE(r.out.find(f.reported), std::string::npos) << r.out;
    }
    fs::remove_all(root);
}

}  // namespace
