/*
 * Runs the game binary through the shell and judges it by its exit status and the PNG it leaves
 * behind. Each test works in its own temporary directory, named after the process id so that two
 * test processes do not share files, and clears it before and after. A failed ASSERT leaves the
 * test early, so the directory then stays on disk with its log and pictures.
 */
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
    // A file that cannot be opened gives an empty string, not an error.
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
        // The log is overwritten by every run, so a failure message shows the output of the latest
        // run alone.
        return std::system(cmd.c_str());
    };
    ASSERT_EQ(run("a.png"), 0) << read_all(dir / "log.txt");
    // Both runs use the same data directory, so anything the first one stores there must not
    // change the second picture.
    ASSERT_EQ(run("b.png"), 0) << read_all(dir / "log.txt");
    std::string a = read_all(dir / "a.png"), b = read_all(dir / "b.png");
    // Two missing files would both read as empty and compare equal, so emptiness is ruled out
    // first.
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    SDL_Surface* s = IMG_Load((dir / "a.png").string().c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 1280);
    EXPECT_EQ(s->h, 720);
    SDL_FreeSurface(s);
    std::filesystem::remove_all(dir);
}

// --size sets the picture's size; a size that is not WIDTHxHEIGHT is refused.
TEST(RenderScreenshotCli, SizeSetsThePictureAndBadSizesAreRefused) {
    auto dir = std::filesystem::temp_directory_path() /
               ("zulan_screenshot_size_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto run = [&](const std::string& size) {
        std::string cmd = std::string(ZULAN_BINARY) +
                          " --headless --scene demo --frames 2 --size " + size + " --data-dir " +
                          (dir / "data").string() + " --screenshot " + (dir / "s.png").string() +
                          " > " + (dir / "log.txt").string() + " 2>&1";
        return std::system(cmd.c_str());
    };
    for (auto [w, h] : {std::pair{2400, 1080}, {1024, 768}}) {
        ASSERT_EQ(run(std::to_string(w) + "x" + std::to_string(h)), 0) << read_all(dir / "log.txt");
        SDL_Surface* s = IMG_Load((dir / "s.png").string().c_str());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->w, w);
        EXPECT_EQ(s->h, h);
        SDL_FreeSurface(s);
    }
    // 20x20 has the right form and must still be refused. Only the exit status counts here, as
    // s.png remains from the sizes above.
    for (const char* bad : {"1280", "1280x", "x720", "-5x720", "1280x720x3", "20x20", "1e3x720"})
        EXPECT_NE(run(bad), 0) << bad;
    std::filesystem::remove_all(dir);
}

}  // namespace
