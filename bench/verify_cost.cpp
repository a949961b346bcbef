// What verifying a submitted score run costs the server: the game records an autopilot run of
// each score level asked for (build/zulan --headless --scene score_N --autopilot --record), and
// the server's verifier (build/zulan-verify in a worker process, as zulan-server --verify runs
// it) plays each again `rounds` times, one at a time. Prints per run: wall and CPU time, peak
// memory; then runs verified per second per core (1 / CPU time). Then hostile recordings, each
// refused: a huge frame count, a malformed file, 1 MB of noise, another level, other content,
// and the longest run the verifier plays at all (ten minutes of frames at 240 a second, no input),
// which bounds what any accepted recording can cost.
//   bench_verify_cost [levels=1,3,5,8,12] [rounds=5]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/verifier.hpp"

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Cost {
    double wall_ms = 0, cpu_ms = 0;
    long rss_kb = 0;
    std::string verdict;
};

Cost measure(zs::Verifier& v, const std::string& level, const std::string& text, int rounds) {
    Cost c;
    std::vector<double> walls, cpus;
    for (int i = 0; i < rounds; ++i) {
        zs::VerifyOutcome o = v.verify(level, text);
        walls.push_back(o.wall_sec * 1000);
        cpus.push_back(o.cpu_sec * 1000);
        c.rss_kb = std::max(c.rss_kb, o.max_rss_kb);
        c.verdict = o.answer.value("ok", false)
                        ? o.answer.value("result", std::string("?"))
                        : "refused: " + o.answer.value("why", std::string()).substr(0, 60);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    c.wall_ms = walls[walls.size() / 2];
    c.cpu_ms = cpus[cpus.size() / 2];
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> levels = {1, 3, 5, 8, 12};
    if (argc > 1) {
        levels.clear();
        std::stringstream s(argv[1]);
        for (std::string n; std::getline(s, n, ',');) levels.push_back(std::atoi(n.c_str()));
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const fs::path dir =
        fs::temp_directory_path() / ("zulan-verify-cost-" + std::to_string(getpid()));
    fs::create_directories(dir);
    zs::VerifyLimits limits;
    limits.workers = 1;
    zs::Verifier verifier(ZULAN_VERIFY_BINARY, ZULAN_CONTENT_DIR, limits);

    std::printf("%-9s %8s %9s %8s %9s  %s\n", "level", "frames", "wall ms", "cpu ms", "peak MiB",
                "verdict");
    double cpu_total = 0;
    int runs = 0;
    std::string sample, sample_level;
    for (int n : levels) {
        const std::string level = "score_" + std::to_string(n);
        const fs::path file = dir / (level + ".txt"), data = dir / ("data_" + level);
        fs::create_directories(data);
        const std::string cmd = std::string(ZULAN_BINARY) + " --headless --scene " + level +
                                " --autopilot --record " + file.string() + " --data-dir " +
                                data.string() + " >/dev/null 2>&1 </dev/null";
        if (std::system(cmd.c_str()) != 0) {
            std::printf("%-9s (no recording)\n", level.c_str());
            continue;
        }
        const std::string text = read_text(file);
        const json end = json::parse(text.substr(text.rfind("{\"end\"")), nullptr, false);
        const long long frames = end.is_discarded() ? -1 : end["end"].value("frames", -1LL);
        Cost c = measure(verifier, level, text, rounds);
        std::printf("%-9s %8lld %9.1f %8.1f %9.1f  %s\n", level.c_str(), frames, c.wall_ms,
                    c.cpu_ms, c.rss_kb / 1024.0, c.verdict.c_str());
        cpu_total += c.cpu_ms;
        ++runs;
        if (sample.empty()) {
            sample = text;
            sample_level = level;
        }
    }
    if (runs == 0) return 1;
    std::printf("runs verified per second per core: %.1f (mean CPU %.1f ms a run)\n",
                1000.0 * runs / cpu_total, cpu_total / runs);

    // Hostile recordings.
    const std::string body = sample.substr(0, sample.rfind("{\"end\""));
    std::string other_content = sample;
    other_content.replace(other_content.find("\"content\":\"") + 11, 16, "0123456789abcdef");
    std::string noise(1 << 20, ' ');
    std::mt19937 rng(7);
    for (char& ch : noise) ch = char(rng() % 95 + 32);
    // The longest run the verifier plays: the header at 240 frames a second and its frames up
    // to the bound, no input at all.
    json header = json::parse(sample.substr(0, sample.find('\n')));
    header["frame_rate"] = 240;
    const std::string longest = header.dump() + "\n[0,\"dt\",0.004166666883975267]\n" +
                                "{\"end\":{\"frames\":144960,\"hash\":\"0000000000000000\"}}\n";
    struct Hostile {
        const char* what;
        std::string level, text;
    } hostile[] = {
        {"huge frame count", sample_level,
         body + "{\"end\":{\"frames\":100000000000,\"hash\":\"0000000000000000\"}}\n"},
        {"malformed (cut short)", sample_level, sample.substr(0, sample.size() / 2)},
        {"1 MiB of noise", sample_level, noise},
        {"another level", sample_level == "score_2" ? "score_3" : "score_2", sample},
        {"other content", sample_level, other_content},
        {"longest playable (604 s at 240/s)", sample_level, longest},
    };
    std::printf("\nhostile recordings (%s):\n", sample_level.c_str());
    std::printf("%-34s %9s %8s %9s  %s\n", "recording", "wall ms", "cpu ms", "peak MiB", "verdict");
    for (const Hostile& h : hostile) {
        Cost c = measure(verifier, h.level, h.text, std::min(rounds, 3));
        std::printf("%-34s %9.1f %8.1f %9.1f  %s\n", h.what, c.wall_ms, c.cpu_ms, c.rss_kb / 1024.0,
                    c.verdict.c_str());
    }
    std::printf("limits: wall %.0f s, cpu %d s, address space %llu MiB per worker\n",
                verifier.limits().wall_sec, verifier.limits().cpu_sec,
                (unsigned long long)(verifier.limits().memory_bytes >> 20));
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
