// zulan-verify: plays a recorded score run again with the game's own engine and game code and
// says how it ended. The server runs it as a worker process, one recording each, with limits on
// its time, memory and frames (server/verifier.hpp); it can be run by hand too.
//   zulan-verify --content DIR --level score_N [--max-frames N] < recording
//   zulan-verify --content DIR --digests
// Prints one JSON line on standard output:
//   {"ok": true, "level": "score_3", "level_digest": "...", "result": "finish", "xp": 3,
//    "time": 40.8333, "time_ms": 40833, "frames": 2450, "same": true}
//   {"ok": false, "why": "..."}        a recording it cannot play (malformed, another level,
//                                      other content, too many frames)
// --digests prints {"score_1": "<level digest>", ...} for every score level of the content.
// The exit status is 0 whenever a line was printed.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/world.hpp"
#include "engine/engine_types.hpp"
#include "engine/net/net_system.hpp"
#include "engine/net/playfab.hpp"
#include "engine/platform/input_recording.hpp"
#include "engine/scene/content.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/progress_store.hpp"
#include "game/game_types.hpp"
#include "game/score/gamemanager2.hpp"

namespace {

using json = nlohmann::json;

// A recording longer than this is not read at all (a score run is a few kilobytes).
constexpr size_t kMaxRecordingBytes = 4 * 1024 * 1024;
// The longest score run worth a board: ten minutes of riding and the end panels, at the
// recorded frame rate (at least 60, at most 240 frames a second).
constexpr int kMaxRunSec = 604;

int say(const json& j) {
    std::printf("%s\n", j.dump().c_str());
    std::fflush(stdout);
    return 0;
}

int refuse(const std::string& why) {
    return say({{"ok", false}, {"why", why}});
}

uint64_t fnv(uint64_t h, std::string_view s) {
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

void add_templates(const zl::ContentLibrary& content, const json& j, std::set<std::string>& seen) {
    if (j.is_object()) {
        for (auto& [k, v] : j.items()) {
            if (k == "template" && v.is_string()) {
                const std::string name = v.get<std::string>();
                if (!seen.insert(name).second) continue;
                if (const zl::TemplateData* t = content.find_template(name))
                    add_templates(content, t->object, seen);
            } else {
                add_templates(content, v, seen);
            }
        }
    } else if (j.is_array()) {
        for (auto& v : j) add_templates(content, v, seen);
    }
}

// What a level is made of: its scene file, every template it names (and the templates those
// name) and the project settings (physics layers and their collisions). A change to any of them
// is a new level for the boards; a change elsewhere in the content is not.
std::string level_digest(const zl::ContentLibrary& content, const std::string& level) {
    const zl::SceneInfo* s = content.scene_by_name(level);
    if (!s || !s->exists) return {};
    std::vector<std::string> errors;
    auto scene = zl::read_json_file(s->file, errors);
    if (!scene) return {};
    uint64_t h = fnv(1469598103934665603ull, scene->dump());
    std::set<std::string> names;
    add_templates(content, *scene, names);
    for (const std::string& n : names) {
        h = fnv(h, n);
        if (const zl::TemplateData* t = content.find_template(n)) h = fnv(h, t->object.dump());
    }
    if (auto project = zl::read_json_file(content.root() / "project.json", errors))
        h = fnv(h, project->dump());
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", (unsigned long long)h);
    return buf;
}

bool is_score_level(std::string_view name) {
    constexpr std::string_view prefix = "score_";
    if (name.substr(0, prefix.size()) != prefix || name.size() == prefix.size()) return false;
    return std::all_of(name.begin() + prefix.size(), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

const char* kUsage =
    "usage: zulan-verify --content DIR --level score_N [--max-frames N] < recording\n"
    "       zulan-verify --content DIR --digests\n";

}  // namespace

int main(int argc, char** argv) {
    std::string content_dir = ZULAN_CONTENT_DIR, level;
    bool digests = false;
    long long max_frames = -1;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--content" && i + 1 < argc) {
            content_dir = argv[++i];
        } else if (a == "--level" && i + 1 < argc) {
            level = argv[++i];
        } else if (a == "--max-frames" && i + 1 < argc) {
            max_frames = std::atoll(argv[++i]);
        } else if (a == "--digests") {
            digests = true;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (!digests && !is_score_level(level)) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    zl::register_engine_types(zl::Registry::global());
    zulan::register_game_types(zl::Registry::global());
    zl::ContentLibrary content;
    std::vector<std::string> errors;
    content.load(content_dir, errors);
    for (const std::string& e : errors) std::fprintf(stderr, "zulan-verify: %s\n", e.c_str());
    if (content.build_list().empty()) {
        std::fprintf(stderr, "zulan-verify: no content at %s\n", content_dir.c_str());
        return 1;
    }
    if (digests) {
        json out = json::object();
        for (const zl::SceneInfo& s : content.build_list())
            if (s.exists && is_score_level(s.name)) out[s.name] = level_digest(content, s.name);
        return say(out);
    }

    std::string text;
    {
        std::istreambuf_iterator<char> it(std::cin), end;
        for (; it != end; ++it) {
            if (text.size() >= kMaxRecordingBytes)
                return refuse("malformed recording: longer than " +
                              std::to_string(kMaxRecordingBytes) + " bytes");
            text.push_back(*it);
        }
    }
    std::string error;
    auto replay = zl::InputReplay::parse(text, "recording", error);
    if (!replay) return refuse("malformed recording: " + error);
    const zl::ReplayHeader& h = replay->header();
    if (h.scene != level)
        return refuse("another level: the recording is of \"" + h.scene + "\", not \"" + level +
                      "\"");
    const std::string digest = zl::content_digest(content_dir);
    if (h.content != digest)
        return refuse("other content: recorded on " + h.content + ", this content is " + digest);
    const zl::SceneInfo* scene = content.scene_by_name(level);
    if (!scene || !scene->exists) return refuse("another level: no level " + level + " here");
    const uint64_t rate = uint64_t(std::clamp(h.frame_rate, 60, 240));
    uint64_t most = uint64_t(kMaxRunSec) * rate;
    if (max_frames >= 0) most = std::min<uint64_t>(most, uint64_t(max_frames));
    if (!replay->frames_within(most, error)) return refuse("too many frames: " + error);

    zl::ProgressStore store({});
    for (auto& [key, value] : h.progress) {
        if (auto* n = std::get_if<int32_t>(&value))
            store.set_int(key, *n);
        else
            store.set_float(key, std::get<float>(value));
    }
    zl::World world;
    world.set_content(&content);
    world.set_store(&store);
    replay->prepare(world);
    zl::install_engine_systems(world);
    if (!world.scenes().load_now(level))
        return refuse("another level: " + level + " does not load");
    while (!replay->done() && !world.quit_requested()) {
        float dt = 0;
        if (!replay->feed_frame(world, dt, error)) break;
        world.frame(dt);
        world.input().begin_frame();
        zl::net::playfab(world).wait_for_answers(std::chrono::seconds(15));
    }
    if (!error.empty()) return refuse("malformed recording: " + error);

    zulan::gamemanager2* gm = world.find_first<zulan::gamemanager2>();
    if (!gm) return refuse("another level: " + level + " has no score manager");
    const std::string line = zulan::gamemanager2::result_line(world);
    // "result: finish  time: 40.18  xp: 3" (or "result: riding").
    std::string result = "riding";
    int xp = 0;
    if (line.rfind("result: ", 0) == 0) {
        result = line.substr(8, line.find(' ', 8) - 8);
        if (auto at = line.find("xp: "); at != std::string::npos) xp = std::atoi(&line[at + 4]);
    }
    const double time = double(gm->run_time);
    return say({{"ok", true},
                {"level", level},
                {"level_digest", level_digest(content, level)},
                {"result", result},
                {"xp", xp},
                {"time", time},
                {"time_ms", std::llround(time * 1000.0)},
                {"frames", replay->played()},
                {"same", replay->done() && world.state_hash() == replay->end_hash()}});
}
