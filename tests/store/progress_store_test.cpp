/*
 * Exercises ProgressStore through its calls and through the files it leaves behind: typed values
 * in memory, the delayed flush driven by tick(), restarts, and recovery from damaged, newer,
 * missing or unwritable files. Many tests write with one store in an inner scope, let its
 * destructor run, alter the files and open another store on the same path. Beside the main file
 * sits a .prev backup with the state before the last save. The logger's error count is shared by
 * the whole process, so the fixture resets it, and tests use it to show that a problem is reported
 * once.
 */
#include "engine/store/progress_store.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/store/crc32.hpp"
#include "tests/store/store_test_dir.hpp"

namespace fs = std::filesystem;
using zl::ProgressStore;
using zl::log::Level;
using zl::test::read_bytes;
using zl::test::write_bytes;

namespace {

// Comparing bits instead of values tells -0.0f from 0.0f, which == treats as equal.
uint32_t float_bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// A body framed with a correct header, so only the body's content is under test.
std::string framed(const std::string& body, int version = 1) {
    // The header holds the checksum as eight hex digits and the body's size in bytes; the body
    // starts right after the newline.
    return fmt::format("zulan-progress {} {:08x} {}\n{}", version, zl::crc32(body), body.size(),
                       body);
}

// Searching backwards from position 0 can only match at the start of the name, which makes rfind a
// prefix test. The result is in directory order, which is unspecified.
std::vector<fs::path> files_starting(const fs::path& dir, const std::string& prefix) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    return out;
}

class ProgressStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        zl::log::set_quiet(true);
        // Counts start from zero here, so errors() covers only what the current test caused.
        zl::log::reset_counts();
    }
    void TearDown() override { zl::log::set_quiet(false); }

    int errors() const { return zl::log::count(Level::Error); }

    zl::test::TempDir dir;
    // Must stay declared after dir: members are initialised in declaration order and this one uses
    // dir.path().
    fs::path file = dir.path() / "progress.json";
};

TEST_F(ProgressStoreTest, FreshStoreReadsDefaultsAndWritesNothing) {
    {
        ProgressStore s(file);
        EXPECT_EQ(s.get_int("coin"), 0);
        EXPECT_EQ(s.get_float("skill"), 0.0f);
        EXPECT_FALSE(s.has("gazi"));
        EXPECT_EQ(s.size(), 0u);
        EXPECT_FALSE(s.dirty());
        s.tick(0.0);
        // Nothing has changed, so neither a tick 100 seconds later nor the destructor may create a
        // file.
        s.tick(100.0);
    }
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(errors(), 0);
}

TEST_F(ProgressStoreTest, ReadWriteHasRemove) {
    ProgressStore s(file);
    s.set_int("coin", 250);
    s.set_float("skill", 0.75f);
    s.set_int("gazi", 0);
    EXPECT_EQ(s.get_int("coin"), 250);
    EXPECT_EQ(s.get_float("skill"), 0.75f);
    // A presence flag written as 0 still exists.
    EXPECT_TRUE(s.has("gazi"));
    EXPECT_EQ(s.get_int("gazi"), 0);
    // Reading the other type gives the default, not a conversion.
    EXPECT_EQ(s.get_float("coin"), 0.0f);
    EXPECT_EQ(s.get_int("skill"), 0);
    EXPECT_TRUE(s.has("skill"));
    // Writing replaces the entry whatever type it held.
    s.set_float("coin", 2.5f);
    EXPECT_EQ(s.get_int("coin"), 0);
    EXPECT_EQ(s.get_float("coin"), 2.5f);
    // Still three, because writing coin as a float replaced its int entry and did not add a second
    // one.
    EXPECT_EQ(s.size(), 3u);

    s.remove("gazi");
    EXPECT_FALSE(s.has("gazi"));
    EXPECT_EQ(s.size(), 2u);
    // Saving clears the dirty flag first, so the check below shows that removing an absent key is
    // not a change.
    ASSERT_TRUE(s.save());
    s.remove("never-written");
    EXPECT_FALSE(s.dirty());
    EXPECT_EQ(s.size(), 2u);
}

TEST_F(ProgressStoreTest, RewritingTheSameValueIsNoChange) {
    ProgressStore s(file);
    s.set_float("skill", 0.5f);
    s.set_int("coin", 3);
    ASSERT_TRUE(s.save());
    s.set_float("skill", 0.5f);
    s.set_int("coin", 3);
    EXPECT_FALSE(s.dirty());
    // Same number, other type: a change.
    s.set_int("skill", 0);
    EXPECT_TRUE(s.dirty());
}

TEST_F(ProgressStoreTest, EveryValueSurvivesARestartBitForBit) {
    // The keys matter as much as the values: an empty one, one outside ASCII, and one with
    // characters that JSON has to escape.
    const std::vector<std::pair<std::string, int32_t>> ints = {
        {"coin", 1234},
        {"min", std::numeric_limits<int32_t>::min()},
        {"max", std::numeric_limits<int32_t>::max()},
        {"indexScean7", 0},
        {"", -1},
        {"\xd8\xb3\xda\xa9\xd9\x87", 42},  // Persian letters
        {"quote\"back\\slash\nnewline", 7},
    };
    // 0.1f and a third test that enough digits are written. JSON has no number for infinity or
    // NaN, so those need another form, such as the "-inf" string in the hand-written file further
    // down.
    const std::vector<std::pair<std::string, float>> floats = {
        {"skill", 0.1f},
        {"third", 1.0f / 3.0f},
        {"neg_zero", -0.0f},
        {"tiny", std::numeric_limits<float>::denorm_min()},
        {"small", std::numeric_limits<float>::min()},
        {"big", std::numeric_limits<float>::max()},
        {"lowest", std::numeric_limits<float>::lowest()},
        {"whole", 16777216.0f},
        {"inf", std::numeric_limits<float>::infinity()},
        {"minus_inf", -std::numeric_limits<float>::infinity()},
    };
    {
        ProgressStore s(file);
        for (const auto& [k, v] : ints) s.set_int(k, v);
        for (const auto& [k, v] : floats) s.set_float(k, v);
        // Kept out of the table because only being NaN is checked for it, not its exact bits.
        s.set_float("nan", std::numeric_limits<float>::quiet_NaN());
        ASSERT_TRUE(s.save());
    }
    ProgressStore s(file);
    // The extra one is the nan entry: 7 ints, 10 floats and 1 make 18.
    EXPECT_EQ(s.size(), ints.size() + floats.size() + 1);
    for (const auto& [k, v] : ints) EXPECT_EQ(s.get_int(k), v) << k;
    for (const auto& [k, v] : floats) EXPECT_EQ(float_bits(s.get_float(k)), float_bits(v)) << k;
    EXPECT_TRUE(std::isnan(s.get_float("nan")));
    EXPECT_FALSE(s.dirty());
    EXPECT_EQ(errors(), 0);
}

TEST_F(ProgressStoreTest, RemovalSurvivesARestart) {
    {
        ProgressStore s(file);
        s.set_int("goat", 0);
        s.set_int("motor", 9);
        s.save();
        // goat is already on disk by now, so it would come back after the restart if removal
        // changed only memory.
        s.remove("goat");
        s.set_int("motor", 0);
        s.save();
    }
    ProgressStore s(file);
    EXPECT_FALSE(s.has("goat"));
    EXPECT_EQ(s.get_int("motor"), 0);
}

// The temporary store dies at the end of its statement without a call to save(), so the value can
// only reach the disk through the destructor.
TEST_F(ProgressStoreTest, DestructionFlushesUnsavedChanges) {
    { ProgressStore(file).set_int("coin", 5); }
    EXPECT_EQ(ProgressStore(file).get_int("coin"), 5);
}

// The delay runs from the first tick that sees a change, not from the set call. The change is seen
// at 10.25, so 11.2 is 0.95 s later and too early, while 11.25 is exactly one second later and
// flushes.
TEST_F(ProgressStoreTest, TickFlushesAboutASecondAfterTheFirstChange) {
    ProgressStore s(file);
    s.tick(10.0);
    s.set_int("coin", 1);
    s.tick(10.25);  // first tick to see the change
    s.set_int("coin", 2);
    s.tick(11.0);
    s.tick(11.2);
    // A later change does not push the flush back.
    s.set_int("coin", 3);
    EXPECT_TRUE(s.dirty());
    EXPECT_FALSE(fs::exists(file));
    s.tick(11.25);
    EXPECT_FALSE(s.dirty());
    EXPECT_EQ(ProgressStore(file).get_int("coin"), 3);

    // After a flush the clock starts again from the next change.
    s.tick(20.0);
    s.set_int("coin", 4);
    // This tick is the first to see the new change, so 21.4 is too early and 21.5 flushes. Opening
    // a second store shows what is on disk, not what s holds in memory.
    s.tick(20.5);
    s.tick(21.4);
    EXPECT_EQ(ProgressStore(file).get_int("coin"), 3);
    s.tick(21.5);
    EXPECT_EQ(ProgressStore(file).get_int("coin"), 4);
}

TEST_F(ProgressStoreTest, ReadsAHandWrittenVersionOneFile) {
    // Pins the layout: files written by released builds must keep loading.
    write_bytes(file, framed(R"({"entries": {"coin": {"int": -7}, "skill": {"float": 0.25},)"
                             R"( "big": {"int": 2147483647}, "w": {"float": 3},)"
                             R"( "n": {"float": "-inf"}}})"));
    ProgressStore s(file);
    EXPECT_EQ(errors(), 0);
    EXPECT_EQ(s.get_int("coin"), -7);
    EXPECT_EQ(s.get_float("skill"), 0.25f);
    EXPECT_EQ(s.get_int("big"), 2147483647);
    // A whole number is accepted for a float entry. The reverse is not: 1.5 in an int entry counts
    // as damage, as float_in_int below shows.
    EXPECT_EQ(s.get_float("w"), 3.0f);
    EXPECT_EQ(s.get_float("n"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(read_bytes(file).rfind("zulan-progress 1 ", 0), 0u);
}

// ---- Damaged files ----

struct Damage {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    // Turns the bytes of a good file into a damaged one; some cases ignore the input and build
    // their own. The lambdas below convert to this plain pointer only because they capture
    // nothing.
    std::string (*apply)(const std::string& good);
};

// Cases built with framed() carry a correct checksum and size, so the body itself has to be
// rejected: 2147483648 is one past the largest int32_t, and 1e39 is above the largest float, about
// 3.4e38. The others spoil the raw bytes. old_version replaces the first 16 characters, the format
// name and its one-digit version, and keeps the rest.
const Damage kDamages[] = {
    {"garbage",
     [](const std::string&) { return std::string("\x7f\x01garbage\xff\xfe no header"); }},
    {"empty", [](const std::string&) { return std::string(); }},
    {"truncated_half", [](const std::string& g) { return g.substr(0, g.size() / 2); }},
    {"truncated_last_byte", [](const std::string& g) { return g.substr(0, g.size() - 1); }},
    {"flipped_body_byte",
     [](const std::string& g) {
         std::string s = g;
         // The size in the header still matches after this. In the coin 5 body used below, the
         // byte is the space before the 5, and 0x20 becomes 0x24, a dollar sign.
         s[s.size() - 5] ^= 0x04;
         return s;
     }},
    {"flipped_checksum_byte",
     [](const std::string& g) {
         std::string s = g;
         // The prefix is 17 characters long, so this index is the first checksum digit. Flipping
         // its low bit turns a 3 into a 2, for example, while the body stays intact.
         s[std::strlen("zulan-progress 1 ")] ^= 0x01;
         return s;
     }},
    {"bad_json", [](const std::string&) { return framed(R"({"entries": {"coin": {"int": 1)"); }},
    {"string_value",
     [](const std::string&) { return framed(R"({"entries": {"coin": {"int": "9"}}})"); }},
    {"int_too_big",
     [](const std::string&) { return framed(R"({"entries": {"c": {"int": 2147483648}}})"); }},
    {"float_in_int",
     [](const std::string&) { return framed(R"({"entries": {"c": {"int": 1.5}}})"); }},
    {"float_too_big",
     [](const std::string&) { return framed(R"({"entries": {"c": {"float": 1e39}}})"); }},
    {"unknown_type",
     [](const std::string&) { return framed(R"({"entries": {"c": {"text": "x"}}})"); }},
    {"two_types",
     [](const std::string&) { return framed(R"({"entries": {"c": {"int": 1, "float": 1}}})"); }},
    {"entries_is_array", [](const std::string&) { return framed(R"({"entries": [1, 2]})"); }},
    {"old_version", [](const std::string& g) { return "zulan-progress 0" + g.substr(16); }},
};

class DamagedFileTest : public ProgressStoreTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedFileTest, IsMovedAsideAndTheLastGoodCopyTakesOver) {
    {
        ProgressStore s(file);
        s.set_int("coin", 100);
        s.set_float("skill", 0.5f);
        ASSERT_TRUE(s.save());
        // A second save is needed to have a backup: it leaves coin 100 in .prev and puts 150 in
        // the main file.
        s.set_int("coin", 150);
        ASSERT_TRUE(s.save());
    }
    const std::string bad = GetParam().apply(read_bytes(file));
    write_bytes(file, bad);

    {
        ProgressStore s(file);
        EXPECT_EQ(errors(), 1);
        EXPECT_NE(zl::log::last(Level::Error).find(file.string()), std::string::npos)
            << zl::log::last(Level::Error);
        // The state before the last save.
        EXPECT_EQ(s.get_int("coin"), 100);
        EXPECT_EQ(s.get_float("skill"), 0.5f);
        EXPECT_EQ(s.size(), 2u);
        auto aside = files_starting(dir.path(), "progress.json.corrupt-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(read_bytes(aside[0]), bad);
        // The damaged file was moved, not copied, so the main path stays empty until the next
        // flush.
        EXPECT_FALSE(fs::exists(file));
        // Play goes on and is saved as usual.
        s.set_int("coin", 101);
    }
    // The destructor above wrote a good main file, so this load adds no second error.
    ProgressStore s(file);
    EXPECT_EQ(s.get_int("coin"), 101);
    EXPECT_EQ(errors(), 1);
}

TEST_P(DamagedFileTest, WithoutABackupStartsFromDefaults) {
    // No store has saved in this folder, so there is no .prev to fall back to.
    const std::string bad = GetParam().apply(framed(R"({"entries": {"coin": {"int": 5}}})"));
    write_bytes(file, bad);
    ProgressStore s(file);
    EXPECT_EQ(errors(), 1);
    EXPECT_EQ(s.size(), 0u);
    auto aside = files_starting(dir.path(), "progress.json.corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(read_bytes(aside[0]), bad);
}

INSTANTIATE_TEST_SUITE_P(ProgressStore, DamagedFileTest, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgressStoreTest, DamagedFileAndBackupBothMovedAsideWithOneError) {
    const fs::path prev = dir.path() / "progress.json.prev";
    write_bytes(file, "junk");
    // This backup has a valid header and checksum but the wrong kind of content, so the two files
    // fail for different reasons within one load, which still logs one error.
    write_bytes(prev, framed(R"({"entries": 3})"));
    ProgressStore s(file);
    EXPECT_EQ(errors(), 1);
    EXPECT_EQ(s.size(), 0u);
    EXPECT_EQ(files_starting(dir.path(), "progress.json.corrupt-").size(), 1u);
    EXPECT_EQ(files_starting(dir.path(), "progress.json.prev.corrupt-").size(), 1u);
    EXPECT_FALSE(fs::exists(prev));
}

TEST_F(ProgressStoreTest, SetAsideNeverReplacesAnEarlierOne) {
    // The three loads follow each other at once, so the names of the files set aside must differ
    // even when made in quick succession.
    for (int i = 0; i < 3; ++i) {
        write_bytes(file, fmt::format("junk {}", i));
        ProgressStore s(file);
    }
    auto aside = files_starting(dir.path(), "progress.json.corrupt-");
    ASSERT_EQ(aside.size(), 3u);
    std::vector<std::string> contents;
    for (const auto& p : aside) contents.push_back(read_bytes(p));
    // Sorted because the directory lists the files in no fixed order.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"junk 0", "junk 1", "junk 2"}));
    EXPECT_EQ(errors(), 3);
}

// A file a newer build wrote stays where it is, byte for byte, whatever this build plays: it is
// read as far as this build understands it (else the backup), and nothing is written this run.
TEST_F(ProgressStoreTest, FileFromANewerBuildIsKeptIntactAndReadAsFarAsUnderstood) {
    const fs::path prev = dir.path() / "progress.json.prev";
    struct Case {
        const char* name;
        std::string bytes;
        int32_t coin;  // what the store plays on
        size_t entries;
    } cases[] = {
        // Whatever a later build writes after its version number: the backup takes over.
        {"unknown layout", "zulan-progress 2 some future layout\n\x01\x02binary", 40, 1},
        // Our body with new kinds of entry: the known ones are read, the rest skipped.
        {"new entry kinds",
         framed(R"({"entries": {"coin": {"int": 70}, "car": {"vec2": [1, 2]}}, "more": 1})", 2), 70,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files go, so that each case starts from the same pair: coin 50 in the main file and
        // 40 in the backup.
        fs::remove(file);
        fs::remove(prev);
        {
            ProgressStore s(file);
            s.set_int("coin", 40);
            s.save();
            s.set_int("coin", 50);
            s.save();
        }
        const std::string backup = read_bytes(prev);
        write_bytes(file, c.bytes);
        // Reset after the setup saves, so the one error expected below comes from opening the
        // newer file.
        zl::log::reset_counts();
        {
            ProgressStore s(file);
            EXPECT_EQ(errors(), 1);
            EXPECT_NE(zl::log::last(Level::Error).find("newer"), std::string::npos);
            EXPECT_EQ(s.get_int("coin"), c.coin);
            EXPECT_EQ(s.size(), c.entries);
            EXPECT_TRUE(s.holding());
            // The refused save, the ticks ten seconds apart and the destructor are all chances to
            // write this change, and none of them may touch the disk.
            s.set_int("coin", 99);
            EXPECT_FALSE(s.save());
            s.tick(0);
            s.tick(10);
        }
        EXPECT_EQ(errors(), 1);
        EXPECT_EQ(read_bytes(file), c.bytes);
        EXPECT_EQ(read_bytes(prev), backup);
        EXPECT_TRUE(files_starting(dir.path(), "progress.json.newer-").empty());
        EXPECT_FALSE(fs::exists(dir.path() / "progress.json.tmp"));
    }
}

// A backup that cannot be read (here a link to a drive that is not there) is never replaced by
// the saves that go on in the main file.
TEST_F(ProgressStoreTest, UnreadableBackupIsLeftAlone) {
    const fs::path prev = dir.path() / "progress.json.prev";
    {
        ProgressStore s(file);
        s.set_int("coin", 5);
        s.save();
    }
    // The link itself exists while its target does not, so a check that follows links would take
    // the backup for missing.
    fs::create_symlink(dir.path() / "unplugged" / "progress.json.prev", prev);
    {
        ProgressStore s(file);
        EXPECT_EQ(errors(), 1);
        EXPECT_NE(zl::log::last(Level::Error).find("dangling"), std::string::npos);
        EXPECT_EQ(s.get_int("coin"), 5);
        // A main file already exists, so each of these saves would normally replace the backup
        // with the state before it.
        s.set_int("coin", 6);
        EXPECT_TRUE(s.save());
        s.set_int("coin", 7);
        EXPECT_TRUE(s.save());
    }
    EXPECT_TRUE(fs::is_symlink(prev));
    EXPECT_EQ(ProgressStore(file).get_int("coin"), 7);
}

TEST_F(ProgressStoreTest, MissingFileGoesOnFromTheBackupWithoutAnError) {
    {
        ProgressStore s(file);
        s.set_int("coin", 7);
        s.save();
        s.set_int("coin", 8);
        s.save();
    }
    fs::remove(file);
    ProgressStore s(file);
    EXPECT_EQ(errors(), 0);
    // 7 and not 8: the backup holds the state before the last save, and 8 was only in the removed
    // file.
    EXPECT_EQ(s.get_int("coin"), 7);
    // The main file is written again at the next flush.
    EXPECT_TRUE(s.dirty());
}

TEST_F(ProgressStoreTest, FailedWriteKeepsDataInMemoryLogsOnceAndRetries) {
    ProgressStore s(file);
    s.set_int("coin", 9);
    ASSERT_TRUE(s.save());
    // A folder where the temp file should go makes every write fail, even for root.
    const fs::path blocker = dir.path() / "progress.json.tmp";
    fs::create_directory(blocker);
    s.set_int("coin", 10);
    EXPECT_FALSE(s.save());
    EXPECT_FALSE(s.save());
    s.tick(0.0);
    s.tick(5.0);  // the automatic retry fails too
    // Three attempts have failed, two direct saves and the one from tick(), but only the first is
    // logged.
    EXPECT_EQ(errors(), 1);
    EXPECT_TRUE(s.dirty());
    EXPECT_EQ(s.get_int("coin"), 10);
    // The failed writes left the earlier file whole, so another store still reads 9 from it.
    EXPECT_EQ(ProgressStore(file).get_int("coin"), 9);

    fs::remove(blocker);
    // The new wait counts from this first tick after the failure: 6.4 is 0.9 s later and too
    // early, 6.5 is the full second.
    s.tick(5.5);
    s.tick(6.4);
    EXPECT_TRUE(s.dirty());  // waits a full delay after the failed attempt
    s.tick(6.5);
    EXPECT_FALSE(s.dirty());
    EXPECT_EQ(ProgressStore(file).get_int("coin"), 10);

    // A new failure after a success is reported again.
    fs::create_directory(blocker);
    s.set_int("coin", 11);
    EXPECT_FALSE(s.save());
    EXPECT_EQ(errors(), 2);
    // Removed before s is destroyed, so its final flush has a free path for the temp file.
    fs::remove(blocker);
}

TEST_F(ProgressStoreTest, KeyThatIsNotUtf8IsRefused) {
    ProgressStore s(file);
    // The byte 0xff never occurs in valid UTF-8. The key is turned away when set, so it cannot
    // spoil later saves of good keys.
    s.set_int("bad\xff", 1);
    EXPECT_FALSE(s.has("bad\xff"));
    EXPECT_EQ(errors(), 1);
    s.set_int("good", 1);
    EXPECT_TRUE(s.save());
}

// A child process saves as fast as it can and is killed at a random instant; every round the
// file must hold a complete state, never older than the one seen the round before.
TEST_F(ProgressStoreTest, KillDuringSavesLeavesACompleteState) {
    // The fixed seed repeats the same pauses of 0.3 to 12 ms, though where a kill lands in a save
    // still depends on scheduling.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> pause_us(300, 12000);
    int32_t last = 0;
    for (int round = 0; round < 30; ++round) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child must never leave this block: returning would run the rest of the test and the
        // fixture's cleanup in a second process, deleting the folder the parent still uses.
        // SIGKILL ends it without running destructors.
        if (pid == 0) {
            ProgressStore s(file);
            int32_t n = s.get_int("a");
            for (;;) {
                ++n;
                // Both keys get the same number before each save, so a file where they differ
                // would hold a mix of two states.
                s.set_int("a", n);
                s.set_int("b", n);
                s.save();
            }
        }
        // The first round waits for the first save, however busy the machine: a child killed
        // before it ever saved would leave nothing to check.
        for (int i = 0; round == 0 && i < 10000 && !fs::exists(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::microseconds(pause_us(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        // Waiting for the child ensures it is gone before its files are read. The next check shows
        // that the signal ended it and not an exit of its own.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));

        ProgressStore s(file);
        ASSERT_EQ(errors(), 0) << "round " << round << ": " << zl::log::last(Level::Error);
        ASSERT_EQ(s.get_int("a"), s.get_int("b")) << "round " << round;
        // Equal is allowed, since a child may be killed before its first save of the round is
        // complete.
        ASSERT_GE(s.get_int("a"), last) << "round " << round;
        // Either nothing has been saved or both keys are there; a single entry would mean a
        // partial state.
        ASSERT_TRUE(s.size() == 0 || s.size() == 2) << "round " << round;
        last = s.get_int("a");
    }
    // Without this, the test would pass even if no child had ever saved.
    EXPECT_GT(last, 0);
    EXPECT_TRUE(files_starting(dir.path(), "progress.json.corrupt-").empty());
}

}  // namespace
