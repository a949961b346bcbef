/*
 * Checks the order in which the data folder is chosen: an override first, then a non-empty
 * ZULAN_DATA_DIR, then the per-user folder. Each test points those sources into its own temporary
 * folder and reads data_dir() back, and the fixture clears the process-wide override afterwards so
 * that no choice leaks into the next test.
 */
#include "engine/core/paths.hpp"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/store/store_test_dir.hpp"

namespace fs = std::filesystem;

namespace {

// Sets or clears an environment variable for one test, restoring it afterwards.
class EnvVar {
  public:
    EnvVar(const char* name, const char* value) : name_(name) {
        // The old value is copied because setenv below may invalidate getenv's pointer. A variable
        // that was unset leaves old_ empty and is unset again on destruction.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

class DataDirTest : public ::testing::Test {
  protected:
    void TearDown() override { zl::paths::set_data_dir_override({}); }
    zl::test::TempDir dir;
};

TEST_F(DataDirTest, OverrideWinsOverEnvironment) {
    EnvVar env("ZULAN_DATA_DIR", (dir.path() / "env").c_str());
    zl::paths::set_data_dir_override(dir.path() / "flag" / "nested");
    EXPECT_EQ(zl::paths::data_dir(), dir.path() / "flag" / "nested");
    EXPECT_TRUE(fs::is_directory(dir.path() / "flag" / "nested"));
    // An empty path drops the override, so the environment value counts again.
    zl::paths::set_data_dir_override({});
    EXPECT_EQ(zl::paths::data_dir(), dir.path() / "env");
    EXPECT_TRUE(fs::is_directory(dir.path() / "env"));
}

TEST_F(DataDirTest, FallsBackToThePlatformUserFolder) {
    EnvVar env("ZULAN_DATA_DIR", nullptr);
    // SDL puts the per-user folder under XDG_DATA_HOME on Linux.
    EnvVar xdg("XDG_DATA_HOME", dir.path().c_str());
    EXPECT_EQ(zl::paths::data_dir(), dir.path() / "zulan" / "zulan");
    EXPECT_TRUE(fs::is_directory(dir.path() / "zulan" / "zulan"));
}

TEST_F(DataDirTest, EmptyEnvironmentValueIsIgnored) {
    EnvVar env("ZULAN_DATA_DIR", "");
    EnvVar xdg("XDG_DATA_HOME", dir.path().c_str());
    EXPECT_EQ(zl::paths::data_dir(), dir.path() / "zulan" / "zulan");
}

}  // namespace
