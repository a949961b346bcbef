/*
 * Turns a short score level into a full scene: a stage, ground, bridges, water, fuel cans, coins,
 * props and a finish, each an object made from a template with its overrides. An Expansion reads
 * the level's JSON and lays its pieces one after another on a Track, which keeps the ground's
 * points and what stands on them. The laying must come first, since the finish, the camera limits,
 * the pickups and the captions are worked out from the finished track. Mistakes are reported to
 * the expand context as they are met. Only a level that is not an object, or pieces that do not
 * fit, stop the scene; other mistakes fall back to a default or are left out.
 */
#include "game/level/ScoreLevel.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/fields.hpp"
#include "engine/scene/content.hpp"
#include "engine/scene/scene_expand.hpp"

namespace zulan {

using nlohmann::json;

namespace {

constexpr const char* kThemes = "levels/score_themes.json";
constexpr double kPi = 3.14159265358979323846;
// A wall (a gap's side, a step's face) leans this far in x: the ground's x always grows.
constexpr double kWall = 0.3;

// Rounds to hundredths, the precision of the positions written to the scene.
double r2(double v) {
    return std::round(v * 100) / 100;
}

// For numbers in messages. std::to_string writes six decimals, so 0.5 comes as "0.500000" and
// leaves as "0.5". For 40 the zeros are cut only back to the point, which then goes too, leaving
// "40" and not "4".
std::string trim(double d) {
    std::string s = std::to_string(d);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// A colour as the scene takes it ("#rrggbb" or [r, g, b, a]).
bool is_colour(const json& v) {
    // The codec's own errors go to this local list and are dropped: the caller words the message
    // and gives the path.
    std::vector<std::string> errors;
    zl::ReadContext rc;
    rc.errors = &errors;
    zl::Color c;
    zl::Codec<zl::Color>::read(v, c, rc, "");
    return errors.empty();
}

// content/levels/score_themes.json, checked once per content library: each theme names its
// ground template and its sky and far-hill colours.
void check_themes(const json& j, const std::string& file, const zl::ContentLibrary& content,
                  std::vector<std::string>& errors) {
    auto error = [&](const std::string& path, const std::string& message) {
        errors.push_back(file + ": " + path + ": " + message);
    };
    // Without a themes object there is nothing further to check. The contains() test has to come
    // first, because operator[] on a const json must not be given a missing key.
    if (!j.is_object() || !j.contains("themes") || !j["themes"].is_object()) {
        error("/themes", "expected {name: {\"ground\", \"sky\", \"far\"}...}");
        return;
    }
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "format" && it.key() != "themes")
            error("/" + it.key(), "unknown field \"" + it.key() + "\"");
    if (!zl::is_content_format(j))
        error("/format", "expected " + std::to_string(zl::kContentFormat));
    for (auto it = j["themes"].begin(); it != j["themes"].end(); ++it) {
        const std::string at = "/themes/" + it.key();
        const json& t = it.value();
        if (!t.is_object()) {
            error(at, "expected {\"ground\", \"sky\", \"far\"}, not " + zl::describe_json(t));
            continue;
        }
        for (auto f = t.begin(); f != t.end(); ++f)
            if (f.key() != "ground" && f.key() != "sky" && f.key() != "far")
                error(at + "/" + f.key(), "unknown field \"" + f.key() + "\"");
        // A missing ground and one that names no template get different messages; the name is
        // looked up only once it is known to be a string.
        if (!t.contains("ground") || !t["ground"].is_string())
            error(at + "/ground", "missing (a ground template)");
        else if (!content.find_template(t["ground"].get<std::string>()))
            error(at + "/ground", "no template \"" + t["ground"].get<std::string>() + "\"");
        for (const char* k : {"sky", "far"})
            if (!t.contains(k) || !is_colour(t[k]))
                error(at + "/" + k, "expected a colour (\"#rrggbb\"), not " +
                                        (t.contains(k) ? zl::describe_json(t[k]) : "nothing"));
    }
}

// The piece kinds and the fields each one takes besides its own (the length, or a step's
// height).
struct Kind {
    const char* name;
    // The kind's own name and "caption" are not listed here, since piece() accepts them for every
    // kind.
    std::vector<const char*> fields;
};
// Built once and kept for the whole run, so piece() may hold a pointer to an entry. The order here
// is also the order of the names in error messages.
const std::vector<Kind>& kinds() {
    static const std::vector<Kind> k = {
        {"flat", {}},
        {"slope", {"rise"}},
        {"ramp", {"rise"}},
        {"gap", {"depth", "rise"}},
        {"step", {}},
        {"climb", {"rise"}},
        {"bumps", {"count", "height"}},
        {"bridge", {"depth"}},
        {"water", {"depth"}},
    };
    return k;
}

// A stretch of track from x0 to x1, both ends included.
struct Span {
    double x0, x1;
};
// The deck runs level at height y, the height of the ground where the valley starts.
struct Bridge {
    double x0, x1, y;
};
// level is the height of the water's surface and floor that of the valley's lowest point. x0 and
// x1 are where the surface meets the slopes, not the ends of the piece.
struct Pool {
    double x0, x1, level, floor;
};
// from and to are places along the track in x, not times.
struct Caption {
    double from, to;
    std::string text;
};

// The track laid piece after piece: the ground's points, and what stands on it.
class Track {
  public:
    // Lays ground behind the start: a bank 2.5 high at x = -14, coming down to the start height at
    // -8 and level up to 0. x_ stays 0, so the first piece begins there.
    Track() {
        const double h = ScoreLevel::start_height;
        pts_ = {{-14, h + 2.5}, {-8, h}, {0, h}};
        h_ = h;
    }
    double x() const { return x_; }
    double h() const { return h_; }

    // Only the far end is added: the near end is the last point of whatever was laid before. This
    // holds for every piece.
    void flat(double len) { add(x_ + len, h_), x_ += len; }
    // A smooth change of height (half a cosine), a point a unit.
    void slope(double len, double rise) {
        // At least two steps, so that even a slope one unit long gets a middle point. With len 4
        // and rise 2 the points stand 0.29, 1, 1.71 and 2 above the start.
        const int n = std::max(2, int(std::ceil(len)));
        for (int i = 1; i <= n; ++i) {
            double t = double(i) / n;
            add(x_ + len * t, h_ + rise * (1 - std::cos(kPi * t)) / 2);
        }
        // The position moves on only after the loop, because each point is measured from the start
        // of the piece.
        x_ += len, h_ += rise;
    }
    // A kicker: curving up to `rise` over `len`, then its back face straight down.
    void ramp(double len, double rise) {
        // The height grows with the square of t, so the kicker is steepest at its lip, at 2 * rise
        // / len. With len 6 and rise 3 the heights are 0.08, 0.33, 0.75, 1.33, 2.08 and 3.
        const double x0 = x_;
        for (int i = 1; i <= 6; ++i) {
            double t = i / 6.0;
            add(x_ + len * t, h_ + rise * t * t);
        }
        // The back face takes 0.4 units of x, so that x keeps growing. The piece is therefore 0.4
        // longer than its len, and it ends at the height it began.
        add(x_ + len + 0.4, h_);
        x_ += len + 0.4;
        // One unit is kept on either side, so that surface() can read the ground before and after
        // the jump at the ends of the span.
        no_props_.push_back({x0 - 1, x_ + 1});
    }
    // A pit with steep walls; the far side `rise` above the near one.
    void gap(double width, double depth, double rise) {
        // The depth is taken from the lower of the two edges. From height 10 with rise -2 and
        // depth 6 the floor lies at 2, which is 8 under the near edge and 6 under the far one.
        const double x0 = x_, floor = std::min(h_, h_ + rise) - depth;
        add(x_ + kWall, floor);
        add(x_ + width - kWall, floor);
        add(x_ + width, h_ + rise);
        x_ += width, h_ += rise;
        no_props_.push_back({x0 - 1, x_ + 1});
    }
    // A face up (or down) of `height`; a face up has its top edge cut back a little, so a wheel
    // that reaches it rolls over rather than catching on the corner.
    void step(double height) {
        const double x0 = x_;
        if (height > 0) {
            // The cut is at most a quarter of the height, so a low step keeps most of its face. A
            // step of 2 goes through (0.3, 1.85) and (0.45, 2); one of 0.4 goes through (0.3, 0.3)
            // and (0.4, 0.4).
            const double cut = std::min(0.15, height / 4);
            add(x_ + kWall, h_ + height - cut);
            add(x_ + kWall + cut, h_ + height);
            x_ += kWall + cut;
        } else {
            add(x_ + kWall, h_ + height);
            x_ += kWall;
        }
        h_ += height;
        no_props_.push_back({x0 - 1, x_ + 1});
    }
    // A steep straight climb (or drop) with rounded foot and top, a point every half unit.
    void climb(double len, double rise) {
        // The share of the length that is rounded at each end: two units, but never more than a
        // quarter. A climb of 20 gives 0.1, one of 4 gives 0.25.
        const double a = std::min(0.25, 2.0 / len);
        const int n = std::max(4, int(std::ceil(len / 0.5)));
        for (int i = 1; i <= n; ++i) {
            // f is the share of the rise reached at t. The curved ends and the straight middle
            // meet with the same height and the same steepness, 1 / (1 - a), so there is no kink.
            // With a = 0.1, f is 0.056 at t = 0.1 and 0.944 at t = 0.9.
            double t = double(i) / n, f;
            if (t < a)
                f = t * t / (2 * a * (1 - a));
            else if (t > 1 - a)
                f = 1 - (1 - t) * (1 - t) / (2 * a * (1 - a));
            else
                f = (t - a / 2) / (1 - a);
            add(x_ + len * t, h_ + rise * f);
        }
        x_ += len, h_ += rise;
    }
    void bumps(double len, int count, double height) {
        // Eight points a bump. Each bump is a whole cosine that comes back to the starting height,
        // so h_ does not change. With len 12 and count 3 there is a point every half unit, and the
        // crests are at 2, 6 and 10.
        const int n = 8 * count;
        for (int i = 1; i <= n; ++i) {
            double t = double(i) / n;
            add(x_ + len * t, h_ + height * (1 - std::cos(2 * kPi * count * t)) / 2);
        }
        x_ += len;
    }
    // A valley of `depth` (a whole cosine) holding water up to `below` under the brim; with a
    // bridge, a plank deck across it at the brim.
    void valley(double len, double depth, double below, bool bridge) {
        const int n = std::max(8, int(std::ceil(len)));
        for (int i = 1; i <= n; ++i) {
            double t = double(i) / n;
            add(x_ + len * t, h_ - depth * (1 - std::cos(2 * kPi * t)) / 2);
        }
        // Where the valley's sides meet the water's level: (1 - cos 2πt) / 2 = below / depth.
        const double q = std::clamp(below / depth, 0.0, 1.0);
        // The near shore as a share of the length; the far one mirrors it. A bridge has q = 0.45,
        // so t1 = acos(0.1) / 2π = 0.234, and a valley 20 long holds water from 4.68 to 15.32. The
        // clamp above keeps the argument of acos within -1 to 1.
        const double t1 = std::acos(1 - 2 * q) / (2 * kPi);
        pools_.push_back({x_ + len * t1, x_ + len * (1 - t1), h_ - below, h_ - depth});
        if (bridge) bridges_.push_back({x_, x_ + len, h_});
        x_ += len;
    }
    void caption(double from, double to, std::string text) {
        captions_.push_back({from, to, std::move(text)});
    }
    // The run-out past the finish and the bank at its end.
    void close() {
        // x_ and h_ are left where the last piece ended, so h() still gives the height of the
        // finish afterwards. No piece may be laid after this, or x would run backwards.
        add(x_ + ScoreLevel::run_out, h_);
        add(x_ + ScoreLevel::run_out + 10, h_ + 4);
    }

    // The ground's height at x (the points joined by straight lines).
    double ground(double px) const {
        // Left of the first point its height is returned, right of the last point the last height.
        // The division cannot be by zero: it is reached only when px lies beyond a and not beyond
        // b.
        for (size_t i = 1; i < pts_.size(); ++i)
            if (px <= pts_[i][0]) {
                const auto &a = pts_[i - 1], &b = pts_[i];
                if (px <= a[0]) return a[1];
                return a[1] + (b[1] - a[1]) * (px - a[0]) / (b[0] - a[0]);
            }
        return pts_.back()[1];
    }
    // Where a rider passes at x: the ground, a bridge's deck, the line over a jump.
    double surface(double px) const {
        // Inside a jump's span the highest of the ground here and at both ends counts. Over the
        // middle of a gap 6 deep at height 10 the ground is 4 but the answer is 10. On a ramp the
        // kicker itself may be the highest. Bridges are asked only when no span holds px.
        double y = ground(px);
        bool over = false;
        for (const Span& s : no_props_)
            if (px >= s.x0 && px <= s.x1)
                y = std::max({y, ground(s.x0), ground(s.x1)}), over = true;
        if (!over)
            for (const Bridge& b : bridges_)
                if (px >= b.x0 && px <= b.x1) return b.y;
        return y;
    }
    // Whether a pickup or a prop may stand at x: not on a jump, a step or in the water.
    bool clear(double px) const {
        for (const Span& s : no_props_)
            if (px >= s.x0 && px <= s.x1) return false;
        // Pools are widened by two units each way. A bridge's valley holds a pool too, so most of
        // a bridge is not clear either.
        for (const Pool& p : pools_)
            if (px >= p.x0 - 2 && px <= p.x1 + 2) return false;
        return true;
    }

    const std::vector<std::array<double, 2>>& points() const { return pts_; }
    const std::vector<Bridge>& bridges() const { return bridges_; }
    const std::vector<Pool>& pools() const { return pools_; }
    const std::vector<Caption>& captions() const { return captions_; }

  private:
    // Nothing is checked here: each piece must add its points with x growing, since ground()
    // searches them in order and divides by their distance.
    void add(double px, double py) { pts_.push_back({px, py}); }

    // Pairs of x and height, from left to right.
    std::vector<std::array<double, 2>> pts_;
    // The end of the last piece laid, where the next one starts.
    double x_ = 0, h_ = 0;
    // The stretches of ramps, gaps and steps, each with its margin. clear() refuses them, and
    // surface() passes over them.
    std::vector<Span> no_props_;
    std::vector<Bridge> bridges_;
    std::vector<Pool> pools_;
    std::vector<Caption> captions_;
};

json pos(double x, double y) {
    return json::array({r2(x), r2(y)});
}

// Reads the level's fields, each by its JSON path, and reports what does not fit.
class Expansion {
  public:
    // Both are kept as references, so the level and the context must outlive the Expansion.
    Expansion(const json& level, zl::ExpandContext& ctx) : level_(level), ctx_(ctx) {}

    void keys();
    bool pieces();
    json scene(const json& themes);

  private:
    std::optional<double> number(const json& o, const char* key, const std::string& at, double min,
                                 double max, bool required);
    bool piece(const json& p, const std::string& at);
    void stage(json& objects, const json& theme);
    void pickups(json& objects);
    void props(json& objects);
    void captions(json& stage_overrides);

    const json& level_;
    zl::ExpandContext& ctx_;
    Track track_;
    // Set by pieces(), and read by the methods that build the scene.
    double finish_ = 0;
};

void Expansion::keys() {
    if (!level_.is_object()) return;
    // A misspelt optional field would otherwise be passed over in silence and its default used.
    static const char* known[] = {"format", "expand", "level", "theme", "star_times", "sky",
                                  "far",    "pieces", "coins", "props", "fuel_every"};
    for (auto it = level_.begin(); it != level_.end(); ++it)
        if (std::none_of(std::begin(known), std::end(known),
                         [&](const char* k) { return it.key() == k; }))
            ctx_.error("/" + it.key(), "unknown field \"" + it.key() + "\"");
}

// Both limits are allowed values. An empty result means either a field left out or a wrong one.
// When the field is optional, only the wrong one is reported, so a caller that must tell them
// apart asks contains() as well.
std::optional<double> Expansion::number(const json& o, const char* key, const std::string& at,
                                        double min, double max, bool required) {
    if (!o.contains(key)) {
        if (required) ctx_.error(at + "/" + key, "missing (a number)");
        return std::nullopt;
    }
    const json& v = o[key];
    if (!v.is_number() || v.get<double>() < min || v.get<double>() > max) {
        ctx_.error(at + "/" + key, "expected a number from " + trim(min) + " to " + trim(max) +
                                       ", not " + zl::describe_json(v));
        return std::nullopt;
    }
    return v.get<double>();
}

bool Expansion::pieces() {
    if (!level_.contains("pieces") || !level_["pieces"].is_array() || level_["pieces"].empty()) {
        ctx_.error("/pieces",
                   "expected a list of terrain pieces ({\"flat\": 20}, {\"gap\": 4}...)");
        return false;
    }
    const json& list = level_["pieces"];
    bool ok = true;
    // piece() stands before "&& ok" so that it runs for every piece, and one reading reports the
    // mistakes of them all. After a failed piece the later ones are laid too early in x, but that
    // track is never used.
    for (size_t i = 0; i < list.size(); ++i)
        ok = piece(list[i], "/pieces/" + std::to_string(i)) && ok;
    // Each length is limited by itself, but the sum can still go over.
    if (track_.x() > ScoreLevel::max_length) {
        ctx_.error("/pieces", "the track is " + trim(std::round(track_.x())) +
                                  " units long, longer than " + trim(ScoreLevel::max_length));
        ok = false;
    }
    finish_ = track_.x() + ScoreLevel::finish_after;
    track_.close();
    return ok;
}

// One piece: {"<kind>": length (a step: its height), field: value..., "caption": words}.
bool Expansion::piece(const json& p, const std::string& at) {
    std::string names;
    for (const Kind& k : kinds()) names += std::string(names.empty() ? "" : ", ") + k.name;
    if (!p.is_object()) {
        ctx_.error(at, "expected a piece {\"<kind>\": length} (" + names + "), not " +
                           zl::describe_json(p));
        return false;
    }
    const Kind* kind = nullptr;
    // Goes through the known kinds rather than the piece's fields, so an unknown field cannot be
    // taken for a kind, and a piece with two kinds is caught on the second.
    for (const Kind& k : kinds())
        if (p.contains(k.name)) {
            if (kind) {
                ctx_.error(at, std::string("one kind a piece, not both \"") + kind->name +
                                   "\" and \"" + k.name + "\"");
                return false;
            }
            kind = &k;
        }
    if (!kind) {
        ctx_.error(at, "no kind of piece (" + names + ")");
        return false;
    }
    const std::string name = kind->name;
    bool ok = true;
    for (auto it = p.begin(); it != p.end(); ++it) {
        const std::string& f = it.key();
        bool known = f == name || f == "caption";
        for (const char* k : kind->fields) known = known || f == k;
        if (!known) {
            ctx_.error(at + "/" + f, "unknown field \"" + f + "\" of a " + name + " piece");
            // The piece is still read and laid, so that its other mistakes are reported in the
            // same pass.
            ok = false;
        }
    }
    // Kept for the caption, because laying the piece moves track_.x().
    const double x0 = track_.x();
    if (name == "step") {
        auto hgt = number(p, "step", at, -6, 6, true);
        if (hgt && *hgt == 0) {
            ctx_.error(at + "/step", "expected a height up (more than 0) or down (less), not 0");
            // A zero height is turned into an empty result, so that the line below handles it like
            // any other wrong height.
            hgt.reset();
        }
        if (!hgt) return false;
        track_.step(*hgt);
    } else {
        const double min_len = name == "flat" ? 0.5 : name == "bridge" ? 4 : 1;
        const double max_len = name == "gap" ? 20 : name == "bridge" ? 60 : ScoreLevel::max_length;
        auto len = number(p, name.c_str(), at, min_len, max_len, true);
        auto rise = [&](bool required) { return number(p, "rise", at, -40, 40, required); };
        if (!len) return false;
        if (name == "flat") {
            track_.flat(*len);
        } else if (name == "slope" || name == "climb") {
            auto r = rise(true);
            if (!r) return false;
            if (name == "slope")
                track_.slope(*len, *r);
            else
                track_.climb(*len, *r);
        } else if (name == "ramp") {
            // A ramp may be no higher than it is long, which keeps the steepness at its lip to 2
            // at most.
            auto r = number(p, "rise", at, 0.1, *len, true);
            if (!r) return false;
            track_.ramp(*len, *r);
        } else if (name == "gap") {
            auto d = number(p, "depth", at, 1, 40, false);
            auto r = rise(false);
            // A field left out takes its default, 6 deep and level on the far side, but a wrong
            // one stops the piece. Both are read before either test, so both can be reported.
            if (p.contains("depth") && !d) return false;
            if (p.contains("rise") && !r) return false;
            track_.gap(*len, d.value_or(6), r.value_or(0));
        } else if (name == "bumps") {
            int count = 3;
            if (p.contains("count")) {
                const json& c = p["count"];
                // The range is tested on the 64-bit value, before it is narrowed to int.
                if (!c.is_number_integer() || c.get<int64_t>() < 1 || c.get<int64_t>() > 100) {
                    ctx_.error(at + "/count",
                               "expected a whole number of bumps from 1 to 100, not " +
                                   zl::describe_json(c));
                    return false;
                }
                count = int(c.get<int64_t>());
            }
            auto hgt = number(p, "height", at, 0.05, 5, false);
            if (p.contains("height") && !hgt) return false;
            track_.bumps(*len, count, hgt.value_or(0.5));
        } else {  // bridge, water
            const bool bridge = name == "bridge";
            auto d = number(p, "depth", at, 0.3, 20, false);
            if (p.contains("depth") && !d) return false;
            const double depth = d.value_or(bridge ? 3 : 1.5);
            // How far the water lies under the brim: a bridge 3 deep has it 1.35 down. Plain water
            // is 0.25 down, or half the depth when shallow: 0.15 for a depth of 0.3. Both stay
            // less than the depth, so there is always a pool.
            track_.valley(*len, depth, bridge ? 0.45 * depth : std::min(0.25, depth / 2), bridge);
        }
    }
    if (p.contains("caption")) {
        const json& c = p["caption"];
        if (!c.is_string() || c.get<std::string>().empty()) {
            ctx_.error(at + "/caption",
                       "expected the caption's words, not " + zl::describe_json(c));
            ok = false;
        } else {
            // Read on the way up to the piece, gone once it is behind.
            track_.caption(x0 - 25, track_.x() + 2, c.get<std::string>());
        }
    }
    return ok;
}

// Adds the stage first, then the ground, the bridges and the water. captions() relies on the stage
// being objects[0].
void Expansion::stage(json& objects, const json& theme) {
    // Level 1 stands in when the number is wrong. The target is the name that scene() gives to the
    // finish object.
    json gm = {{"level_", 1}, {"target", "finish"}};
    if (!level_.contains("level") || !level_["level"].is_number_integer() ||
        level_["level"].get<int64_t>() < 1 || level_["level"].get<int64_t>() > 10000)
        ctx_.error("/level", "expected the level's number (1 up), not " +
                                 (level_.contains("level") ? zl::describe_json(level_["level"])
                                                           : std::string("nothing")));
    else
        gm["level_"] = level_["level"];
    if (level_.contains("star_times")) {
        // When the field is left out or wrong no override is written, and the stage template's own
        // times stay.
        const json& s = level_["star_times"];
        if (!s.is_array() || s.size() != 2 || !s[0].is_number() || !s[1].is_number() ||
            s[0].get<double>() <= 0 || s[1].get<double>() <= s[0].get<double>())
            ctx_.error("/star_times",
                       "expected [three-star time, two-star time], seconds, the first the "
                       "shorter, not " +
                           zl::describe_json(s));
        else
            gm["star_times"] = s;
    }
    // The level's own colour wins, then the theme's; null means no override. A wrong colour in the
    // level is reported and the theme's is used. A wrong one in the theme is passed over here,
    // since check_themes() reports it.
    auto colour = [&](const char* key) -> json {
        if (level_.contains(key)) {
            if (is_colour(level_[key])) return level_[key];
            ctx_.error(std::string("/") + key,
                       "expected a colour (\"#rrggbb\"), not " + zl::describe_json(level_[key]));
        }
        return theme.is_object() && theme.contains(key) && is_colour(theme[key]) ? theme[key]
                                                                                 : json();
    };
    double lo = 0, hi = 0;
    for (const auto& p : track_.points()) lo = std::min(lo, p[1]), hi = std::max(hi, p[1]);
    // The limits widen with the track but never shrink below a base size. A lowest point of -3
    // keeps the lower limit at -14, one of -10.5 moves it to -19. A highest point of 20 keeps the
    // upper limit at 60, one of 45 moves it to 75.
    json cam = {
        {"camera_Fallow",
         {{"limit_min", json::array({-14, std::min(-14.0, std::floor(lo) - 8)})},
          {"limit_max", json::array({r2(finish_ + 30), std::max(60.0, std::ceil(hi) + 30)})}}}};
    json st = {{"GameManager", {{"components", {{"gamemanager2", gm}}}}}};
    if (json sky = colour("sky"); !sky.is_null()) cam["Camera"] = {{"background", sky}};
    st["Main Camera"] = {{"components", cam}};
    if (json far = colour("far"); !far.is_null())
        for (int i = 0; i < 3; ++i) {
            // Each of the three copies has a base drawn by its own sprite, which needs the same
            // colour.
            const std::string copy = "Main Camera/far_" + std::to_string(i);
            st[copy] = {{"components", {{"SpriteRenderer", {{"color", far}}}}}};
            st[copy + "/base"] = {{"components", {{"SpriteRenderer", {{"color", far}}}}}};
        }
    objects.push_back({{"template", "score_stage"}, {"overrides", st}});

    json points = json::array();
    for (const auto& p : track_.points()) points.push_back(pos(p[0], p[1]));
    // A theme whose ground is not a template (reported by the themes check) lays hills.
    std::string ground = "ground_hills";
    if (theme.is_object() && theme.contains("ground") && theme["ground"].is_string() &&
        ctx_.content().find_template(theme["ground"].get<std::string>()))
        ground = theme["ground"].get<std::string>();
    objects.push_back(
        {{"template", ground},
         {"overrides",
          {{".", {{"components", {{"Terrain", {{"smooth", 0}, {"points", points}}}}}}}}}});
    // The deck reaches half a unit onto the bank at each side, so a bridge from 20 to 30 is laid
    // from 19.5 to 30.5.
    for (const Bridge& b : track_.bridges())
        objects.push_back({{"template", "score_bridge"},
                           {"overrides",
                            {{".",
                              {{"components",
                                {{"Terrain",
                                  {{"points", json::array({pos(b.x0 - 0.5, b.y),
                                                           pos(b.x1 + 0.5, b.y)})}}}}}}}}}});
    // The water is drawn behind the ground, a unit deeper than the valley: the ground's band
    // hides what lies under the slopes, so the water fills the valley from side to side.
    for (const Pool& p : track_.pools()) {
        // The centre is set half of h under the water's level, so the extra unit only lowers the
        // bottom edge. With level 8.65 and floor 7, h is 2.65, the centre is at 7.325 and the top
        // stays at 8.65.
        const double w = p.x1 - p.x0, h = p.level - p.floor + 1;
        json o = {{"template", "score_water"},
                  {"position", pos((p.x0 + p.x1) / 2, p.level - h / 2)},
                  {"scale", pos(w / 2, h / 2)}};
        o["overrides"] = {
            {".",
             {{"components", {{"SpriteRenderer", {{"sorting_layer", "3"}, {"order", -20}}}}}}}};
        objects.push_back(o);
    }
}

// Fuel cans every `fuel_every` units (moved on past a jump, a step or the water), coins spread
// evenly from x = 30 to 20 short of the finish.
void Expansion::pickups(json& objects) {
    double every = 150;
    if (auto e = number(level_, "fuel_every", "", 40, ScoreLevel::max_length, false)) every = *e;
    // With the finish at 500 and a can every 150 they stand at 150, 300 and 450. Each is counted
    // from the start, so one moved past a jump does not shift the next.
    for (int k = 1; k * every < finish_ - 40; ++k) {
        double fx = k * every;
        while (!track_.clear(fx) && fx < finish_) fx += 2;
        objects.push_back(
            {{"template", "score_fuel"}, {"position", pos(fx, track_.surface(fx) + 1)}});
    }
    int coins = 10;
    if (level_.contains("coins")) {
        const json& c = level_["coins"];
        if (!c.is_number_integer() || c.get<int64_t>() < 0 || c.get<int64_t>() > 200)
            ctx_.error("/coins", "expected a whole number of coins from 0 to 200, not " +
                                     zl::describe_json(c));
        else
            coins = int(c.get<int64_t>());
    }
    for (int i = 0; i < coins; ++i) {
        // The divisor is kept at 1 or more for a single coin, which then stands at 30. With the
        // finish at 230, ten coins are 20 apart, from 30 to 210. Coins are not moved off jumps:
        // surface() hangs them over the gap or the bridge.
        const double cx = 30 + (finish_ - 50) * i / std::max(1, coins - 1);
        objects.push_back(
            {{"template", "score_coin"}, {"position", pos(cx, track_.surface(cx) + 1.8)}});
    }
}

// Props on the ground: [{"cow": x}, {"box": x}, {"chicken": x}].
void Expansion::props(json& objects) {
    if (!level_.contains("props")) return;
    const json& list = level_["props"];
    if (!list.is_array()) {
        ctx_.error("/props", "expected a list of props ({\"cow\": x}, {\"box\": x}...)");
        return;
    }
    struct P {
        const char* name;
        double up;  // the template's origin above the ground
    };
    static const P kinds[] = {{"cow", 0}, {"chicken", 0}, {"box", 0.45}};
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string at = "/props/" + std::to_string(i);
        const json& p = list[i];
        // With exactly one field, p.begin() below is sure to be the prop's name and its x.
        if (!p.is_object() || p.size() != 1) {
            ctx_.error(at, "expected one prop {\"cow\"|\"chicken\"|\"box\": x}, not " +
                               zl::describe_json(p));
            continue;
        }
        const P* k = nullptr;
        for (const P& c : kinds)
            if (p.begin().key() == c.name) k = &c;
        if (!k) {
            ctx_.error(at + "/" + p.begin().key(),
                       "no prop \"" + p.begin().key() + "\" (cow, chicken, box)");
            continue;
        }
        auto x = number(p, k->name, at, 0, finish_, true);
        if (!x) continue;
        // The x is used as written, on ground() and not surface(), so a prop placed in the middle
        // of a gap stands on the pit's floor.
        objects.push_back({{"template", std::string("score_") + k->name},
                           {"position", pos(*x, track_.ground(*x) + k->up)}});
    }
}

// The captions go on the stage's card ("Canvas/captions").
void Expansion::captions(json& stage_overrides) {
    // With no captions in the level the stage's card is left as its template has it.
    if (track_.captions().empty()) return;
    json list = json::array();
    for (const Caption& c : track_.captions())
        list.push_back({{"from", r2(c.from)}, {"to", r2(c.to)}, {"text", c.text}});
    stage_overrides["Canvas/captions"] = {
        {"components", {{"score_captions", {{"captions", list}}}}}};
}

json Expansion::scene(const json& themes) {
    // Stays null when the theme is missing or unknown. stage() then lays the default ground and
    // sets only the colours given by the level.
    json theme;
    if (!level_.contains("theme") || !level_["theme"].is_string()) {
        ctx_.error("/theme", "missing (a theme of content/" + std::string(kThemes) + ")");
    } else {
        const std::string name = level_["theme"].get<std::string>();
        const json* list =
            themes.is_object() && themes.contains("themes") && themes["themes"].is_object()
                ? &themes["themes"]
                : nullptr;
        // Without a list of themes nothing is said here, as check_themes() reports that.
        if (list && list->contains(name)) {
            theme = (*list)[name];
        } else if (list) {
            std::string known;
            for (auto it = list->begin(); it != list->end(); ++it)
                known += (known.empty() ? "" : ", ") + it.key();
            ctx_.error("/theme",
                       "no theme \"" + name + "\" in content/" + kThemes + " (" + known + ")");
        }
    }
    json objects = json::array();
    stage(objects, theme);
    // The reference into objects is used only during this call. The calls after it add to the
    // array, which may move its elements.
    captions(objects[0]["overrides"]);
    pickups(objects);
    props(objects);
    // The height is that of the last piece's end, which the run-out keeps level.
    objects.push_back(
        {{"template", "score_finish"}, {"name", "finish"}, {"position", pos(finish_, track_.h())}});
    return {{"format", 1}, {"objects", objects}};
}

}  // namespace

std::optional<json> ScoreLevel::expand(const json& level, zl::ExpandContext& ctx) {
    const zl::ContentLibrary& content = ctx.content();
    // The themes are read before the level is looked at, so their mistakes are reported even for a
    // level that cannot be expanded. The result may be null, in which case scene() gets a null
    // json.
    const json* themes = ctx.data(kThemes, [&content](const json& j, const std::string& file,
                                                      std::vector<std::string>& errors) {
        check_themes(j, file, content, errors);
    });
    if (!level.is_object()) {
        ctx.error("", "expected a score level {\"format\": 1, \"expand\": \"score\", ...}");
        return std::nullopt;
    }
    Expansion x(level, ctx);
    x.keys();
    // Only the pieces can stop the expansion at this point, as everything in the scene is placed
    // along the track.
    if (!x.pieces()) return std::nullopt;
    return x.scene(themes ? *themes : json());
}

}  // namespace zulan
