/*
 * Holds the table through which components, their fields and their handlers are reached by name.
 * Registry::add fills a TypeInfo, whose describe calls end up in the detail functions here, and
 * insert then indexes it by registered name and by C++ type name. Lookups return pointers into
 * that table, or null when nothing matches. Registry::call finds a handler through the component's
 * own type and runs it, its argument converted by the handler_arg functions.
 */
#include "engine/core/registry.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"

namespace zl {

const char* arg_kind_name(ArgKind k) {
    switch (k) {
        case ArgKind::None:
            return "no argument";
        case ArgKind::Int:
            return "int";
        case ArgKind::Float:
            return "float";
        case ArgKind::String:
            return "string";
        case ArgKind::Object:
            return "object";
    }
    return "?";
}

const FieldInfo* TypeInfo::field(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const HandlerInfo* TypeInfo::handler(std::string_view n) const {
    auto it = handlers.find(n);
    return it == handlers.end() ? nullptr : &it->second;
}

namespace detail {

// Accepts either number kind and cuts floats toward zero: 2.9 gives 2, -2.9 gives -2. An empty
// argument, a string or an object gives 0.
int handler_arg_int(const HandlerArg& a) {
    if (auto* i = std::get_if<int>(&a)) return *i;
    if (auto* f = std::get_if<float>(&a)) return int(*f);
    return 0;
}
float handler_arg_float(const HandlerArg& a) {
    if (auto* f = std::get_if<float>(&a)) return *f;
    if (auto* i = std::get_if<int>(&a)) return float(*i);
    return 0;
}
std::string handler_arg_string(const HandlerArg& a) {
    if (auto* s = std::get_if<std::string>(&a)) return *s;
    return {};
}
// Null for another kind of argument and also for a reference whose object is gone, so a handler
// that takes an object must expect null.
GameObject* handler_arg_object(const HandlerArg& a) {
    if (auto* r = std::get_if<Ref<GameObject>>(&a)) return r->get();
    return nullptr;
}

void describe_add_field(TypeInfo& t, FieldInfo f) {
    // Reserved keys of a component entry in scene data.
    if (f.name == "type" || f.name == "enabled") {
        log::error("{}: field name \"{}\" is reserved", t.name, f.name);
        return;
    }
    for (auto& e : t.fields)
        if (e.name == f.name) {
            log::error("{}: field \"{}\" declared twice", t.name, f.name);
            return;
        }
    t.fields.push_back(std::move(f));
}

// Works on the newest stored field, so it has to follow directly after the field it is meant for;
// with no fields it does nothing.
void describe_mark_alternatives(TypeInfo& t) {
    if (!t.fields.empty()) t.fields.back().alternatives = true;
}

void describe_add_handler(TypeInfo& t, HandlerInfo h) {
    if (t.handlers.count(h.name)) {
        log::error("{}: handler \"{}\" declared twice", t.name, h.name);
        return;
    }
    // Copied first, because h is moved in the same call that needs its name as the key.
    std::string name = h.name;
    t.handlers.emplace(std::move(name), std::move(h));
}

}  // namespace detail

Registry& Registry::global() {
    static Registry r;
    return r;
}

TypeInfo& Registry::insert(std::unique_ptr<TypeInfo> t, std::string cpp_name) {
    auto it = types_.find(t->name);
    if (it != types_.end()) {
        // One table registers every type; a second entry under one name is a programming error.
        log::error("component type \"{}\" registered twice", t->name);
        return *it->second;
    }
    // The TypeInfo lives on the heap, so this reference and the pointer kept in by_cpp_ stay valid
    // after the owner moves into the map.
    TypeInfo& ref = *t;
    by_cpp_[cpp_name] = &ref;
    types_.emplace(ref.name, std::move(t));
    return ref;
}

const TypeInfo* Registry::find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second.get();
}

const TypeInfo* Registry::find_by_cpp(std::string_view cpp_name) const {
    auto it = by_cpp_.find(cpp_name);
    return it == by_cpp_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::all() const {
    std::vector<const TypeInfo*> out;
    for (auto& [n, t] : types_) out.push_back(t.get());
    return out;
}

bool Registry::call(Component& c, std::string_view handler, const HandlerArg& arg) {
    const HandlerInfo* h = c.type() ? c.type()->handler(handler) : nullptr;
    if (!h) {
        log::error("{} on \"{}\" has no handler \"{}\"", c.type_name(), c.object().path(), handler);
        return false;
    }
    try {
        h->call(c, arg);
    } catch (const std::exception& e) {
        log::error("handler {}.{} on \"{}\" threw: {}", c.type_name(), handler, c.object().path(),
                   e.what());
    }
    // True means that the handler was found, even if it threw.
    return true;
}

}  // namespace zl
