/*
 * Turns controller JSON into indexed data: the JSON is read into plain Raw records, which
 * parse_animation_controller then checks and converts. Parameters come first, then states, then
 * transitions, because a transition stores indices into the other two lists. A bad entry is
 * reported and either dropped or given a fallback, and reading goes on; the result is null when no
 * state survives. ControllerLibrary keeps each outcome by name, null included, and logs the
 * collected errors.
 */
#include "engine/anim/animation_controller.hpp"

#include <cmath>

#include "engine/core/fields.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/content.hpp"

namespace zl {

namespace {

// Clip times meet frame times within this much: frame times add up in float steps.
constexpr double kTimeSlack = 1e-6;

// The file as written; checked and turned into an AnimationController afterwards.
struct RawParam {
    std::string name;
    // A parameter written without a type is a bool.
    std::string type = "bool";
    bool default_value = false;
    static void describe(RecordDescribe<RawParam>& d) {
        d.field("name", &RawParam::name)
            .field("type", &RawParam::type)
            .field("default", &RawParam::default_value);
    }
};

struct RawClip {
    std::string target;
    std::vector<std::string> frames;
    float frame_duration = 0.1f;  // seconds per frame, unless durations are given
    std::vector<float> durations;
    bool loop = true;
    static void describe(RecordDescribe<RawClip>& d) {
        d.field("target", &RawClip::target)
            .field("frames", &RawClip::frames)
            .field("frame_duration", &RawClip::frame_duration)
            .field("durations", &RawClip::durations)
            .field("loop", &RawClip::loop);
    }
};

struct RawEvent {
    float time = 0;
    std::string handler;
    // Kept as JSON because its type decides the handler argument's type; it stays null when the
    // file gives none.
    json arg;
    static void describe(RecordDescribe<RawEvent>& d) {
        d.field("time", &RawEvent::time)
            .field("handler", &RawEvent::handler)
            .field("arg", &RawEvent::arg);
    }
};

struct RawState {
    std::string name;
    RawClip clip;
    std::vector<RawClip> tracks;
    float speed = 1;
    std::vector<RawEvent> events;
    // Kept as JSON because an entry may be a bare name or an object with its own settings.
    std::vector<json> behaviours;
    static void describe(RecordDescribe<RawState>& d) {
        d.field("name", &RawState::name)
            .field("clip", &RawState::clip)
            .field("tracks", &RawState::tracks)
            .field("speed", &RawState::speed)
            .field("events", &RawState::events)
            .field("behaviours", &RawState::behaviours);
    }
};

struct RawCondition {
    std::string parameter;
    bool value = true;
    static void describe(RecordDescribe<RawCondition>& d) {
        d.field("parameter", &RawCondition::parameter).field("value", &RawCondition::value);
    }
};

struct RawTransition {
    std::string from;
    std::string to;
    std::vector<RawCondition> conditions;
    json exit_time;  // true, false or a normalised time
    float duration = 0;
    static void describe(RecordDescribe<RawTransition>& d) {
        d.field("from", &RawTransition::from)
            .field("to", &RawTransition::to)
            .field("conditions", &RawTransition::conditions)
            .field("exit_time", &RawTransition::exit_time)
            .field("duration", &RawTransition::duration);
    }
};

struct RawController {
    int format = 1;
    std::vector<RawParam> parameters;
    std::string default_state;
    std::vector<RawState> states;
    std::vector<RawTransition> transitions;
    static void describe(RecordDescribe<RawController>& d) {
        d.field("format", &RawController::format)
            .field("parameters", &RawController::parameters)
            .field("default_state", &RawController::default_state)
            .field("states", &RawController::states)
            .field("transitions", &RawController::transitions);
    }
};

// Turns frame lengths into start times by a running sum: durations of 0.1, 0.2 and 0.3 give starts
// 0, 0.1 and 0.3 and a length of 0.6. A clip without frames gets no starts and length 0.
AnimClip build_clip(const RawClip& raw, ReadContext& ctx, const std::string& path) {
    AnimClip c;
    c.target = raw.target;
    c.loop = raw.loop;
    c.sprites = raw.frames;
    if (!raw.durations.empty() && raw.durations.size() != raw.frames.size())
        ctx.error(path + "/durations", "has " + std::to_string(raw.durations.size()) +
                                           " entries for " + std::to_string(raw.frames.size()) +
                                           " frames; using frame_duration");
    // A list of the wrong size is ignored as a whole, since there is no telling which frame an
    // entry belongs to; all frames then last frame_duration.
    bool per_frame = !raw.durations.empty() && raw.durations.size() == raw.frames.size();
    double t = 0;
    for (size_t i = 0; i < raw.frames.size(); ++i) {
        float d = per_frame ? raw.durations[i] : raw.frame_duration;
        // Written as !(d > 0) so that NaN fails too; infinity needs the second test. With lengths
        // above zero, a clip that has frames also has a positive length.
        if (!(d > 0) || !std::isfinite(d)) {
            ctx.error(path + (per_frame ? "/durations/" + std::to_string(i) : "/frame_duration"),
                      "a frame lasts a positive number of seconds; using 0.1");
            d = 0.1f;
        }
        c.starts.push_back(t);
        t += d;
    }
    c.length = t;
    return c;
}

HandlerArg event_arg(const json& a, ReadContext& ctx, const std::string& path) {
    if (a.is_null()) return {};
    // Integers are tested first because is_number() is true for them as well: 3 arrives as an int,
    // 3.0 as a float.
    if (a.is_number_integer()) return int(a.get<int64_t>());
    if (a.is_number()) return a.get<float>();
    if (a.is_string()) return a.get<std::string>();
    ctx.error(path, "an event argument is a number or a string, got " + describe_json(a));
    return {};
}

}  // namespace

int AnimClip::frame_at(double t) const {
    if (sprites.empty()) return -1;
    // Also keeps a zero length away from fmod below, which would return NaN.
    if (length <= 0) return 0;
    if (loop) {
        t = std::fmod(t, length);
        // fmod keeps the sign of its first argument, so a negative time is still negative here; it
        // shows the loop's start.
        if (t < 0) t = 0;
        // A time a hair short of a full loop is the loop's start.
        if (length - t <= kTimeSlack) t = 0;
    } else if (t >= length) {
        return int(sprites.size()) - 1;
    }
    // Finds the last frame that has begun. The slack lets a time just short of a frame's start
    // count as having reached it, so rounding doesn't hold the old frame for one more step.
    int i = 0;
    while (i + 1 < int(starts.size()) && starts[i + 1] <= t + kTimeSlack) ++i;
    return i;
}

// Returns the first match, or -1, which is also the value of AnimTransition::kAny; callers must
// test for a miss before storing the result as a transition's source.
int AnimationController::state_index(std::string_view n) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return int(i);
    return -1;
}

int AnimationController::param_index(std::string_view n) const {
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].name == n) return int(i);
    return -1;
}

std::shared_ptr<const AnimationController> parse_animation_controller(
    const json& j, const std::string& name, const std::string& file,
    std::vector<std::string>& errors) {
    ReadContext ctx;
    ctx.file = file;
    ctx.errors = &errors;
    RawController raw;
    Codec<RawController>::read(j, raw, ctx, "");
    // An unknown format is reported, but the fields are still read as format 1.
    if (raw.format != 1) ctx.error("/format", "unknown format " + std::to_string(raw.format));

    auto c = std::make_shared<AnimationController>();
    c->name = name;
    for (size_t i = 0; i < raw.parameters.size(); ++i) {
        auto& p = raw.parameters[i];
        std::string path = "/parameters/" + std::to_string(i);
        AnimParam out;
        out.name = p.name;
        out.default_value = p.default_value;
        if (p.type == "bool")
            out.kind = AnimParamKind::Bool;
        else if (p.type == "trigger")
            out.kind = AnimParamKind::Trigger;
        else {
            ctx.error(path + "/type", "expected bool or trigger, got \"" + p.type + "\"");
            continue;
        }
        // The search covers the parameters kept so far, so the first of two equal names wins.
        // Dropped entries take no index, which is why conditions are resolved against c->params
        // and not against the raw list.
        if (p.name.empty() || c->param_index(p.name) >= 0) {
            ctx.error(path + "/name", p.name.empty() ? "a parameter needs a name"
                                                     : "parameter \"" + p.name + "\" listed twice");
            continue;
        }
        c->params.push_back(std::move(out));
    }

    for (size_t i = 0; i < raw.states.size(); ++i) {
        auto& s = raw.states[i];
        std::string path = "/states/" + std::to_string(i);
        if (s.name.empty() || c->state_index(s.name) >= 0) {
            ctx.error(path + "/name", s.name.empty() ? "a state needs a name"
                                                     : "state \"" + s.name + "\" listed twice");
            continue;
        }
        AnimState st;
        st.name = s.name;
        st.speed = s.speed;
        // Zero is allowed; negative, NaN and infinite speeds fall back to 1.
        if (!(s.speed >= 0) || !std::isfinite(s.speed)) {
            ctx.error(path + "/speed", "speed is zero or more; using 1");
            st.speed = 1;
        }
        // The main clip must be built before the events, whose times are checked against its
        // length; the lengths of the tracks play no part.
        st.clip = build_clip(s.clip, ctx, path + "/clip");
        for (size_t k = 0; k < s.tracks.size(); ++k)
            st.tracks.push_back(
                build_clip(s.tracks[k], ctx, path + "/tracks/" + std::to_string(k)));
        for (size_t e = 0; e < s.events.size(); ++e) {
            auto& ev = s.events[e];
            std::string epath = path + "/events/" + std::to_string(e);
            if (ev.handler.empty()) {
                ctx.error(epath + "/handler", "an event needs a handler name");
                continue;
            }
            AnimEvent out;
            out.handler = ev.handler;
            out.arg = event_arg(ev.arg, ctx, epath + "/arg");
            out.time = ev.time;
            // The slack accepts an event placed right at the clip's end although the float time
            // and the summed length may round differently.
            if (!(ev.time >= 0) || ev.time > st.clip.length + kTimeSlack) {
                ctx.error(epath + "/time", "outside the clip (0 to " +
                                               std::to_string(st.clip.length) + " s); clamped");
                // NaN and infinity become 0 before the clamp. In a 0.6 s clip a time of 2.5
                // becomes 0.6, and in a clip without frames it becomes 0.
                out.time = std::clamp(double(std::isfinite(ev.time) ? ev.time : 0.0f), 0.0,
                                      st.clip.length);
            }
            st.events.push_back(std::move(out));
        }
        for (size_t b = 0; b < s.behaviours.size(); ++b) {
            auto& bj = s.behaviours[b];
            AnimBehaviourEntry entry;
            if (bj.is_string())
                entry.type = bj.get<std::string>();
            else if (bj.is_object() && bj.contains("type") && bj["type"].is_string())
                entry.type = bj["type"].get<std::string>();
            // Still empty when the entry has the wrong shape or its type is an empty string.
            if (entry.type.empty()) {
                ctx.error(path + "/behaviours/" + std::to_string(b),
                          "expected a behaviour name or {\"type\": name, ...}");
                continue;
            }
            // The whole entry is kept, so params is a JSON string when the behaviour was given as
            // a bare name.
            entry.params = bj;
            st.behaviours.push_back(std::move(entry));
        }
        c->states.push_back(std::move(st));
    }
    // Checked before the default state is chosen, since the fallback there reads states[0].
    if (c->states.empty()) {
        ctx.error("/states", "a controller needs at least one state");
        return nullptr;
    }
    // The first state kept is the default when the file names none or names one that doesn't
    // exist.
    c->default_state = 0;
    if (!raw.default_state.empty()) {
        int d = c->state_index(raw.default_state);
        if (d < 0)
            ctx.error("/default_state", "no state \"" + raw.default_state + "\"; using \"" +
                                            c->states[0].name + "\"");
        else
            c->default_state = d;
    }

    for (size_t i = 0; i < raw.transitions.size(); ++i) {
        auto& t = raw.transitions[i];
        std::string path = "/transitions/" + std::to_string(i);
        AnimTransition out;
        out.duration = t.duration;
        // "any" is tested before the state names, so as a source it means kAny even if a state is
        // called that. A failed lookup also gives -1, so the branch below must drop the
        // transition, or a misspelt name would turn it into one from any state.
        if (t.from == "any")
            out.from = AnimTransition::kAny;
        else if ((out.from = c->state_index(t.from)) < 0) {
            ctx.error(path + "/from", "no state \"" + t.from + "\"; transition dropped");
            continue;
        }
        if ((out.to = c->state_index(t.to)) < 0) {
            ctx.error(path + "/to", "no state \"" + t.to + "\"; transition dropped");
            continue;
        }
        bool ok = true;
        for (size_t k = 0; k < t.conditions.size(); ++k) {
            int p = c->param_index(t.conditions[k].parameter);
            if (p < 0) {
                ctx.error(path + "/conditions/" + std::to_string(k) + "/parameter",
                          "no parameter \"" + t.conditions[k].parameter + "\"; transition dropped");
                // One unknown parameter drops the whole transition: leaving out just that
                // condition would let it fire more easily than written. The flag is needed because
                // break leaves only the inner loop.
                ok = false;
                break;
            }
            out.conditions.push_back({p, t.conditions[k].value});
        }
        if (!ok) continue;
        // true waits for the clip's end (1), false means no wait (-1), and a number from 0 up is
        // used as given, so 0.5 is halfway. A missing value keeps the default of -1; a negative
        // number or another type is reported and keeps it too.
        if (t.exit_time.is_boolean())
            out.exit_time = t.exit_time.get<bool>() ? 1.0f : -1.0f;
        else if (t.exit_time.is_number() && t.exit_time.get<float>() >= 0)
            out.exit_time = t.exit_time.get<float>();
        else if (!t.exit_time.is_null())
            ctx.error(path + "/exit_time", "expected true, false or a normalised time, got " +
                                               describe_json(t.exit_time));
        // Such a transition would have nothing to wait for. This comes after exit_time is
        // resolved, so a rejected exit_time with no conditions ends here as well.
        if (out.exit_time < 0 && out.conditions.empty()) {
            ctx.error(path, "a transition needs conditions or an exit time; dropped");
            continue;
        }
        c->transitions.push_back(std::move(out));
    }
    return c;
}

std::shared_ptr<const AnimationController> ControllerLibrary::get(const std::string& name) {
    auto it = cache_.find(name);
    // A null entry is a hit too: a name that failed earlier is neither read nor logged again until
    // clear() or add(), even if set_root() has changed the folder since.
    if (it != cache_.end()) return it->second;
    std::shared_ptr<const AnimationController> c;
    std::vector<std::string> errors;
    if (root_.empty()) {
        errors.push_back("animation controller \"" + name +
                         "\": no content folder to read it from");
    } else {
        auto file = root_ / "animations" / (name + ".json");
        // The error_code overload reports a file system failure as "not found" instead of
        // throwing.
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) {
            errors.push_back("animation controller \"" + name + "\" not found (" + file.string() +
                             ")");
        } else if (auto j = read_json_file(file, errors)) {
            c = parse_animation_controller(*j, name, file.string(), errors);
        }
    }
    // Logged even when a controller was built, since entries may have been dropped or replaced on
    // the way.
    for (auto& e : errors) log::error("{}", e);
    cache_[name] = c;
    return c;
}

bool ControllerLibrary::add(const std::string& name, const json& j) {
    std::vector<std::string> errors;
    auto c = parse_animation_controller(j, name, "(memory " + name + ")", errors);
    for (auto& e : errors) log::error("{}", e);
    // Stored even when parsing gave null, so a failed add() replaces a working controller and
    // later get() calls return null without trying the file. Holders of the old shared_ptr keep
    // their copy alive.
    cache_[name] = c;
    return c != nullptr;
}

}  // namespace zl
