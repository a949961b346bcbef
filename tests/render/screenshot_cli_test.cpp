#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The demo scene shot headless after 120 frames: a 1280x720 PNG, the same bytes on every run.
TEST(RenderScreenshotCli, TwoRunsWriteIdenticalPngs) {
    auto dir = std::filesystem::temp_directory_path() /
               ("zulan_screenshot_cli_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto run = [&](const std::string& out) {
        std::string cmd = std::string(ZULAN_BINARY) + " --headless --scene demo --frames 120" +
                          " --data-dir " + (dir / "data").string() + " --screenshot " +
                          (dir / out).string() + " > " + (dir / "log.txt").string() + " 2>&1";
        return std::system(cmd.c_str());
    };
    ASSERT_EQ(run("a.png"), 0) << read_all(dir / "log.txt");
    ASSERT_EQ(run("b.png"), 0) << read_all(dir / "log.txt");
    std::string a = read_all(dir / "a.png"), b = read_all(dir / "b.png");
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    SDL_Surface* s = IMG_Load((dir / "a.png").string().c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 1280);
    EXPECT_EQ(s->h, 720);
    SDL_FreeSurface(s);
    std::filesystem::remove_all(dir);
}

}  // namespace
