/*
 * Turns a run's input into lines of text and plays them back. While recording, the recorder is the
 * world's input observer: an event or a changed frame time becomes a line stamped with the frame
 * counted from start(), and finish() adds the frame count and state hash. Going back, read() loads
 * the file and parse() checks it line by line, keeping events and frame times in two lists ordered
 * by frame. prepare() must then set up the world before feed_frame() is called once for each
 * frame, moving a cursor along each list.
 */
#include "engine/platform/input_recording.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>
#include <tuple>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/world.hpp"
#include "engine/ui/widgets.hpp"

#ifndef ZULAN_BUILD_ID
// Used when the build defines no id of its own.
#define ZULAN_BUILD_ID "zulan"
#endif

namespace zl {

namespace {

using json = nlohmann::json;
using Kind = InputEvent::Kind;

// A recording bigger than this is not one the game wrote (an hour of play is a few MiB).
constexpr std::uintmax_t kMaxFileBytes = 256u << 20;
constexpr size_t kMaxName = 4096;  // a key name, a controller button, typed text
constexpr size_t kMaxDepth = 256;  // of a button's object path
// Touch positions and scroll amounts may be negative, so this limit holds on both sides of zero.
constexpr double kMaxCoordinate = 1e6;

struct KindName {
    Kind kind;
    const char* name;
};
// Writing and reading share this table, so the names cannot drift apart. A name is part of the
// file format: renaming one makes older recordings fail as an unknown kind. A new kind needs a row
// here, a larger array size, and a case in both read_event() and input_event().
constexpr std::array<KindName, 16> kKinds{{
    {Kind::TouchBegin, "down"},
    {Kind::TouchMove, "move"},
    {Kind::TouchEnd, "up"},
    {Kind::TouchCancel, "cancel"},
    {Kind::KeyDown, "key"},
    {Kind::KeyUp, "keyup"},
    {Kind::PadDown, "pad"},
    {Kind::PadUp, "padup"},
    {Kind::Pads, "pads"},
    {Kind::Back, "back"},
    {Kind::Scroll, "scroll"},
    {Kind::Text, "text"},
    {Kind::Erase, "erase"},
    {Kind::Background, "background"},
    {Kind::Screen, "screen"},
    {Kind::Button, "button"},
}};

const char* kind_name(Kind k) {
    for (auto& kn : kKinds)
        if (kn.kind == k) return kn.name;
    // kind_of() knows no "?", so a line written with it is refused on reading.
    return "?";
}

std::optional<Kind> kind_of(const std::string& s) {
    for (auto& kn : kKinds)
        if (s == kn.name) return kn.kind;
    return std::nullopt;
}

// FNV-1a style: xor a byte in, then multiply, wrapping at 64 bits. Passing h back in chains calls
// as if their bytes were one block, so a caller has to mark the borders itself. Changing the
// arithmetic changes every content digest, and older recordings no longer match their content.
uint64_t fnv(uint64_t h, const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    return h;
}

// --- strict readers of one JSON value: false when it is not what is asked ---

bool get_int(const json& v, int64_t lo, int64_t hi, int64_t& out) {
    // The unsigned test has to come first, because is_number_integer() is true for unsigned values
    // too. Read straight as int64_t, 9223372036854775808 would wrap to a negative number and pass
    // a range that starts at INT64_MIN.
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        if (u > uint64_t(std::numeric_limits<int64_t>::max())) return false;
        out = int64_t(u);
    } else if (v.is_number_integer()) {
        out = v.get<int64_t>();
    } else {
        return false;
    }
    // out is already written when the range test fails, so callers must go by the result, not the
    // value.
    return out >= lo && out <= hi;
}

bool get_float(const json& v, double lo, double hi, float& out) {
    if (!v.is_number()) return false;
    double d = v.get<double>();
    // The range is tested on the double, before narrowing, so the cast to float cannot overflow.
    // Whole numbers such as 640 are accepted as well.
    if (!std::isfinite(d) || d < lo || d > hi) return false;
    out = float(d);
    return true;
}

bool get_string(const json& v, std::string& out) {
    if (!v.is_string()) return false;
    out = v.get<std::string>();
    return out.size() <= kMaxName;
}

std::string hex(uint64_t h) {
    return fmt::format("{:016x}", h);
}

bool parse_hex(const std::string& s, uint64_t& out) {
    if (s.size() != 16) return false;
    out = 0;
    for (char c : s) {
        // Only lower-case digits count, as hex() writes them. For a text ending in "ff", out goes
        // from 0 to 15, then 15 << 4 | 15 gives 255.
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return false;
        out = out << 4 | uint64_t(d);
    }
    return true;
}

// The header line; an error text, or "" when it is a header this build reads.
std::string read_header(const json& j, ReplayHeader& h) {
    if (!j.is_object() || !j.contains("zulan_replay"))
        return "not an input recording (the first line has no \"zulan_replay\")";
    int64_t format = 0;
    if (!get_int(j["zulan_replay"], 1, 1'000'000, format))
        return "\"zulan_replay\" is not a format number";
    // Lower format numbers pass, so raising kReplayFormat means this reader must still understand
    // the older layouts.
    if (format > kReplayFormat)
        return fmt::format("format {} is newer than this build reads ({})", format, kReplayFormat);
    h.format = int(format);
    // Returns "" for success. A missing optional key also succeeds and leaves the field as it was;
    // a required one must be present but may hold an empty text, as the scene does for the menu.
    auto str = [&](const char* key, std::string& out, bool required) -> std::string {
        if (!j.contains(key)) return required ? fmt::format("\"{}\" is missing", key) : "";
        return get_string(j[key], out) ? "" : fmt::format("\"{}\" is not a text", key);
    };
    for (auto [key, out, req] :
         {std::tuple{"build", &h.build, false}, std::tuple{"content", &h.content, true},
          std::tuple{"scene", &h.scene, true}, std::tuple{"mode", &h.mode, false}})
        if (std::string e = str(key, *out, req); !e.empty()) return e;
    // The seed uses the full unsigned 64-bit range, so it cannot go through get_int(), which stops
    // at INT64_MAX. A number with a fraction part, even 1.0, is refused.
    if (!j.contains("seed") || (!j["seed"].is_number_unsigned() && !j["seed"].is_number_integer()))
        return "\"seed\" is not a whole number";
    if (j["seed"].is_number_unsigned())
        h.seed = j["seed"].get<uint64_t>();
    else if (int64_t s = j["seed"].get<int64_t>(); s >= 0)
        h.seed = uint64_t(s);
    else
        return "\"seed\" is negative";
    // A missing screen becomes a JSON null, which fails the array test below, so this key is
    // required.
    const json& scr = j.contains("screen") ? j["screen"] : json();
    if (!scr.is_array() || scr.size() != 2 || !get_float(scr[0], 1, 65536, h.screen.x) ||
        !get_float(scr[1], 1, 65536, h.screen.y))
        return "\"screen\" is not [width, height] in pixels";
    if (j.contains("safe_area")) {
        const json& s = j["safe_area"];
        float in[4];
        bool ok = s.is_array() && s.size() == 4;
        for (size_t i = 0; ok && i < 4; ++i) ok = get_float(s[i], 0, 65536, in[i]);
        if (!ok) return "\"safe_area\" is not [left, top, right, bottom] in pixels";
        h.safe_area = {in[0], in[1], in[2], in[3]};
    }
    if (j.contains("frame_rate")) {
        int64_t fr = 0;
        if (!get_int(j["frame_rate"], -1, 10000, fr)) return "\"frame_rate\" is out of range";
        h.frame_rate = int(fr);
    }
    if (j.contains("max_frames") && !get_int(j["max_frames"], 0, int64_t(1) << 40, h.max_frames))
        return "\"max_frames\" is not a whole number of frames";
    if (j.contains("progress")) {
        const json& p = j["progress"];
        if (!p.is_object()) return "\"progress\" is not an object";
        for (auto& [key, v] : p.items()) {
            if (key.size() > kMaxName) return "a \"progress\" key is too long";
            int64_t i = 0;
            float f = 0;
            // The way the number is written decides its saved type: 3 becomes an int32_t, 3.0 a
            // float. start() keeps them apart by storing floats as double, which are dumped with a
            // decimal point or exponent. A whole number outside 32 bits is an error, not turned
            // into a float.
            if (v.is_number_integer() && get_int(v, INT32_MIN, INT32_MAX, i))
                h.progress[key] = int32_t(i);
            else if (v.is_number_float() && get_float(v, -3.4e38, 3.4e38, f))
                h.progress[key] = f;
            else
                return fmt::format("\"progress\" \"{}\" is not a saved number", key);
        }
    }
    return {};
}

// One event line; an error text or "".
std::string read_event(const json& j, uint64_t& frame, std::optional<float>& dt, InputEvent& e) {
    if (!j.is_array() || j.empty()) return "not an event ([frame, kind, ...])";
    int64_t f = 0;
    if (!get_int(j[0], 0, std::numeric_limits<int64_t>::max(), f))
        return "the frame is not a whole number";
    frame = uint64_t(f);
    std::string kind;
    if (j.size() < 2 || !get_string(j[1], kind)) return "no event kind";
    // Counts what follows the frame and the kind: [12, "down", 1, 640, 360] has five values, so
    // args(3) holds. Each case tests this first, since the || and && chains then stop before
    // indexing past the end, and surplus values are refused too.
    auto args = [&](size_t n) { return j.size() == n + 2; };
    auto bad = [&](const char* what) { return fmt::format("\"{}\" takes {}", kind, what); };
    // A frame time is not an input event and has no row in kKinds. It fills dt and leaves e alone;
    // the caller tells the two apart by whether dt is set.
    if (kind == "dt") {
        float v = 0;
        if (!args(1) || !get_float(j[2], 0, 10, v)) return bad("a frame time in seconds (0 to 10)");
        dt = v;
        return {};
    }
    auto k = kind_of(kind);
    if (!k) return fmt::format("unknown event kind \"{}\"", kind);
    e = InputEvent{};
    e.kind = *k;
    int64_t n = 0;
    switch (*k) {
        case Kind::TouchBegin:
        case Kind::TouchMove:
            if (!args(3) || !get_int(j[2], INT64_MIN, INT64_MAX, e.id) ||
                !get_float(j[3], -kMaxCoordinate, kMaxCoordinate, e.pos.x) ||
                !get_float(j[4], -kMaxCoordinate, kMaxCoordinate, e.pos.y))
                return bad("a touch id and a screen position x, y");
            break;
        case Kind::TouchEnd:
        case Kind::TouchCancel:
            if (!args(1) || !get_int(j[2], INT64_MIN, INT64_MAX, e.id)) return bad("a touch id");
            break;
        case Kind::KeyDown:
        case Kind::KeyUp:
        case Kind::PadDown:
        case Kind::PadUp:
            if (!args(1) || !get_string(j[2], e.name) || e.name.empty()) return bad("a name");
            break;
        case Kind::Text:
            if (!args(1) || !get_string(j[2], e.name)) return bad("the text typed");
            break;
        case Kind::Pads:
            if (!args(1) || !get_int(j[2], 0, 64, n)) return bad("a count (0 to 64)");
            e.id = n;
            break;
        case Kind::Erase:
            if (!args(1) || !get_int(j[2], 1, 1000, n))
                return bad("a count of presses (1 to 1000)");
            e.id = n;
            break;
        case Kind::Back:
        case Kind::Background:
            if (!args(0)) return bad("nothing more");
            break;
        case Kind::Scroll:
            if (!args(1) || !get_float(j[2], -kMaxCoordinate, kMaxCoordinate, e.value))
                return bad("an amount");
            break;
        case Kind::Screen:
            if (!args(2) || !get_float(j[2], 1, 65536, e.pos.x) ||
                !get_float(j[3], 1, 65536, e.pos.y))
                return bad("a width and a height in pixels");
            break;
        case Kind::Button: {
            // For example [40, "button", "click", [0, 2, 1], 0] clicks the first Button on the
            // object at path 0, 2, 1. The last number is an index into the list of buttons
            // feed_frame() gets from that object.
            bool ok = args(3) && get_string(j[2], e.name) &&
                      (e.name == "click" || e.name == "press" || e.name == "release") &&
                      j[3].is_array() && !j[3].empty() && j[3].size() <= kMaxDepth &&
                      get_int(j[4], 0, 64, e.id);
            for (size_t i = 0; ok && i < j[3].size(); ++i) {
                ok = get_int(j[3][i], 0, INT32_MAX, n);
                e.path.push_back(int32_t(n));
            }
            if (!ok) return bad("click|press|release, the object's index path and a button index");
            break;
        }
    }
    return {};
}

}  // namespace

std::string content_digest(const std::filesystem::path& content_dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> files;
    fs::recursive_directory_iterator it(content_dir, fs::directory_options::none, ec), end;
    if (ec) return {};
    for (; it != end; it.increment(ec)) {
        if (ec) return {};
        if (it->is_regular_file(ec) && it->path().extension() == ".json")
            files.push_back(fs::relative(it->path(), content_dir, ec));
    }
    // Directory order is unspecified, so without sorting the same content could give different
    // digests. The paths are relative, so where the folder lies does not matter.
    std::sort(files.begin(), files.end());
    uint64_t h = 1469598103934665603ull;
    for (const fs::path& f : files) {
        std::string name = f.generic_string();
        // The + 1 takes in the string's closing zero, which marks where the name ends and the
        // file's bytes begin. Without it, bytes could move from one to the other and leave the
        // digest unchanged.
        h = fnv(h, name.data(), name.size() + 1);
        std::ifstream in(content_dir / f, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        std::string s = std::move(bytes).str();
        h = fnv(h, s.data(), s.size());
    }
    return hex(h);
}

std::string build_identity() {
    return ZULAN_BUILD_ID;
}

// --- recording ---

InputRecorder::InputRecorder(World& world) : world_(world) {}

InputRecorder::~InputRecorder() {
    // Cleared only if it is still this recorder, so an observer installed later stays. The world
    // must outlive the recorder. Destroyed without finish(), the file has no end line and parse()
    // refuses it as cut short.
    if (world_.input().observer == this) world_.input().observer = nullptr;
    if (file_) std::fclose(file_);
}

uint64_t InputRecorder::frame() const {
    // The world's clock need not be at 0 when recording starts: started at 5, a count of 8 gives
    // frame 3. A replay counts its own frames from 0 in the same way.
    return world_.time().frame_count - first_frame_;
}

void InputRecorder::line(const std::string& text) {
    if (!file_) return;
    // The input callbacks return nothing, so a failed write is remembered here and reported by
    // finish().
    if (std::fputs(text.c_str(), file_) < 0 || std::fputc('\n', file_) == EOF) failed_ = true;
}

bool InputRecorder::start(const std::filesystem::path& path, const ReplayHeader& h,
                          std::string& error) {
    file_ = std::fopen(path.string().c_str(), "wb");
    if (!file_) {
        error = fmt::format("{}: cannot write it ({})", path.string(), std::strerror(errno));
        return false;
    }
    json j;
    j["zulan_replay"] = kReplayFormat;
    j["build"] = h.build;
    j["content"] = h.content;
    j["mode"] = h.mode;
    j["scene"] = h.scene;
    j["seed"] = h.seed;
    j["screen"] = {h.screen.x, h.screen.y};
    j["safe_area"] = {h.safe_area.left, h.safe_area.top, h.safe_area.right, h.safe_area.bottom};
    j["frame_rate"] = h.frame_rate;
    // Left out when negative: read_header() accepts no negative count, and a missing key leaves
    // the default -1.
    if (h.max_frames >= 0) j["max_frames"] = h.max_frames;
    json p = json::object();
    for (auto& [k, v] : h.progress) {
        if (auto* i = std::get_if<int32_t>(&v))
            p[k] = *i;
        else
            p[k] = double(std::get<float>(v));
    }
    j["progress"] = p;
    line(j.dump());
    // Set before the observer is attached, because every stamped line subtracts it.
    first_frame_ = world_.time().frame_count;
    world_.input().observer = this;
    return true;
}

void InputRecorder::input_event(const InputEvent& e) {
    json j = json::array({frame(), kind_name(e.kind)});
    // The values must go out in the number and order read_event() checks, so change the two
    // together. Touch 1 at 640, 360 in frame 12 becomes [12,"down",1,640.0,360.0].
    switch (e.kind) {
        case Kind::TouchBegin:
        case Kind::TouchMove:
            j.push_back(e.id), j.push_back(e.pos.x), j.push_back(e.pos.y);
            break;
        case Kind::TouchEnd:
        case Kind::TouchCancel:
        case Kind::Pads:
        case Kind::Erase:
            j.push_back(e.id);
            break;
        case Kind::KeyDown:
        case Kind::KeyUp:
        case Kind::PadDown:
        case Kind::PadUp:
        case Kind::Text:
            j.push_back(e.name);
            break;
        case Kind::Scroll:
            j.push_back(e.value);
            break;
        case Kind::Screen:
            j.push_back(e.pos.x), j.push_back(e.pos.y);
            break;
        case Kind::Button:
            j.push_back(e.name), j.push_back(e.path), j.push_back(e.id);
            break;
        case Kind::Back:
        case Kind::Background:
            break;
    }
    // Typed text may hold bytes that are not UTF-8: replaced, never a throw.
    line(j.dump(-1, ' ', false, json::error_handler_t::replace));
}

void InputRecorder::frame_started(float dt) {
    // last_dt_ starts at -1, so the first frame writes its time; after that a line appears only on
    // a change, and a steady run needs just one. The exact comparison is meant: the float is
    // dumped with enough digits to read back as the same value, which an equal replay depends on.
    if (dt != last_dt_) {
        line(json::array({frame(), "dt", dt}).dump());
        last_dt_ = dt;
    }
    // A run that dies keeps what it recorded up to here.
    if (file_ && std::fflush(file_) != 0) failed_ = true;
}

bool InputRecorder::finish() {
    // A second call, or one without a successful start(), ends here with false.
    if (!file_) return false;
    if (world_.input().observer == this) world_.input().observer = nullptr;
    json j;
    j["end"] = {{"frames", frame()}, {"hash", hex(world_.state_hash())}};
    line(j.dump());
    // Closing flushes what is still buffered, so a write error may show up only now; the result is
    // taken after it. Clearing file_ keeps the destructor from closing it again.
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    return !failed_;
}

// --- replay ---

std::optional<InputReplay> InputReplay::read(const std::filesystem::path& file,
                                             std::string& error) {
    std::error_code ec;
    const std::string name = file.string();
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = fmt::format("{}: no such recording", name);
        return std::nullopt;
    }
    auto size = std::filesystem::file_size(file, ec);
    // Checked before loading, since the whole file is held in memory.
    if (ec || size > kMaxFileBytes) {
        error = fmt::format("{}: {}", name, ec ? ec.message() : "too big for a recording");
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) {
        error = fmt::format("{}: cannot read it", name);
        return std::nullopt;
    }
    return parse(std::move(text).str(), name, error);
}

std::optional<InputReplay> InputReplay::parse(const std::string& text, const std::string& name,
                                              std::string& error) {
    InputReplay r;
    r.name_ = name;
    size_t line_no = 0, pos = 0;
    bool have_header = false, have_end = false;
    uint64_t last_frame = 0;
    auto fail = [&](const std::string& why) {
        error = fmt::format("{}: line {}: {}", name, line_no, why);
        return std::nullopt;
    };
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view l(text.data() + pos, (nl == std::string::npos ? text.size() : nl) - pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
        // Blank lines are skipped below but still counted, so the number in a message matches the
        // one an editor shows.
        ++line_no;
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        if (l.find_first_not_of(" \t") == std::string_view::npos) continue;
        if (have_end) return fail("more after the end line");
        // With exceptions off, bad JSON comes back as a discarded value and is reported like any
        // other bad line.
        json j = json::parse(l, nullptr, /*allow_exceptions=*/false);
        if (j.is_discarded()) return fail("not JSON");
        if (!have_header) {
            if (std::string e = read_header(j, r.header_); !e.empty()) return fail(e);
            have_header = true;
            continue;
        }
        // After the header, the JSON type tells lines apart: an object can only be the end line,
        // an array is an event or a frame time.
        if (j.is_object()) {
            if (!j.contains("end") || !j["end"].is_object())
                return fail("an object that is not the end line");
            const json& e = j["end"];
            int64_t frames = 0;
            std::string h;
            if (!e.contains("frames") || !get_int(e["frames"], 0, INT32_MAX, frames))
                return fail("the end line's \"frames\" is not a whole number");
            if (!e.contains("hash") || !get_string(e["hash"], h) || !parse_hex(h, r.end_hash_))
                return fail("the end line's \"hash\" is not 16 hex digits");
            r.frames_ = uint64_t(frames);
            r.end_line_ = line_no;
            // An event stamped exactly frames_ is allowed: input taken in after the last counted
            // frame gets that stamp. With 100 frames, playback feeds 0 to 99 and done() is true
            // before frame 100.
            if (last_frame > r.frames_) return fail("events after the last frame");
            have_end = true;
            continue;
        }
        uint64_t frame = 0;
        std::optional<float> dt;
        InputEvent ev;
        if (std::string e = read_event(j, frame, dt, ev); !e.empty()) return fail(e);
        // Equal frames are fine, as one frame can hold many events, which stay in file order.
        // Going back is refused because feed_frame() only moves forward through the lists.
        if (frame < last_frame) return fail("frames out of order");
        last_frame = frame;
        if (dt)
            r.dts_.emplace_back(frame, *dt);
        else
            r.events_.push_back({frame, std::move(ev)});
    }
    if (!have_header) {
        error = fmt::format("{}: empty, not an input recording", name);
        return std::nullopt;
    }
    // finish() writes the end line last, so a run that died has none, and there is no hash to
    // compare a replay with.
    if (!have_end) {
        error = fmt::format(
            "{}: cut short (no end line after line {}): the run did not finish "
            "recording",
            name, line_no);
        return std::nullopt;
    }
    return r;
}

bool InputReplay::frames_within(uint64_t most, std::string& error) const {
    if (frames_ <= most) return true;
    error =
        fmt::format("{}: line {}: the end line claims {} frames, more than the run can take ({})",
                    name_, end_line_, frames_, most);
    return false;
}

// Call it before the first feed_frame(). Only the starting screen size is set here; later changes
// are played back as "screen" events.
void InputReplay::prepare(World& world) const {
    world.random().reseed(header_.seed);
    world.input().screen_size = header_.screen;
    world.input().safe_area = header_.safe_area;
    world.time().target_frame_rate = header_.frame_rate;
}

// The frame time holds until a later entry replaces it: with entries at frame 0 (0.016) and frame
// 5 (0.033), frames 0 to 4 get 0.016 and later ones 0.033. Before any entry it is 1/60.
bool InputReplay::feed_frame(World& world, float& dt, std::string& error) {
    while (next_dt_ < dts_.size() && dts_[next_dt_].first <= played_) dt_ = dts_[next_dt_++].second;
    for (; next_event_ < events_.size() && events_[next_event_].frame <= played_; ++next_event_) {
        const InputEvent& e = events_[next_event_].event;
        // Other kinds go through the world's input; a button is looked up in the live world when
        // its turn comes, so it sees what earlier events of the frame have changed.
        if (e.kind != Kind::Button) {
            world.input().apply(e);
            continue;
        }
        GameObject* o = world.at_index_path(e.path);
        auto buttons = o ? o->get_all<Button>() : std::vector<Button*>{};
        // A missing object gives an empty list, so one test covers both no object and too few
        // buttons. On failure played_ stays put, but earlier events of this frame have already
        // been applied, so the replay cannot simply be tried again on this world.
        if (size_t(e.id) >= buttons.size()) {
            error = fmt::format("out of step at frame {}: the button to {} is not there", played_,
                                e.name);
            return false;
        }
        // What is neither "click" nor "press" is a release here; read_event() lets no fourth word
        // through.
        use_button(*buttons[size_t(e.id)], e.name == "click"   ? ButtonUse::Click
                                           : e.name == "press" ? ButtonUse::Press
                                                               : ButtonUse::Release);
    }
    dt = dt_;
    ++played_;
    return true;
}

}  // namespace zl
