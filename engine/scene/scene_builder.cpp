/*
 * Builds GameObject trees from JSON, for whole scenes and for single templates. build_object()
 * recurses through an object and its children, while references to other objects are queued in a
 * Scope, one for the scene and one for each template being built. resolve() then sets the
 * references of one Scope, validates its components and passes the messages on. A nested template
 * is resolved before the file that instances it continues, so the template's own paths are looked
 * up inside it. Messages from all scopes wait together in local_errors_ until the next resolve().
 */
#include "engine/scene/scene_builder.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/scene/content.hpp"

namespace zl {

// Templates that instance themselves (directly or not) stop here instead of recursing forever.
constexpr int kMaxDepth = 32;

// The bookkeeping for one file while it is being built. A template sets root and a scene fills
// roots; resolve() looks at root to decide how paths are searched.
struct SceneBuilder::Scope {
    std::string file;
    GameObject* root = nullptr;                      // a template's root
    std::vector<std::shared_ptr<GameObject>> roots;  // a scene's roots
    // Queued through ReadContext::defer while values are read, because a target may stand later in
    // the file than the reference to it.
    std::vector<PendingRef> refs;
    // Components to validate after the references resolve, with their JSON paths.
    std::vector<std::pair<std::weak_ptr<Component>, std::string>> checks;
    // A template named here may not be instanced again further in. A scene's own scope starts with
    // an empty chain.
    std::vector<std::string> chain;  // templates being built, outermost first
};

SceneBuilder::SceneBuilder(World& world, std::vector<std::string>* errors)
    : world_(world), errors_(errors) {}

// Defined here because deleting the unique_ptr<Scope> needs the full type, which the header only
// declares.
SceneBuilder::~SceneBuilder() = default;

// The count goes up whether the message is collected or logged, since ok() relies on it. Messages
// still waiting in local_errors_ are not counted yet, so ask ok() after finish_scene() or
// instantiate().
void SceneBuilder::report(const std::string& message) {
    ++error_count_;
    if (errors_)
        errors_->push_back(message);
    else
        log::error("{}", message);
}

// Makes the reader's view of one scope. The defer callback holds the scope by reference, so the
// context must not be used after that scope is gone. Without content in the world, ctx.content is
// null.
ReadContext SceneBuilder::context(Scope& scope) {
    ReadContext ctx;
    ctx.file = scope.file;
    ctx.errors = &local_errors_;
    ctx.content = world_.has_content() ? &world_.content() : nullptr;
    ctx.defer = [&scope](PendingRef r) { scope.refs.push_back(std::move(r)); };
    return ctx;
}

namespace {

// "template" and "overrides" are accepted only on an instance, so "overrides" on an object without
// "template" is reported as an unknown key.
bool known_key(const std::string& k, bool is_instance) {
    static const char* plain[] = {"name",     "tag",   "layer",      "active",  "position",
                                  "rotation", "scale", "components", "children"};
    for (auto* p : plain)
        if (k == p) return true;
    if (is_instance && (k == "template" || k == "overrides")) return true;
    return false;
}

// Looks up a path from a scene's roots. "Canvas/hud/txt_coin" is split at the first slash: a root
// named "Canvas" is sought, then "hud/txt_coin" below it. Root names may repeat: if the rest of
// the path is not under the first match, later roots of that name are tried.
GameObject* find_in_scope_roots(const std::vector<std::shared_ptr<GameObject>>& roots,
                                const std::string& path) {
    size_t slash = path.find('/');
    std::string first = path.substr(0, slash);
    for (auto& r : roots) {
        if (r->name != first) continue;
        if (slash == std::string::npos) return r.get();
        if (auto* o = r->find_child(path.substr(slash + 1))) return o;
    }
    return nullptr;
}

}  // namespace

// Applies the plain values of an object. It serves fresh objects, instances, where only the keys
// present replace what the template set, and overrides. "components", "children", "template" and
// "overrides" are known keys that no branch handles, because build_object() deals with them.
void SceneBuilder::apply_properties(GameObject& o, const json& desc, const std::string& path,
                                    Scope& scope, bool is_instance) {
    ReadContext ctx = context(scope);
    const ProjectSettings* settings = world_.has_content() ? &world_.content().settings() : nullptr;
    for (auto it = desc.begin(); it != desc.end(); ++it) {
        const std::string& k = it.key();
        const json& v = it.value();
        std::string p = path + "/" + k;
        if (!known_key(k, is_instance)) {
            ctx.error(p, "unknown key \"" + k + "\"");
        } else if (k == "name") {
            Codec<std::string>::read(v, o.name, ctx, p);
        } else if (k == "tag") {
            // The tag is stored before it is checked, so an unlisted tag is reported but stays on
            // the object. Without content there is no list to check against.
            Codec<std::string>::read(v, o.tag, ctx, p);
            if (settings && !settings->has_tag(o.tag))
                ctx.error(p, "tag \"" + o.tag + "\" is not in the project's tags");
        } else if (k == "layer") {
            std::string layer;
            Codec<std::string>::read(v, layer, ctx, p);
            // Without project settings only "Default" is known, as layer 0. An unknown name gives
            // a negative index, which is reported and leaves o.layer as it was.
            int idx = settings ? settings->layer_index(layer) : (layer == "Default" ? 0 : -1);
            if (idx < 0)
                ctx.error(p, "physics layer \"" + layer + "\" is not in the project's layers");
            else
                o.layer = idx;
        } else if (k == "active") {
            bool a = true;
            Codec<bool>::read(v, a, ctx, p);
            o.set_active(a);
        } else if (k == "position") {
            // Three numbers also set the second argument of set_local_position(): [1, 2, 5] gives
            // the point (1, 2) and 5. Other shapes go to the Vec2 reader.
            if (v.is_array() && v.size() == 3 && v[0].is_number() && v[1].is_number() &&
                v[2].is_number()) {
                o.set_local_position({v[0].get<float>(), v[1].get<float>()}, v[2].get<float>());
            } else {
                Vec2 pos;
                Codec<Vec2>::read(v, pos, ctx, p);
                o.set_local_position(pos);
            }
        } else if (k == "rotation") {
            float r = 0;
            Codec<float>::read(v, r, ctx, p);
            o.set_local_rotation(r);
        } else if (k == "scale") {
            Vec2 s{1, 1};
            // A single number scales both axes: 2 becomes {2, 2}.
            if (v.is_number())
                s = {v.get<float>(), v.get<float>()};
            else
                Codec<Vec2>::read(v, s, ctx, p);
            o.set_local_scale(s);
        }
    }
}

// Creates each listed component, reads its fields and attaches it. A faulty entry is reported and
// skipped, and an unknown field costs only that field, so one pass can report many mistakes.
void SceneBuilder::add_components(GameObject& o, const json& list, const std::string& path,
                                  Scope& scope) {
    ReadContext ctx = context(scope);
    if (!list.is_array()) {
        ctx.error(path, "expected a list of components");
        return;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const json& e = list[i];
        std::string p = path + "/" + std::to_string(i);
        if (!e.is_object() || !e.contains("type") || !e["type"].is_string()) {
            ctx.error(p, "a component needs \"type\"");
            continue;
        }
        std::string type_name = e["type"].get<std::string>();
        const TypeInfo* t = Registry::global().find(type_name);
        if (!t) {
            ctx.error(p + "/type", "unknown component type \"" + type_name + "\"");
            continue;
        }
        auto c = t->create();
        for (auto it = e.begin(); it != e.end(); ++it) {
            const std::string& k = it.key();
            if (k == "type") continue;
            if (k == "enabled") {
                bool en = true;
                Codec<bool>::read(it.value(), en, ctx, p + "/enabled");
                c->set_enabled(en);
                continue;
            }
            const FieldInfo* f = t->field(k);
            if (!f) {
                ctx.error(p + "/" + k, "unknown field \"" + k + "\" of " + type_name);
                continue;
            }
            f->read(*c, it.value(), ctx, p + "/" + k);
        }
        // This must come before add_component(), since c is moved from there. The check holds a
        // weak pointer and so does not keep the component alive.
        scope.checks.emplace_back(c, p);
        o.add_component(std::move(c), t);
    }
}

// Changes objects inside a finished template instance. The scope is that of the file holding the
// overrides, so a reference given here is looked up in that file, unlike the template's own
// references, and messages name that file too.
void SceneBuilder::apply_overrides(GameObject& root, const json& overrides, const std::string& path,
                                   Scope& scope) {
    ReadContext ctx = context(scope);
    if (!overrides.is_object()) {
        ctx.error(path, "expected an object of paths");
        return;
    }
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        std::string p = path + "/" + it.key();
        // "." is the instance's root; other keys are paths below it.
        GameObject* target = it.key() == "." ? &root : root.find_child(it.key());
        if (!target) {
            ctx.error(p,
                      "no object \"" + it.key() + "\" in template \"" + root.template_name + "\"");
            continue;
        }
        const json& o = it.value();
        if (!o.is_object()) {
            ctx.error(p, "expected an object");
            continue;
        }
        // The plain keys are collected apart from the components, so that apply_properties() can
        // handle them as it does for any object.
        json props = json::object();
        for (auto f = o.begin(); f != o.end(); ++f) {
            if (f.key() != "components") {
                props[f.key()] = f.value();
                continue;
            }
            const json& comps = f.value();
            if (!comps.is_object()) {
                ctx.error(p + "/components", "expected {\"Type\": {field: value}}");
                continue;
            }
            for (auto c = comps.begin(); c != comps.end(); ++c) {
                std::string cp = p + "/components/" + c.key();
                Component* comp = target->get_by_type_name(c.key());
                if (!comp) {
                    ctx.error(cp, "object has no component " + c.key());
                    continue;
                }
                if (!c.value().is_object()) {
                    ctx.error(cp, "expected {field: value}");
                    continue;
                }
                for (auto v = c.value().begin(); v != c.value().end(); ++v) {
                    if (v.key() == "enabled") {
                        bool en = true;
                        Codec<bool>::read(v.value(), en, ctx, cp + "/enabled");
                        // "enabled" is a setting of every component and not one of its type's
                        // fields, so it is handled before the field lookup, as in
                        // add_components().
                        comp->set_enabled(en);
                        continue;
                    }
                    const FieldInfo* fi = comp->type()->field(v.key());
                    if (!fi) {
                        ctx.error(cp + "/" + v.key(),
                                  "unknown field \"" + v.key() + "\" of " + c.key());
                        continue;
                    }
                    fi->read(*comp, v.value(), ctx, cp + "/" + v.key());
                }
                // Overridden values are checked again in this file's scope.
                scope.checks.emplace_back(comp->weak_from_this(), cp);
            }
        }
        // Passing false rules out "template" and "overrides" here. "children" is a known key and
        // has to be refused by name.
        for (auto k = props.begin(); k != props.end(); ++k)
            if (!known_key(k.key(), false) || k.key() == "children")
                ctx.error(p + "/" + k.key(), "cannot override \"" + k.key() + "\"");
        props.erase("children");
        apply_properties(*target, props, p, scope, false);
    }
}

// Builds one object with everything below it, or returns null when desc is not an object or lies
// too deep. Order matters for an instance: the template comes first, then the instance's own
// values, then its extra children, and overrides last. Overrides therefore win over the instance's
// own values and can also reach the children it adds.
std::shared_ptr<GameObject> SceneBuilder::build_object(const json& desc, const std::string& path,
                                                       Scope& scope, int depth) {
    ReadContext ctx = context(scope);
    if (!desc.is_object()) {
        ctx.error(path, "expected an object");
        return nullptr;
    }
    // Children count as well as templates. Roots start at depth 0, so objects down to depth 32 are
    // built and one at depth 33 is refused.
    if (depth > kMaxDepth) {
        ctx.error(path, "objects nest too deep (a template that contains itself?)");
        return nullptr;
    }
    std::shared_ptr<GameObject> obj;
    bool is_instance = desc.contains("template");
    if (is_instance) {
        std::string name;
        Codec<std::string>::read(desc["template"], name, ctx, path + "/template");
        const TemplateData* t =
            world_.has_content() ? world_.content().find_template(name) : nullptr;
        if (!t) {
            // The chain stops a cycle at the first repeated name: if A instances B and B instances
            // A, the chain is A, B when A comes up again, and that inner instance is refused.
            ctx.error(path + "/template", "unknown template \"" + name + "\"");
        } else if (std::find(scope.chain.begin(), scope.chain.end(), name) != scope.chain.end()) {
            ctx.error(path + "/template", "template \"" + name + "\" contains itself");
        } else {
            // The template gets its own scope, so its paths start at its own root and its messages
            // name its own file.
            Scope inner;
            inner.file = t->file;
            inner.chain = scope.chain;
            inner.chain.push_back(name);
            obj = build_object(t->object, "/object", inner, depth + 1);
            if (obj) {
                // resolve() needs the root to search from, so it is set first. Resolving now,
                // before the instance's values are applied, lets the template's paths match the
                // names it was written with, even if the instance renames an object.
                inner.root = obj.get();
                obj->template_name = name;
                resolve(inner);
            }
        }
        // A broken instance still gets an object, so the rest of the file keeps its layout.
        if (!obj) obj = std::make_shared<GameObject>(world_, name);
    } else {
        obj = std::make_shared<GameObject>(world_);
    }

    apply_properties(*obj, desc, path, scope, is_instance);
    if (!is_instance && desc.contains("components"))
        add_components(*obj, desc["components"], path + "/components", scope);
    else if (is_instance && desc.contains("components"))
        ctx.error(path + "/components", "a template instance changes components through overrides");

    if (desc.contains("children")) {
        const json& kids = desc["children"];
        if (!kids.is_array()) {
            ctx.error(path + "/children", "expected a list of objects");
        } else {
            for (size_t i = 0; i < kids.size(); ++i) {
                auto child = build_object(kids[i], path + "/children/" + std::to_string(i), scope,
                                          depth + 1);
                if (!child) continue;
                // The parent owns the child through children_, while parent_ is only a plain
                // pointer back.
                child->parent_ = obj.get();
                obj->children_.push_back(std::move(child));
            }
        }
    }
    if (is_instance && desc.contains("overrides"))
        apply_overrides(*obj, desc["overrides"], path + "/overrides", scope);
    return obj;
}

// Finishes one scope. References are set before any validate() call, so that components are
// checked with their targets in place. Both lists are emptied afterwards.
void SceneBuilder::resolve(Scope& scope) {
    ReadContext ctx = context(scope);
    for (auto& r : scope.refs) {
        GameObject* target = nullptr;
        if (scope.root)
            target = r.target_path == "." ? scope.root : scope.root->find_child(r.target_path);
        else
            target = find_in_scope_roots(scope.roots, r.target_path);
        if (!target) {
            ctx.error(r.json_path, "no object \"" + r.target_path + "\" in this file");
            continue;
        }
        std::string err = r.set(target);
        if (!err.empty()) ctx.error(r.json_path, "\"" + r.target_path + "\": " + err);
    }
    scope.refs.clear();
    // The same component can be listed twice, once by its template and once by an override, but in
    // different scopes, so the overridden values are checked as well.
    for (auto& [weak, path] : scope.checks)
        if (auto c = weak.lock()) c->validate(ctx, path);
    scope.checks.clear();
    // local_errors_ is shared, so a nested template's resolve() also hands over what the outer
    // file has collected so far.
    for (auto& e : local_errors_) report(e);
    local_errors_.clear();
}

// Prepares a scene without building anything. pending_objects_ points into the caller's JSON, so
// that JSON must stay alive and unchanged until finish_scene(). Calling this again drops a scene
// that was not finished.
void SceneBuilder::begin_scene(const json& scene, const std::string& file) {
    pending_scene_ = std::make_unique<Scope>();
    pending_scene_->file = file;
    next_root_ = 0;
    pending_objects_ = nullptr;
    ReadContext ctx = context(*pending_scene_);
    if (!scene.is_object()) {
        ctx.error("", "a scene is an object");
    } else {
        for (auto it = scene.begin(); it != scene.end(); ++it)
            if (it.key() != "format" && it.key() != "objects" && it.key() != "name")
                ctx.error("/" + it.key(), "unknown key \"" + it.key() + "\"");
        if (!is_content_format(scene))
            ctx.error("/format", "expected " + std::to_string(kContentFormat));
        if (scene.contains("objects") && scene["objects"].is_array())
            pending_objects_ = &scene["objects"];
        else
            ctx.error("/objects", "expected a list of objects");
    }
}

// Counts the entries in the file, not the objects made; entries that fail to build are included.
size_t SceneBuilder::scene_root_count() const {
    return pending_objects_ ? pending_objects_->size() : 0;
}

// Builds one root and says whether more remain. With three roots the calls return true, true,
// false, and the third call still builds the last root. A root that fails is skipped but uses up
// its turn.
bool SceneBuilder::build_next_root() {
    if (!pending_scene_ || !pending_objects_ || next_root_ >= pending_objects_->size())
        return false;
    size_t i = next_root_++;
    auto obj =
        build_object((*pending_objects_)[i], "/objects/" + std::to_string(i), *pending_scene_, 0);
    if (obj) pending_scene_->roots.push_back(std::move(obj));
    return next_root_ < pending_objects_->size();
}

std::vector<std::shared_ptr<GameObject>> SceneBuilder::finish_scene() {
    if (!pending_scene_) return {};
    while (build_next_root()) {
    }
    // References wait until all roots exist, because one root may refer to a later one. This also
    // delivers the messages of a scene that had no usable object list.
    resolve(*pending_scene_);
    auto roots = std::move(pending_scene_->roots);
    pending_scene_.reset();
    pending_objects_ = nullptr;
    return roots;
}

std::vector<std::shared_ptr<GameObject>> SceneBuilder::build_scene(const json& scene,
                                                                   const std::string& file) {
    begin_scene(scene, file);
    return finish_scene();
}

// Starts the chain with the template's own name, so that a template instancing itself is caught at
// the first nested use.
std::shared_ptr<GameObject> SceneBuilder::instantiate(const TemplateData& t) {
    Scope scope;
    scope.file = t.file;
    scope.chain.push_back(t.name);
    auto obj = build_object(t.object, "/object", scope, 0);
    if (!obj) {
        // Nothing was built, so this call only passes on the waiting messages.
        resolve(scope);
        return nullptr;
    }
    scope.root = obj.get();
    obj->template_name = t.name;
    resolve(scope);
    return obj;
}

}  // namespace zl
