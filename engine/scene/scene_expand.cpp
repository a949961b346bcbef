/*
 * Turns a short scene into an ordinary one and edits scene JSON before it is built. expand_scene
 * looks the scene's kind up in the global registry, so kinds must be added before such a scene is
 * read, then runs the expander and checks the shape of what it returns. The expander reports
 * through an ExpandContext, which appends to the caller's error list and counts its own share. The
 * helpers at the end change the scene in place, skipping and reporting entries that do not fit.
 */
#include "engine/scene/scene_expand.hpp"

#include "engine/scene/content.hpp"

namespace zl {

int ExpandContext::build_index() const {
    const SceneInfo* s = content_.scene_by_name(scene_);
    return s ? s->index : -1;
}

// The count and the list grow together. The list may already hold the caller's earlier messages,
// so only the count tells how this expansion went. An empty path is written as "/".
void ExpandContext::error(const std::string& path, const std::string& message) {
    ++count_;
    errors_.push_back(file_ + ": " + (path.empty() ? "/" : path) + ": " + message);
}

const json* ExpandContext::data(
    const std::string& relative_path,
    const std::function<void(const json&, const std::string&, std::vector<std::string>&)>& check,
    bool* clean) {
    // data_file appends to the list directly, past error(), so its messages are counted by the
    // difference: 2 before and 5 after add 3. Asking for the same bad file again counts them
    // again.
    size_t before = errors_.size();
    const json* j = content_.data_file(relative_path, errors_, check, clean);
    count_ += errors_.size() - before;
    return j;
}

SceneExpanders& SceneExpanders::global() {
    // Made on first use, so kinds can be registered from static initializers in other source files
    // whatever order those run in.
    static SceneExpanders g;
    return g;
}

void SceneExpanders::add(std::string kind, SceneExpander fn) {
    // Adding a kind a second time replaces its expander.
    kinds_[std::move(kind)] = fn;
}

// The pointer leads into the map and stays good while other kinds are added, since map nodes do
// not move.
const SceneExpander* SceneExpanders::find(std::string_view kind) const {
    auto it = kinds_.find(kind);
    return it == kinds_.end() ? nullptr : &it->second;
}

std::optional<json> expand_scene(const json& scene, const ContentLibrary& content,
                                 const std::string& file, const std::string& scene_name,
                                 std::vector<std::string>& errors) {
    // Anything without "expand", even a value that is not an object, comes back as a copy; its
    // format is not checked here.
    if (!scene.is_object() || !scene.contains("expand")) return scene;
    ExpandContext ctx(content, file, scene_name, errors);
    const json& kind = scene["expand"];
    if (!kind.is_string()) {
        ctx.error("/expand", "expected the name of a scene kind");
        return std::nullopt;
    }
    const SceneExpander* fn = SceneExpanders::global().find(kind.get<std::string>());
    if (!fn) {
        ctx.error("/expand", "no scene kind \"" + kind.get<std::string>() + "\"");
        return std::nullopt;
    }
    // A wrong format is reported but does not stop the expansion, so the file's other errors turn
    // up in the same run.
    if (!is_content_format(scene))
        ctx.error("/format", "expected " + std::to_string(kContentFormat));
    auto out = (*fn)(scene, ctx);
    // An expander that returned nullopt passes straight through without a further message. One
    // that did return something must have made an object with an "objects" array.
    if (out && (!out->is_object() || !out->contains("objects") || !(*out)["objects"].is_array())) {
        ctx.error("/expand", "the \"" + kind.get<std::string>() + "\" kind made no scene");
        return std::nullopt;
    }
    return out;
}

namespace {

// Takes one name off the path per level: "Canvas/hud/txt_coin" looks for "Canvas" in this list,
// then for "hud/txt_coin" among its children. For the last name, the first match in list order
// wins.
json* find_in(json& list, std::string_view path) {
    if (!list.is_array()) return nullptr;
    size_t slash = path.find('/');
    // Without a slash the position is npos, and substr then takes the whole path.
    std::string_view first = path.substr(0, slash);
    for (auto& o : list) {
        if (!o.is_object() || !o.contains("name") || o["name"] != first) continue;
        if (slash == std::string_view::npos) return &o;
        if (!o.contains("children")) return nullptr;
        if (json* hit = find_in(o["children"], path.substr(slash + 1))) return hit;
    }
    return nullptr;
}

// The keys an override may replace outright. "name" and "children" are not among them, so applying
// one override cannot change the paths by which the next ones find their objects.
bool overridable(const std::string& key) {
    for (const char* k : {"active", "position", "rotation", "scale", "tag", "layer"})
        if (key == k) return true;
    return false;
}

}  // namespace

// The result points into `scene`. Appending to an array that holds the object may move it, so look
// it up again after such a change.
json* find_scene_object(json& scene, std::string_view path) {
    if (!scene.is_object() || !scene.contains("objects")) return nullptr;
    return find_in(scene["objects"], path);
}

void apply_scene_overrides(json& scene, const json& overrides, const std::string& at,
                           ExpandContext& ctx) {
    if (!overrides.is_object()) {
        ctx.error(at, "expected {\"<object path>\": {...}}");
        return;
    }
    // A bad entry is reported and skipped while the rest still apply, so a scene may come out
    // partly overridden.
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        std::string p = at + "/" + it.key();
        json* target = find_scene_object(scene, it.key());
        if (!target) {
            ctx.error(p, "no object \"" + it.key() + "\" in the scene");
            continue;
        }
        if (!it.value().is_object()) {
            ctx.error(p, "expected an object");
            continue;
        }
        // An object built from a template takes component changes as overrides of its root.
        bool instance = target->contains("template");
        for (auto f = it.value().begin(); f != it.value().end(); ++f) {
            if (f.key() == "components") {
                if (!f.value().is_object()) {
                    ctx.error(p + "/components", "expected {\"Type\": {field: value}}");
                    continue;
                }
                for (auto c = f.value().begin(); c != f.value().end(); ++c) {
                    std::string cp = p + "/components/" + c.key();
                    if (!c.value().is_object()) {
                        ctx.error(cp, "expected {field: value}");
                        continue;
                    }
                    if (instance) {
                        // The builder checks the template's components when it applies this.
                        // (Overrides of the object's own that are not objects are the
                        // builder's to report; they take no more.)
                        json* dst = target;
                        // Walks down to overrides / "." / components, where "." is the instance's
                        // root. operator[] adds a missing key as null, which is then made an empty
                        // object, so absent levels are created on the way.
                        for (const char* k : {"overrides", ".", "components"}) {
                            json& next = (*dst)[k];
                            if (next.is_null()) next = json::object();
                            dst = next.is_object() ? &next : nullptr;
                            if (!dst) break;
                        }
                        if (!dst) continue;
                        json& comp = (*dst)[c.key()];
                        if (!comp.is_object()) comp = json::object();
                        // Merges one level deep: {"a": 1, "b": [1, 2]} updated with {"b": [3]}
                        // gives {"a": 1, "b": [3]}. Fields set by an earlier override stay unless
                        // named again.
                        comp.update(c.value());
                        continue;
                    }
                    // An object written out in full lists its components as an array of {"type":
                    // ...}. The first of the wanted type is changed; further ones of that type are
                    // left alone.
                    json* comp = nullptr;
                    if (target->contains("components") && (*target)["components"].is_array())
                        for (auto& e : (*target)["components"])
                            if (e.is_object() && e.contains("type") && e["type"] == c.key()) {
                                comp = &e;
                                break;
                            }
                    if (!comp) {
                        ctx.error(cp, "object \"" + it.key() + "\" has no component " + c.key());
                        continue;
                    }
                    comp->update(c.value());
                }
            } else if (overridable(f.key())) {
                (*target)[f.key()] = f.value();
            } else {
                ctx.error(p + "/" + f.key(), "cannot override \"" + f.key() + "\"");
            }
        }
    }
}

void add_scene_children(json& scene, const json& additions, const std::string& at,
                        ExpandContext& ctx) {
    if (!additions.is_object()) {
        ctx.error(at, "expected {\"<object path>\": [OBJECT, ...]}");
        return;
    }
    // Keys come in sorted order, so "Canvas" is handled before "Canvas/hud", and a later entry can
    // add to an object that an earlier one brought in. The target is looked up afresh each time
    // because appending may move objects.
    for (auto it = additions.begin(); it != additions.end(); ++it) {
        std::string p = at + "/" + it.key();
        json* target = find_scene_object(scene, it.key());
        if (!target) {
            ctx.error(p, "no object \"" + it.key() + "\" in the scene");
            continue;
        }
        if (!it.value().is_array()) {
            ctx.error(p, "expected a list of objects");
            continue;
        }
        json& kids = (*target)["children"];
        // A missing "children" comes out of operator[] as null and becomes an empty list here.
        if (!kids.is_array()) kids = json::array();
        for (auto& o : it.value()) kids.push_back(o);
    }
}

}  // namespace zl
