#pragma once
// How scene values are read from scene data. A Codec<T> reads one JSON value into a T, reports a
// wrong type with the file and JSON path, and writes a T back (for tests and tools). Object and
// component references are resolved after every object of the file exists (two-phase load).
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/math.hpp"
#include "engine/core/ref.hpp"

namespace zl {

class GameObject;
class Component;
class ContentLibrary;
struct TemplateData;
using json = nlohmann::json;

// A reference in scene data waiting for its target: the path of an object in the same file.
struct PendingRef {
    std::string target_path;
    std::string json_path;
    // Sets the field; returns an error text when the target does not fit (e.g. lacks the
    // component).
    std::function<std::string(GameObject* target)> set;
};

class ReadContext {
  public:
    std::string file;
    std::vector<std::string>* errors = nullptr;
    const ContentLibrary* content = nullptr;
    std::function<void(PendingRef)> defer;

    void error(const std::string& path, const std::string& message) const;
};

const char* json_type_name(const json& j);
// The name under which a component type is registered (for messages).
std::string registered_name_of(const std::type_info& t);
// Finds the component of a registered C++ type on an object; used by typed references.
std::string describe_json(const json& j);

// A template named in scene data ("template": "car_red").
struct TemplateRef {
    std::string name;
    const TemplateData* data = nullptr;
    explicit operator bool() const { return data != nullptr; }
    bool operator==(const TemplateRef& o) const { return name == o.name; }
};

template <class T, class Enable = void>
struct Codec;

template <>
struct Codec<bool> {
    static const char* type_name() { return "bool"; }
    static void read(const json& j, bool& out, ReadContext& ctx, const std::string& path) {
        if (j.is_boolean())
            out = j.get<bool>();
        else
            ctx.error(path, std::string("expected bool, got ") + describe_json(j));
    }
    static json write(bool v) { return v; }
};

template <>
struct Codec<int> {
    static const char* type_name() { return "int"; }
    static void read(const json& j, int& out, ReadContext& ctx, const std::string& path);
    static json write(int v) { return v; }
};

template <>
struct Codec<float> {
    static const char* type_name() { return "float"; }
    static void read(const json& j, float& out, ReadContext& ctx, const std::string& path) {
        // Beyond float range the conversion is undefined: content files are checked for that
        // when read, values made in memory here.
        if (j.is_number() && std::fabs(j.get<double>()) <= 3.4028234663852886e38)
            out = j.get<float>();
        else if (j.is_number())
            ctx.error(path, "number " + j.dump() + " is out of range");
        else
            ctx.error(path, std::string("expected number, got ") + describe_json(j));
    }
    static json write(float v) { return v; }
};

template <>
struct Codec<std::string> {
    static const char* type_name() { return "string"; }
    static void read(const json& j, std::string& out, ReadContext& ctx, const std::string& path) {
        if (j.is_string())
            out = j.get<std::string>();
        else
            ctx.error(path, std::string("expected string, got ") + describe_json(j));
    }
    static json write(const std::string& v) { return v; }
};

// Any JSON value, kept as it is (a handler argument in a binding, say).
template <>
struct Codec<json> {
    static const char* type_name() { return "value"; }
    static void read(const json& j, json& out, ReadContext&, const std::string&) { out = j; }
    static json write(const json& v) { return v; }
};

template <>
struct Codec<Vec2> {
    static const char* type_name() { return "vector"; }
    static void read(const json& j, Vec2& out, ReadContext& ctx, const std::string& path);
    static json write(Vec2 v) { return json::array({v.x, v.y}); }
};

template <>
struct Codec<Color> {
    static const char* type_name() { return "colour"; }
    static void read(const json& j, Color& out, ReadContext& ctx, const std::string& path);
    static json write(Color c) { return json::array({c.r, c.g, c.b, c.a}); }
};

template <>
struct Codec<TemplateRef> {
    static const char* type_name() { return "template"; }
    static void read(const json& j, TemplateRef& out, ReadContext& ctx, const std::string& path);
    static json write(const TemplateRef& t) {
        return t.name.empty() ? json(nullptr) : json(t.name);
    }
};

// Reads an object path and defers it; `make_setter` builds the setter once the target exists.
void read_reference(const json& j, ReadContext& ctx, const std::string& path,
                    std::function<std::string(GameObject*)> setter);
std::string object_path_of(const GameObject* o);

template <>
struct Codec<Ref<GameObject>> {
    static const char* type_name() { return "object"; }
    static void read(const json& j, Ref<GameObject>& out, ReadContext& ctx,
                     const std::string& path);
    static json write(const Ref<GameObject>& r);
};

// Finds a component of type T on an object without including game_object.hpp here.
template <class T>
T* find_component_on(GameObject* o);

template <class T>
struct Codec<Ref<T>, std::enable_if_t<!std::is_same_v<T, GameObject>>> {
    static std::string type_name() { return "component " + registered_name_of(typeid(T)); }
    static void read(const json& j, Ref<T>& out, ReadContext& ctx, const std::string& path) {
        Ref<T>* slot = &out;
        read_reference(j, ctx, path, [slot](GameObject* target) -> std::string {
            T* c = find_component_on<T>(target);
            if (!c) return "object has no component " + registered_name_of(typeid(T));
            *slot = c->template ref<T>();
            return {};
        });
    }
    static json write(const Ref<T>& r) {
        T* c = r.get();
        return c ? json(object_path_of(&c->object())) : json(nullptr);
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static std::string type_name() { return std::string("array of ") + Codec<T>::type_name(); }
    static void read(const json& j, std::vector<T>& out, ReadContext& ctx,
                     const std::string& path) {
        if (!j.is_array()) {
            ctx.error(path, std::string("expected array, got ") + describe_json(j));
            return;
        }
        // Sized before reading: deferred references keep pointers into the elements.
        out.clear();
        out.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i)
            Codec<T>::read(j[i], out[i], ctx, path + "/" + std::to_string(i));
    }
    static json write(const std::vector<T>& v) {
        json a = json::array();
        for (auto& e : v) a.push_back(Codec<T>::write(e));
        return a;
    }
};

// Nested records (such as a named sound with its clips) declare their fields like components:
//     static void describe(zl::RecordDescribe<effectsound>& d) { d.field("name",
//     &effectsound::name); }
template <class R>
class RecordDescribe {
  public:
    struct Field {
        std::string name;
        std::function<void(R&, const json&, ReadContext&, const std::string&)> read;
        std::function<json(const R&)> write;
    };
    template <class F>
    RecordDescribe& field(std::string name, F R::*member) {
        fields.push_back(
            Field{std::move(name),
                  [member](R& r, const json& j, ReadContext& ctx, const std::string& p) {
                      Codec<F>::read(j, r.*member, ctx, p);
                  },
                  [member](const R& r) { return Codec<F>::write(r.*member); }});
        return *this;
    }
    std::vector<Field> fields;
};

template <class R>
concept Record = requires(RecordDescribe<R>& d) {
    R::describe(d);
};

template <Record R>
struct Codec<R> {
    static const RecordDescribe<R>& info() {
        static const RecordDescribe<R> d = [] {
            RecordDescribe<R> x;
            R::describe(x);
            return x;
        }();
        return d;
    }
    static const char* type_name() { return "record"; }
    static void read(const json& j, R& out, ReadContext& ctx, const std::string& path) {
        if (!j.is_object()) {
            ctx.error(path, std::string("expected object, got ") + describe_json(j));
            return;
        }
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool found = false;
            for (auto& f : info().fields) {
                if (f.name != it.key()) continue;
                f.read(out, it.value(), ctx, path + "/" + it.key());
                found = true;
                break;
            }
            if (!found) ctx.error(path + "/" + it.key(), "unknown field \"" + it.key() + "\"");
        }
    }
    static json write(const R& r) {
        json o = json::object();
        for (auto& f : info().fields) o[f.name] = f.write(r);
        return o;
    }
};

// Enumerations chosen by name in scene data: specialise EnumNames<E> with a table.
template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
    EnumNames<E>::names;
};

template <NamedEnum E>
struct Codec<E> {
    static const char* type_name() { return "name"; }
    static void read(const json& j, E& out, ReadContext& ctx, const std::string& path) {
        if (j.is_string()) {
            for (auto& [v, n] : EnumNames<E>::names)
                if (j.get<std::string>() == n) {
                    out = v;
                    return;
                }
        }
        std::string choices;
        for (auto& [v, n] : EnumNames<E>::names)
            choices += std::string(choices.empty() ? "" : ", ") + n;
        ctx.error(path, "expected one of " + choices + ", got " + describe_json(j));
    }
    static json write(E e) {
        for (auto& [v, n] : EnumNames<E>::names)
            if (v == e) return n;
        return nullptr;
    }
};

}  // namespace zl
