// A progress file that is there but cannot be read may hold the player's whole progress: the store
// plays on in memory, says once what is wrong (as what it is, not as "missing"), and never writes
// over the file or its backup. Each case runs in a child process, as an unprivileged user when the
// tests run as root (root reads files whatever their permissions say).
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/store/progress_store.hpp"
#include "tests/store/store_test_dir.hpp"

namespace fs = std::filesystem;
using zl::ProgressStore;
using zl::log::Level;

namespace {

// Every path below `root` with what it is: a file's bytes, a link's target, or "dir".
std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        const fs::path& p = it->path();
        std::string key = p.lexically_relative(root).string();
        if (it->is_symlink())
            out[key] = "link " + fs::read_symlink(p).string();
        else if (it->is_directory())
            out[key] = "dir";
        else
            out[key] = zl::test::read_bytes(p);
    }
    return out;
}

struct Case {
    const char* name;
    // Lays out the folder around the store's file; returns what undoes the lock (for the
    // snapshot), or nothing.
    std::function<std::function<void()>(const fs::path& dir, const fs::path& file)> setup;
    const char* reason;  // a word of the logged reason
    int32_t coin;        // what the store plays on
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// The player's progress: coin 50 in the file, 40 in its backup.
void save_progress(const fs::path& file) {
    ProgressStore s(file);
    s.set_int("coin", 40);
    s.save();
    s.set_int("coin", 50);
    s.save();
}

const Case kCases[] = {
    {"no_read_permission",
     [](const fs::path&, const fs::path& file) -> std::function<void()> {
         save_progress(file);
         fs::permissions(file, fs::perms::none);
         return [file] { fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write); };
     },
     "permission", 40},
    {"folder_without_permission",
     [](const fs::path&, const fs::path& file) -> std::function<void()> {
         save_progress(file);
         fs::path folder = file.parent_path();
         fs::permissions(folder, fs::perms::none);
         return [folder] { fs::permissions(folder, fs::perms::owner_all); };
     },
     "permission", 0},
    {"dangling_link",
     [](const fs::path& dir, const fs::path& file) -> std::function<void()> {
         fs::create_directories(file.parent_path());
         fs::create_symlink(dir / "unplugged" / "progress.json", file);
         return {};
     },
     "dangling", 0},
    {"symlink_loop",
     [](const fs::path&, const fs::path& file) -> std::function<void()> {
         fs::create_directories(file.parent_path());
         fs::create_symlink(file.parent_path() / "other.json", file);
         fs::create_symlink(file, file.parent_path() / "other.json");
         return {};
     },
     "loop", 0},
    {"folder_at_the_path",
     [](const fs::path&, const fs::path& file) -> std::function<void()> {
         fs::create_directories(file / "inside");
         return {};
     },
     "folder", 0},
};

// Runs one case; prints what went wrong and returns how many checks failed.
int run_case(const Case& c, const fs::path& dir) {
    if (::geteuid() == 0) {
        // nobody:nogroup; the test folder is open to everyone.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
            std::perror("setuid");
            return 100;
        }
    }
    zl::log::set_quiet(true);
    int bad = 0;
    auto check = [&](bool ok, const std::string& what) {
        if (!ok) {
            std::fprintf(stderr, "%s: %s\n", c.name, what.c_str());
            ++bad;
        }
    };
    const fs::path file = dir / "saves" / "progress.json";
    auto unlock = c.setup(dir, file);
    std::map<std::string, std::string> before;
    if (unlock) {
        // Look at the laid-out folder with the lock off, then put it back.
        struct stat st {};
        fs::path locked =
            fs::is_directory(file.parent_path()) && ::access(file.parent_path().c_str(), X_OK) != 0
                ? file.parent_path()
                : file;
        ::stat(locked.c_str(), &st);
        unlock();
        before = snapshot(dir);
        ::chmod(locked.c_str(), st.st_mode & 07777);
    } else {
        before = snapshot(dir);
    }

    zl::log::reset_counts();
    {
        ProgressStore s(file);
        check(s.holding(), "the store should hold off writing");
        check(s.get_int("coin") == c.coin, "plays on coin " + std::to_string(s.get_int("coin")) +
                                               ", not " + std::to_string(c.coin));
        const std::string last = zl::log::last(Level::Error);
        check(last.find(file.string()) != std::string::npos, "error names no file: " + last);
        check(last.find(c.reason) != std::string::npos, "error does not say why: " + last);
        check(last.find("missing") == std::string::npos, "reported as missing: " + last);
        s.set_int("coin", 999);
        check(!s.save(), "save() claims success");
        s.tick(0);
        s.tick(30);
    }
    check(zl::log::count(Level::Error) == 1,
          "errors logged: " + std::to_string(zl::log::count(Level::Error)));
    check(zl::log::count(Level::Warn) == 0, "a warning was logged");
    if (unlock) unlock();
    check(snapshot(dir) == before, "the folder changed");
    return bad;
}

class UnreadableProgressFile : public ::testing::TestWithParam<Case> {};

TEST_P(UnreadableProgressFile, IsNeverReplacedAndIsReportedAsWhatItIs) {
    zl::test::TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(_exit(run_case(GetParam(), dir.path())), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Store, UnreadableProgressFile, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
