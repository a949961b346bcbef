#pragma once
// A position or offset with depth, for the few scene values whose z matters (the camera follows
// at its own depth plus offset z). Scene data writes it [x, y] or [x, y, z]; a missing z is 0.
#include <string>

#include "engine/core/fields.hpp"
#include "engine/core/math.hpp"

namespace zulan {

struct Vec3 {
    float x = 0, y = 0, z = 0;
    zl::Vec2 xy() const { return {x, y}; }
    constexpr bool operator==(const Vec3&) const = default;
};

}  // namespace zulan

namespace zl {

template <>
struct Codec<zulan::Vec3> {
    static const char* type_name() { return "vector3"; }
    static void read(const json& j, zulan::Vec3& out, ReadContext& ctx, const std::string& path);
    static json write(const zulan::Vec3& v) { return json::array({v.x, v.y, v.z}); }
};

}  // namespace zl
