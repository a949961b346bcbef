// Quitting saves the progress first and then waits for nothing: not a sound still playing, not a
// backend call on its way, not a network thread stuck in libcurl's cleanup.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/audio/audio_system.hpp"
#include "engine/net/http_worker.hpp"
#include "engine/net/net_system.hpp"
#include "engine/platform/app.hpp"
#include "engine/store/progress_store.hpp"
#include "engine/testing/harness.hpp"

namespace fs = std::filesystem;
using namespace zl;

namespace {

// A loopback port that takes connections (the kernel completes them) and never answers.
struct SilentServer {
    int fd = -1;
    int port = 0;
    SilentServer() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 8) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
    }
    ~SilentServer() { ::close(fd); }
    std::string url() const { return fmt::format("http://127.0.0.1:{}", port); }
};

// A sound device that notes what it is asked to do, and what the progress file held when it
// was let go.
class WatchingBackend : public AudioBackend {
  public:
    struct Log {
        std::vector<std::string> calls;
        bool voice_playing_when_released = false;
        int coins_on_disk_when_released = -1;
    };
    WatchingBackend(std::shared_ptr<Log> log, fs::path progress) : log_(log), file_(progress) {}
    const char* name() const override { return "watching"; }
    VoiceId play(const PlayRequest&, double) override {
        log_->calls.push_back("play");
        playing_ = true;
        return 1;
    }
    void stop(VoiceId) override { log_->calls.push_back("stop"), playing_ = false; }
    bool playing(VoiceId, double) const override { return playing_; }
    void set_volume(VoiceId, float) override {}
    void stop_all() override { log_->calls.push_back("stop_all"), playing_ = false; }
    void release_for_exit() override {
        log_->calls.push_back("release_for_exit");
        log_->voice_playing_when_released = playing_;
        ProgressStore on_disk(file_);
        log_->coins_on_disk_when_released = on_disk.has("coin") ? on_disk.get_int("coin") : -1;
        playing_ = false;
    }

  private:
    std::shared_ptr<Log> log_;
    fs::path file_;
    bool playing_ = false;
};

struct Quit : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / fmt::format("zulan-quit-{}", ::getpid());
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(Quit, SavesFirstThenLetsASoundAndABackendCallGoUnwaited) {
    const fs::path progress = dir / "progress.json";
    testkit::Harness h(ZULAN_CONTENT_DIR, 1, progress);
    auto log = std::make_shared<WatchingBackend::Log>();
    auto* audio = h.world().system<AudioSystem>();
    ASSERT_NE(audio, nullptr);
    audio->set_backend(std::make_unique<WatchingBackend>(log, progress));
    SilentServer server;
    ASSERT_NE(server.port, 0);
    net::PlayFabClient& client = net::playfab(h.world());
    client.configure({"zulan", server.url(), 60000});

    h.step();
    PlayRequest loop;
    loop.clip = "engine";
    loop.loop = true;
    const VoiceId engine = audio->play(h.world(), "rider", loop);
    bool answered = false;
    client.call(
        "GetTime", {}, [&](const net::json&) { answered = true; },
        [&](const net::PlayFabError&) { answered = true; });
    h.store().set_int("coin", 77);  // changed and not yet written
    ASSERT_TRUE(audio->playing(h.world(), engine));
    ASSERT_EQ(client.pending(), 1u);

    EXPECT_TRUE(shut_down_for_exit(h.world()));
    // The save came first: the device was let go with the new coins already on disk, and with
    // its loop still playing (nothing stopped it and waited for it to end first).
    EXPECT_EQ(log->calls, (std::vector<std::string>{"play", "release_for_exit"}));
    EXPECT_EQ(log->coins_on_disk_when_released, 77);
    EXPECT_TRUE(log->voice_playing_when_released);
    EXPECT_FALSE(audio->playing(h.world(), engine));
    EXPECT_FALSE(h.store().dirty());
    // The call on its way was dropped: it is no longer pending and never answers.
    EXPECT_EQ(client.pending(), 0u);
    h.step(3);
    EXPECT_FALSE(answered);
}

// libcurl may block in a transfer's cleanup (a name lookup it must wait out). The worker's
// destructor gives its thread a bounded time and leaves it running past that: it returns while
// the thread is still stuck, and the thread finishes later on the state it shares.
TEST_F(Quit, TheNetworkWorkerIsNotJoinedWhileItsThreadIsStuck) {
    SilentServer server;
    ASSERT_NE(server.port, 0);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto stuck_done = std::make_shared<std::promise<void>>();
    std::future<void> thread_finished = stuck_done->get_future();
    const uint64_t left_before = net::HttpWorker::threads_left_running();
    {
        auto worker = std::make_unique<net::HttpWorker>();
        worker->set_stop_hook_for_tests([released, stuck_done] {
            // A guard against a worker that does wait: the test then fails, slowly.
            released.wait_for(std::chrono::seconds(30));
            stuck_done->set_value();
        });
        net::HttpRequest r;
        r.url = server.url() + "/Client/GetTime";
        worker->submit(r);
        worker.reset();
        EXPECT_EQ(thread_finished.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
            << "the destructor waited for the stuck thread";
    }
    EXPECT_EQ(net::HttpWorker::threads_left_running(), left_before + 1);
    release.set_value();
    EXPECT_EQ(thread_finished.wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

}  // namespace
