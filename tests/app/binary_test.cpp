// The game binary's command-line modes, run as a player or CI would run them.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Result {
    int status;
    std::string out;
};

Result run(const std::string& args) {
    std::string cmd = std::string(ZULAN_BINARY) + " " + args + " 2>&1";
    Result r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
    r.status = pclose(p);
    return r;
}

void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

struct Binary : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("zulan-bin-" + std::to_string(::getpid()));
    void SetUp() override {
        fs::remove_all(dir);
        write(dir / "content/project.json", R"({"format": 1, "tags": ["Untagged"]})");
        write(dir / "content/build_list.json", R"({"format": 1, "scenes": ["menu", "later"]})");
        write(
            dir / "content/scenes/menu.json",
            R"({"format": 1, "objects": [{"name": "a"}, {"name": "b", "children": [{"name": "c"}]}]})");
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string flags() {
        return "--content " + (dir / "content").string() + " --data-dir " + (dir / "data").string();
    }
};

TEST_F(Binary, HeadlessRunPrintsOneSummaryLine) {
    auto r = run("--headless --scene menu --frames 30 --seed 4 " + flags());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("scene: menu (0)  frames: 30  time: 0.500  objects: 3  seed: 4"),
              std::string::npos)
        << r.out;
}

TEST_F(Binary, CheckContentPassesGoodContentAndFailsBrokenContentNamingFileAndPath) {
    auto ok = run("--check-content " + flags());
    EXPECT_EQ(ok.status, 0) << ok.out;
    write(
        dir / "content/scenes/later.json",
        R"({"format": 1, "objects": [{"name": "x", "components": [{"type": "Rigidbody", "mas": 2}]}]})");
    auto bad = run("--check-content " + flags());
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.out.find("later.json: /objects/0/components/0/mas: unknown field \"mas\""),
              std::string::npos)
        << bad.out;
}

TEST_F(Binary, AnUnknownSceneFallsBackToMenu) {
    auto r = run("--headless --scene 40 --frames 2 " + flags());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("no scene with build index 40; loading \"menu\""), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("scene: menu (0)"), std::string::npos);
}

}  // namespace
