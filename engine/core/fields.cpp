/*
 * Turns JSON into field values, and object references back into JSON paths. A value that does not
 * fit is reported through ReadContext and leaves its destination as it was. Object references take
 * two steps: read_reference checks the JSON and hands a path and a setter to ctx.defer, and the
 * setter fills the field later, when it is called with the target.
 */
#include "engine/core/fields.hpp"

#include <cmath>
#include <cstdint>
#include <typeinfo>

#include "engine/core/game_object.hpp"
#include "engine/core/registry.hpp"

namespace zl {

// With no error list set the message is dropped; an empty path is shown as a slash.
void ReadContext::error(const std::string& path, const std::string& message) const {
    if (errors) errors->push_back(file + ": " + (path.empty() ? "/" : path) + ": " + message);
}

const char* json_type_name(const json& j) {
    switch (j.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return "bool";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
            return "integer";
        case json::value_t::number_float:
            return "number";
        case json::value_t::string:
            return "string";
        case json::value_t::array:
            return "array";
        case json::value_t::object:
            return "object";
        default:
            return "value";
    }
}

std::string describe_json(const json& j) {
    std::string s = j.dump();
    if (s.size() > 40) s = s.substr(0, 37) + "...";
    return std::string(json_type_name(j)) + " " + s;
}

std::string registered_name_of(const std::type_info& t) {
    // A type that is not registered falls back to the implementation's own type name, which may be
    // mangled.
    if (auto* info = Registry::global().find_by_cpp(t.name())) return info->name;
    return t.name();
}

void Codec<int>::read(const json& j, int& out, ReadContext& ctx, const std::string& path) {
    // Whole numbers only, and only those an int holds: converting anything larger is undefined.
    if (j.is_number_unsigned()) {
        // Unsigned is tested first because is_number_integer also holds for unsigned values, and
        // one above the int64 range would not survive that branch. 3000000000 fails here and falls
        // through to the range error at the end.
        if (j.get<uint64_t>() <= uint64_t(INT32_MAX)) {
            out = int(j.get<uint64_t>());
            return;
        }
    } else if (j.is_number_integer()) {
        int64_t v = j.get<int64_t>();
        if (v >= INT32_MIN && v <= INT32_MAX) {
            out = int(v);
            return;
        }
    } else if (j.is_number_float()) {
        double d = j.get<double>();
        // A whole float passes: 3.0 gives 3. 2.5, infinity and NaN are reported as not an integer,
        // while 1e12 is whole but too large and goes on to the range error.
        if (std::floor(d) == d && d >= double(INT32_MIN) && d <= double(INT32_MAX)) {
            out = int(d);
            return;
        }
        if (std::floor(d) != d || !std::isfinite(d)) {
            ctx.error(path, std::string("expected integer, got ") + describe_json(j));
            return;
        }
    } else {
        ctx.error(path, std::string("expected integer, got ") + describe_json(j));
        return;
    }
    ctx.error(path, "integer " + j.dump() + " is out of range");
}

void Codec<Vec2>::read(const json& j, Vec2& out, ReadContext& ctx, const std::string& path) {
    if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) {
        out = {j[0].get<float>(), j[1].get<float>()};
    } else {
        ctx.error(path, std::string("expected [x, y], got ") + describe_json(j));
    }
}

namespace {
int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

void Codec<Color>::read(const json& j, Color& out, ReadContext& ctx, const std::string& path) {
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        bool ok = true;
        for (auto& v : j) ok = ok && v.is_number();
        // Array components are taken as they are, without clamping or dividing by 255.
        if (ok) {
            out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(),
                   j.size() == 4 ? j[3].get<float>() : 1.0f};
            return;
        }
    }
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            // Alpha stays 1 unless the nine-character form sets it: #ff8000 gives 1, 128/255, 0
            // and alpha 1. A bad digit clears ok, and the array is then discarded.
            float c[4] = {1, 1, 1, 1};
            bool ok = true;
            for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
                int hi = hex(s[1 + i * 2]), lo = hex(s[2 + i * 2]);
                if (hi < 0 || lo < 0) ok = false;
                c[i] = float(hi * 16 + lo) / 255.0f;
            }
            if (ok) {
                out = {c[0], c[1], c[2], c[3]};
                return;
            }
        }
    }
    ctx.error(path,
              std::string("expected colour [r, g, b, a] or \"#rrggbb\", got ") + describe_json(j));
}

void read_reference(const json& j, ReadContext& ctx, const std::string& path,
                    std::function<std::string(GameObject*)> setter) {
    // null means no reference: the field keeps its value and no error is reported.
    if (j.is_null()) return;
    if (!j.is_string()) {
        ctx.error(path, std::string("expected object path, got ") + describe_json(j));
        return;
    }
    if (!ctx.defer) {
        ctx.error(path, "references cannot be set here");
        return;
    }
    ctx.defer(PendingRef{j.get<std::string>(), path, std::move(setter)});
}

std::string object_path_of(const GameObject* o) {
    return o ? o->path() : std::string();
}

void Codec<Ref<GameObject>>::read(const json& j, Ref<GameObject>& out, ReadContext& ctx,
                                  const std::string& path) {
    // The setter keeps a raw pointer to the field, so the field must stay at this address until
    // the setter has run, and the target passed in must not be null.
    Ref<GameObject>* slot = &out;
    read_reference(j, ctx, path, [slot](GameObject* target) -> std::string {
        *slot = target->ref();
        return {};
    });
}

json Codec<Ref<GameObject>>::write(const Ref<GameObject>& r) {
    auto* o = r.get();
    return o ? json(o->path()) : json(nullptr);
}

}  // namespace zl
