#include "engine/render/terrain.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"

namespace zl {

std::vector<Vec2> sample_spline(const std::vector<Vec2>& pts, int per_segment) {
    if (per_segment <= 0 || pts.size() < 3) return pts;
    std::vector<Vec2> out;
    out.reserve((pts.size() - 1) * size_t(per_segment + 1) + 1);
    auto at = [&](long i) { return pts[size_t(std::clamp<long>(i, 0, long(pts.size()) - 1))]; };
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        Vec2 p0 = at(long(i) - 1), p1 = pts[i], p2 = pts[i + 1], p3 = at(long(i) + 2);
        out.push_back(p1);
        for (int k = 1; k <= per_segment; ++k) {
            float t = float(k) / float(per_segment + 1);
            float t2 = t * t, t3 = t2 * t;
            auto c = [&](float a, float b, float cc, float d) {
                return 0.5f * (2 * b + (-a + cc) * t + (2 * a - 5 * b + 4 * cc - d) * t2 +
                               (-a + 3 * b - 3 * cc + d) * t3);
            };
            Vec2 q{c(p0.x, p1.x, p2.x, p3.x), c(p0.y, p1.y, p2.y, p3.y)};
            // A spline may swing back in x between close points; the ground never overhangs.
            // (Not std::clamp: points out of order would give it bounds the wrong way round.)
            q.x = std::min(std::max(q.x, std::max(p1.x, out.back().x)), p2.x);
            out.push_back(q);
        }
    }
    out.push_back(pts.back());
    return out;
}

namespace {
// The first point that does not lie right of the one before it, or 0 when they run left to right.
size_t first_out_of_order(const std::vector<Vec2>& points) {
    for (size_t i = 1; i < points.size(); ++i)
        if (!(points[i].x > points[i - 1].x)) return i;
    return 0;
}
}  // namespace

void Terrain::awake() {
    // Refused as the content check refuses it: a chain that turns back in x is no ground the
    // physics can hold (the bike's wheels would meet its edges from below), so the terrain is
    // left out, drawn and solid nowhere.
    if (size_t i = first_out_of_order(points)) {
        log::error(
            "terrain \"{}\": point {} at x {} does not lie right of the one before; the "
            "terrain is left out",
            object().path(), i, points[i].x);
        points.clear();
        return;
    }
    if (points.size() < 2)
        log::error("terrain \"{}\": needs at least two points, has {}", object().path(),
                   points.size());
}

void Terrain::validate(const ReadContext& ctx, const std::string& json_path) const {
    if (points.size() < 2) {
        ctx.error(json_path + "/points", "a terrain needs at least two points");
        return;
    }
    if (size_t i = first_out_of_order(points))
        ctx.error(json_path + "/points/" + std::to_string(i),
                  "terrain points must run left to right (x increasing)");
}

void Terrain::rebuild() const {
    Vec2 at = object().position();
    if (built_ && built_count_ == points.size() && at == built_at_) return;
    built_ = true;
    static uint64_t samplings = 0;
    version_ = ++samplings;
    built_count_ = points.size();
    built_at_ = at;
    std::vector<Vec2> local = sample_spline(points, smooth);
    Affine m = object().local_to_world();
    surface_.clear();
    surface_.reserve(local.size());
    for (Vec2 p : local) {
        Vec2 wp = m.apply(p);
        // Bad content (x going back) is flattened onto the previous x rather than overhanging.
        if (!surface_.empty()) wp.x = std::max(wp.x, surface_.back().x);
        surface_.push_back(wp);
    }
}

const std::vector<Vec2>& Terrain::surface() const {
    rebuild();
    return surface_;
}

bool Terrain::height_at(float x, float& y) const {
    const auto& s = surface();
    if (s.empty()) return false;
    // Outside the line y still receives the nearest end's height, but the result is true only
    // exactly on the end point. An empty surface leaves y untouched.
    if (x <= s.front().x) {
        y = s.front().y;
        return x == s.front().x;
    }
    if (x >= s.back().x) {
        y = s.back().y;
        return x == s.back().x;
    }
    // The end checks above leave x strictly inside the line, so the first point right of x exists
    // and has one before it. Between (0, 1) and (4, 3), x = 1 gives t = 0.25 and y = 1.5.
    auto it = std::upper_bound(s.begin(), s.end(), x, [](float v, Vec2 p) { return v < p.x; });
    Vec2 b = *it, a = *(it - 1);
    float t = b.x > a.x ? (x - a.x) / (b.x - a.x) : 0;
    y = a.y + (b.y - a.y) * t;
    return true;
}

float Terrain::min_x() const {
    const auto& s = surface();
    return s.empty() ? 0 : s.front().x;
}

float Terrain::max_x() const {
    const auto& s = surface();
    return s.empty() ? 0 : s.back().x;
}

float Terrain::bottom() const {
    const auto& s = surface();
    float lowest = 0;
    // The first point seeds the minimum, otherwise ground wholly above zero would report 0.
    // Heights 5, 3, 4 with depth 40 give -37.
    for (size_t i = 0; i < s.size(); ++i) lowest = i == 0 ? s[i].y : std::min(lowest, s[i].y);
    return lowest - depth;
}

phys::ShapeId Terrain::make_shape(phys::PhysicsWorld& w, phys::BodyId body, Vec2 offset,
                                  float angle, Vec2 scale, const phys::ShapeParams& p) {
    if (first_out_of_order(points)) return {};  // points set out of order since awake
    std::vector<Vec2> local = sample_spline(points, smooth);
    if (local.size() < 2) return {};
    // Box2D chains hold on the right of their direction: right to left keeps the top solid.
    std::vector<Vec2> pts;
    pts.reserve(local.size());
    for (auto it = local.rbegin(); it != local.rend(); ++it)
        pts.push_back(Vec2{it->x * scale.x, it->y * scale.y}.rotated(angle) + offset);
    return w.add_edge_chain(body, pts, p);
}

void Terrain::describe(Describe<Terrain>& d) {
    d.field("offset", &Collider::offset)
        .field("friction", &Collider::friction)
        .field("bounciness", &Collider::bounciness)
        .field("points", &Terrain::points)
        .field("smooth", &Terrain::smooth)
        .field("soil_sprite", &Terrain::soil_sprite)
        .field("grass_sprite", &Terrain::grass_sprite)
        .field("soil_tile", &Terrain::soil_tile)
        .field("grass_tile", &Terrain::grass_tile)
        .field("grass_up", &Terrain::grass_up)
        .field("grass_down", &Terrain::grass_down)
        .field("depth", &Terrain::depth)
        .field("soil_color", &Terrain::soil_color)
        .field("grass_color", &Terrain::grass_color)
        .field("sorting_layer", &Terrain::sorting_layer)
        .field("order", &Terrain::order);
}

}  // namespace zl
