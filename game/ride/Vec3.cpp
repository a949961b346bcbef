/*
 * Reads a vector from a JSON array of two or three numbers; any other shape is reported at its
 * path and leaves the target as it was.
 */
#include "game/ride/Vec3.hpp"

namespace zl {

void Codec<zulan::Vec3>::read(const json& j, zulan::Vec3& out, ReadContext& ctx,
                              const std::string& path) {
    bool ok = j.is_array() && (j.size() == 2 || j.size() == 3);
    if (ok)
        for (auto& e : j) ok = ok && e.is_number();
    if (!ok) {
        ctx.error(path, "expected [x, y] or [x, y, z], got " + describe_json(j));
        return;
    }
    out = {j[0].get<float>(), j[1].get<float>(), j.size() == 3 ? j[2].get<float>() : 0.0f};
}

}  // namespace zl
