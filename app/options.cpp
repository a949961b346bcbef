/*
 * Walks the command line once, left to right: each argument is looked up in the option table, the
 * next argument is taken as its value if the entry declares one, and the entry's own function
 * checks the value and stores it in the Options. The first error prints one line on stderr and
 * gives nullopt, so the caller doesn't see a half-filled Options. Rules about two options together
 * wait until all arguments are read: one is checked here, the others in main. The help text is
 * laid out from the same table, and the path checks only look at the disk and create nothing.
 */
#include "app/options.hpp"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <fmt/format.h>
#include <unistd.h>

#include "game/autopilot/Autopilot.hpp"

namespace zulan::app {

namespace {

namespace fs = std::filesystem;

// "WxH" or "L,T,R,B": whole numbers within [lo, hi], split by sep; false if not that.
bool parse_ints(std::string_view v, char sep, size_t count, int lo, int hi, int* out) {
    for (size_t i = 0; i < count; ++i) {
        // Each number but the last ends at the next separator, and the last takes all that is
        // left. For "1280x720" the parts are "1280" and "720"; for "1x2x3" the last part is "2x3",
        // which fails below because the parse stops at the x.
        size_t end = i + 1 < count ? v.find(sep) : v.size();
        if (end == std::string_view::npos) return false;
        std::string_view part = v.substr(0, end);
        auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), out[i]);
        // The order matters: from_chars leaves out[i] unwritten when it fails, and callers pass
        // uninitialised arrays, so the range is tested only after the parse is known to be good. A
        // minus sign does parse here; it is lo that turns negative numbers away.
        if (part.empty() || ec != std::errc() || p != part.data() + part.size() || out[i] < lo ||
            out[i] > hi)
            return false;
        // After the last part, end is v.size(), so substr(end + 1) would throw; the empty view
        // avoids that.
        v = i + 1 < count ? v.substr(end + 1) : std::string_view{};
    }
    return true;
}

// Digits only: no sign, no spaces, nothing after, and at most `most`.
std::string whole_number(std::string_view flag, const std::string& v, uint64_t most,
                         uint64_t& out) {
    // For an unsigned type from_chars refuses a minus sign and reports overflow through ec. Note
    // that out may be written even when an error is returned: "12ab" leaves 12 in it.
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size() || out > most)
        return fmt::format("{} takes a whole number from 0 to {}, not \"{}\"", flag, most, v);
    return {};
}

bool writable(const fs::path& dir) {
    // Making an entry in a folder takes both write and search permission on it, hence the two
    // bits.
    return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

// The nearest folder above a path that is there (the path itself is not); empty if none is.
fs::path nearest_existing_above(const fs::path& p) {
    std::error_code ec;
    // A relative name is resolved against the current folder first, so the climb has real parents
    // to go through.
    fs::path up = fs::absolute(p, ec);
    if (ec) return {};
    do {
        // Steps up before testing, as the path itself is known to be absent. With only /a there,
        // /a/b/c tries /a/b, then returns /a.
        up = up.parent_path();
        // symlink_status does not follow a link, so a link whose target is gone counts as being
        // there. The climb stops at it and the caller's is_directory then refuses it, where
        // climbing past it would accept a path that cannot be made.
        if (fs::exists(fs::symlink_status(up, ec))) return up;
    } while (up.has_relative_path());
    return {};
}

// --data-dir: a folder the game can write in, or one it can make (what is there of the path is
// folders, and the last of them writable).
std::string data_dir_error(const std::string& dir) {
    if (dir.empty()) return "--data-dir takes a folder name";
    std::error_code ec;
    // Follows links, so a link to a folder passes as a folder.
    const fs::file_status st = fs::status(dir, ec);
    if (fs::exists(st)) {
        if (!fs::is_directory(st)) return fmt::format("--data-dir {}: not a folder", dir);
        if (!writable(dir)) return fmt::format("--data-dir {}: cannot write there", dir);
        return {};
    }
    // Nothing of that name yet: whether it can be made depends on the closest thing that does
    // exist. For saves/one/two with only saves there, saves must be a writable folder.
    const fs::path up = nearest_existing_above(dir);
    if (up.empty() || !fs::is_directory(up, ec))
        return fmt::format("--data-dir {}: cannot make a folder there ({} is not a folder)", dir,
                           up.string());
    if (!writable(up))
        return fmt::format("--data-dir {}: cannot make a folder there ({} is not writable)", dir,
                           up.string());
    return {};
}

// --screenshot, --audio-out: a file name in a folder that is there.
std::string out_file_error(const char* option, const std::string& file) {
    if (file.empty()) return fmt::format("{} takes a file name", option);
    std::error_code ec;
    if (fs::is_directory(file, ec)) return fmt::format("{} {}: a folder, not a file", option, file);
    // Made absolute first because a bare "shot.png" has an empty parent path, which would fail the
    // folder test; this way its parent is the current folder.
    fs::path dir = fs::absolute(file, ec).parent_path();
    if (ec || !fs::is_directory(dir, ec))
        return fmt::format("{} {}: no folder {} to write it in", option, file, dir.string());
    return {};
}

// One option: its name (and a short one), the value it takes (none: a switch), whether it shapes
// a run (a replay takes those from its file), what it does (--help), and how it is read. apply
// returns what is wrong with the value, or "".
struct Flag {
    const char* name;
    const char* alias;
    // Also the placeholder shown in --help. When null, parse_options leaves the next argument
    // alone and apply gets an empty string.
    const char* value;
    // Names with this set are collected in Options::run_flags, and main refuses --replay if there
    // are any. A new option that changes how a run plays out belongs among them.
    bool run_flag;
    const char* help;
    // A plain function pointer, so the lambdas in the table cannot capture; all they know comes
    // through the two arguments.
    std::string (*apply)(Options& o, const std::string& value);
};

// The order here is the order in --help. When an option is given twice the later value replaces
// the earlier one, except --click and --back, which add to a list.
const Flag kFlags[] = {
    {"--scene", nullptr, "<index|name>", false,
     "the scene to start with (default \"menu\"; \"demo\" shows the widgets and UI motions)",
     [](Options& o, const std::string& v) {
         o.scene = v;
         o.scene_given = true;
         return std::string();
     }},
    {"--headless", nullptr, nullptr, false,
     "run without window or sound and print one summary line:\n"
     "scene: <name> (<index>)  frames: N  time: <s>  objects: N  seed: S",
     [](Options& o, const std::string&) {
         o.headless = true;
         return std::string();
     }},
    {"--frames", nullptr, "N", true,
     "headless: frames to run (default 600); with --autopilot the ride stops there (timeout)",
     [](Options& o, const std::string& v) {
         uint64_t n = 0;
         // The limit is what makes the cast to int below lossless.
         std::string e = whole_number("--frames", v, uint64_t(INT32_MAX), n);
         if (e.empty()) o.frames = int(n), o.frames_given = true;
         return e;
     }},
    {"--seed", nullptr, "S", true, "the random seed (default 1)",
     [](Options& o, const std::string& v) {
         // With the type's own maximum as the limit, only overflow inside the parse can make a
         // number too large.
         return whole_number("--seed", v, UINT64_MAX, o.seed);
     }},
    {"--screenshot", nullptr, "FILE", false,
     "headless: draw the last frame to a PNG (--size, 1280x720 unless given); with --autopilot "
     "the end panel 4 s after the result, or the ride at --frames",
     [](Options& o, const std::string& v) {
         // Stored before it is checked, as in several entries below: on an error parse_options
         // drops the whole Options, so the bad value goes no further.
         o.screenshot = v;
         return out_file_error("--screenshot", v);
     }},
    {"--audio-out", nullptr, "FILE", false,
     "headless (and --replay): write what a player would hear to a WAV file (44100 Hz mono), "
     "each sound at the frame it plays; see README, \"Listening to a run\"",
     [](Options& o, const std::string& v) {
         o.audio_out = v;
         return out_file_error("--audio-out", v);
     }},
    {"--autopilot", nullptr, nullptr, true,
     "the autopilot plays the ride level to its end (or ten minutes of game time) through "
     "touches and buttons, from the saved progress (never written back), and prints\n"
     "result: victory|crash|caught|out_of_fuel|failed|timeout\n"
     "  time: <s>  coins: <earned>  [cause: car|truck|obstacle|bump|police|gangster|attacker|"
     "pin|rival|fuel]  chases: <n>\n"
     "  (cause on a lost ride; chases: the chases started against the rider);\n"
     "on a score level:\nresult: finish|crash|out_of_fuel|timeout  time: ..  xp: ..;\n"
     "in the "
     "window the same ride frame by frame (1/60 s a frame), closing 4 s after the result",
     [](Options& o, const std::string&) {
         o.autopilot = true;
         return std::string();
     }},
    {"--policy", nullptr, "autopilot|human:<ms>|wheelie|stay:<lane>", true,
     "with --autopilot: who plays. autopilot: the careful player; human:<ms>: the careful player "
     "seeing the screen <ms> late (0 to 2000), with a human's uneven timing (a stand-in for a "
     "first-time player; on a score level too); wheelie: steers and brakes like the careful "
     "player and holds the wheelie, letting go only to brake, change lanes or cross a speed "
     "bump; stay:<lane>: moves to the lane (0 the nearest) at the start and then touches nothing "
     "(no lane change, brake, wheelie or continue)",
     [](Options& o, const std::string& v) {
         zulan::Autopilot::Settings s;
         // Parsed only to check the text; the settings are thrown away. The 1 stands in for the
         // seed, since --seed may still follow on the command line, and run_autopilot parses the
         // policy again with the final one.
         if (!zulan::Autopilot::parse_policy(v, 1, s))
             return std::string(
                 "--policy takes autopilot, human:<ms> (0 to 2000), wheelie or stay:<lane> (lane "
                 "0 to 3)");
         o.policy = v;
         return std::string();
     }},
    {"--story", nullptr, nullptr, true,
     "with --headless --autopilot: the whole story on a fresh profile, from the opening story to "
     "the end scene and back to the menu, as a player would; one line per scene played "
     "(scene: <index> result: <r> time: <s>), then story: complete|stopped at <index>; "
     "exit 0 only if complete",
     [](Options& o, const std::string&) {
         // What it must be combined with is checked in main, so the options may come in any order.
         o.story = true;
         return std::string();
     }},
    {"--click", nullptr, "PATH", true,
     "headless: tap the button at the object path (\"Canvas/a/b\"), as a finger would, before "
     "the frames run; repeatable, in order, each after half a second (to shoot a menu's panels)",
     [](Options& o, const std::string& v) {
         // An empty path must be refused here, since in clicks it would be read as a press of the
         // back key.
         if (v.empty()) return std::string("--click takes an object path (--back: the back key)");
         o.clicks.push_back(v);
         return std::string();
     }},
    {"--back", nullptr, nullptr, true, "headless: press the device back key, in order with --click",
     [](Options& o, const std::string&) {
         o.clicks.push_back("");  // an empty path stands for the back key
         return std::string();
     }},
    {"--size", nullptr, "WxH", true, "the screen size (64 to 8192; default 1280x720)",
     [](Options& o, const std::string& v) {
         int wh[2];
         // wh is set in full only when this succeeds, so it is not read before.
         if (!parse_ints(v, 'x', 2, 64, 8192, wh))
             return fmt::format("--size takes WIDTHxHEIGHT (64 to 8192), not \"{}\"", v);
         o.width = wh[0], o.height = wh[1];
         return std::string();
     }},
    {"--safe-area", nullptr, "L,T,R,B", true, "screen pixels the layout keeps clear (0 to 4096)",
     [](Options& o, const std::string& v) {
         int in[4];
         if (!parse_ints(v, ',', 4, 0, 4096, in))
             return fmt::format("--safe-area takes LEFT,TOP,RIGHT,BOTTOM pixels, not \"{}\"", v);
         o.safe_area = {float(in[0]), float(in[1]), float(in[2]), float(in[3])};
         return std::string();
     }},
    {"--record", nullptr, "FILE", false,
     "write every input the run takes in, with its frame, and what is needed to play it again "
     "(a window, a headless run with --click/--back, --autopilot, --story); see docs/CONTENT.md",
     [](Options& o, const std::string& v) {
         o.record = v;
         return v.empty() ? std::string("--record takes a file name") : std::string();
     }},
    {"--replay", nullptr, "FILE", false,
     "play a recording again (headless or in a window) and print\n"
     "replay: frames: N  hash: H  recorded: H  same|differs;\n"
     "exit 0 when the state hash is the "
     "recorded one, 1 if not, 2 for a file that is broken, cut short, longer than its level "
     "runs, or made with other content",
     [](Options& o, const std::string& v) {
         o.replay = v;
         return v.empty() ? std::string("--replay takes a file name") : std::string();
     }},
    {"--check-content", nullptr, nullptr, false,
     "load every scene and template of the build list; non-zero exit on any error",
     [](Options& o, const std::string&) {
         o.check_content = true;
         return std::string();
     }},
    {"--expand", nullptr, "<index|name>", false,
     "print the scene as the loader builds it (a short level file written out in full)",
     [](Options& o, const std::string& v) {
         o.expand = v;
         o.expand_given = true;
         return v.empty() ? std::string("--expand takes a scene (build index or name)")
                          : std::string();
     }},
    {"--data-dir", nullptr, "DIR", false,
     "where saved progress and the log go (else ZULAN_DATA_DIR, else the platform's per-user "
     "data folder); made if it is not there",
     [](Options& o, const std::string& v) {
         o.data_dir = v;
         o.data_dir_given = true;
         return data_dir_error(v);
     }},
    {"--content", nullptr, "DIR", false, "the content folder (default: the source tree's content/)",
     [](Options& o, const std::string& v) {
         o.content_dir = v;
         return v.empty() ? std::string("--content takes a folder name") : std::string();
     }},
    {"--gpu", nullptr, nullptr, false,
     "draw through SDL's accelerated renderer (window only); by default it is chosen where the "
     "OpenGL driver is a hardware one",
     [](Options& o, const std::string&) {
         // Kept as a flag of its own beside software, so that asking for both can be told from
         // asking for neither.
         o.gpu = true;
         return std::string();
     }},
    {"--software", nullptr, nullptr, false,
     "draw with SDL's software renderer (window only); the default where there is no GPU or "
     "the driver is a software rasteriser",
     [](Options& o, const std::string&) {
         o.software = true;
         return std::string();
     }},
    {"--backend", nullptr, "URL", false,
     "the online backend (e.g. a local build/zulan-server); else ZULAN_BACKEND_URL, else "
     "content/project.json \"backend\"",
     [](Options& o, const std::string& v) {
         // An empty URL is accepted and acts as if the option were absent: main sets an override
         // only for a non-empty one.
         o.backend = v;
         return std::string();
     }},
    {"--print-backend", nullptr, nullptr, false,
     "print that address (an empty line: no backend) and exit",
     [](Options& o, const std::string&) {
         o.print_backend = true;
         return std::string();
     }},
    {"--help", "-h", nullptr, false, "print this and exit",
     [](Options& o, const std::string&) {
         // Parsing goes on after this, so a bad option later on the line still ends in an error
         // instead of the help.
         o.help = true;
         return std::string();
     }},
};

const char* kSynopsis =
    "usage: zulan [--scene <index|name>] [--gpu | --software] [--data-dir DIR] [--content DIR]\n"
    "             [--backend URL]\n"
    "       zulan [--size WxH] [--safe-area L,T,R,B] ...  the screen size and its insets\n"
    "       zulan --headless --scene <index|name> [--frames N] [--seed S] [--screenshot FILE]\n"
    "                        [--click PATH | --back]...\n"
    "       zulan --headless --scene <index|name> --autopilot\n"
    "             [--policy autopilot|human:<ms>|wheelie|stay:<lane>]\n"
    "             [--seed S] [--frames N] [--screenshot FILE]\n"
    "       zulan --scene <index|name> --autopilot [--seed S] [--frames N]   in the window\n"
    "       zulan --headless --autopilot --story [--seed S]\n"
    "       zulan ... --record FILE        write the run's input to FILE\n"
    "       zulan --headless ... --audio-out FILE   write what a player hears to a WAV file\n"
    "       zulan [--headless] --replay FILE [--screenshot FILE]\n"
    "       zulan --check-content\n"
    "       zulan --expand <index|name>\n"
    "       zulan --print-backend\n";

const Flag* find_flag(std::string_view a) {
    for (const Flag& f : kFlags)
        if (a == f.name || (f.alias && a == f.alias)) return &f;
    return nullptr;
}

}  // namespace

std::optional<Options> parse_options(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const Flag* f = find_flag(argv[i]);
        if (!f) {
            std::fprintf(stderr, "zulan: unknown option %s (try --help)\n", argv[i]);
            return std::nullopt;
        }
        // Uses the table's name, not argv's text, so an alias would be listed under its full name.
        if (f->run_flag) o.run_flags.emplace_back(f->name);
        std::string value;
        if (f->value) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "zulan: %s needs a value\n", argv[i]);
                return std::nullopt;
            }
            // Taken whatever it looks like: "--scene --headless" asks for a scene called
            // "--headless". The increment keeps the loop from reading the value as an option.
            value = argv[++i];
        }
        if (std::string e = f->apply(o, value); !e.empty()) {
            std::fprintf(stderr, "zulan: %s\n", e.c_str());
            return std::nullopt;
        }
    }
    // Tested after the loop because either one may come first.
    if (o.gpu && o.software) {
        std::fputs("zulan: --gpu and --software: choose one\n", stderr);
        return std::nullopt;
    }
    return o;
}

std::string usage(bool with_options) {
    std::string out = kSynopsis;
    if (!with_options) return out;
    out += "\noptions:\n";
    for (const Flag& f : kFlags) {
        std::string head = f.name;
        if (f.alias) head += std::string(", ") + f.alias;
        if (f.value) head += std::string(" ") + f.value;
        // The help beside the option (under it when the option is long), its words wrapped to
        // the width of a terminal; a line break in the text starts a new line.
        constexpr size_t kColumn = 26, kWidth = 100;
        out += "  " + head;
        // The help starts beside the option if at least two spaces fit between them, so the head
        // may have up to 22 characters. "--seed S" has 8 and gets 16 spaces: 2 + 8 + 16 = 26. One
        // of 23 or more has its help on the next line.
        if (head.size() + 2 < kColumn - 1)
            out.append(kColumn - 2 - head.size(), ' ');
        else
            out += "\n" + std::string(kColumn, ' ');
        size_t col = kColumn;
        std::string_view help = f.help;
        while (!help.empty()) {
            const size_t cut = help.find_first_of(" \n");
            const std::string_view word = help.substr(0, cut);
            // The first word on a line is never wrapped, however long, or it would only leave a
            // blank line behind. At column 95 a word of 4 still fits (95 + 1 + 4 = 100), and one
            // of 5 moves down.
            if (col > kColumn && col + 1 + word.size() > kWidth) {
                out += "\n" + std::string(kColumn, ' ');
                col = kColumn;
            }
            // Two spaces in the middle of a line give an empty word between them, which still adds
            // its own space here, so the gap is kept.
            if (col > kColumn) out += ' ', ++col;
            out += word;
            col += word.size();
            // Must come before the lines below: npos is no valid index, and npos + 1 wraps to 0,
            // which would remove nothing and loop for ever.
            if (cut == std::string_view::npos) break;
            if (help[cut] == '\n') {
                out += "\n" + std::string(kColumn, ' ');
                col = kColumn;
            }
            help.remove_prefix(cut + 1);
        }
        out += '\n';
    }
    return out;
}

}  // namespace zulan::app
