#pragma once
// Ground of a side-view level: a surface line authored as control points (left to right, object
// space), optionally smoothed into a Catmull-Rom spline. The same sampled line is the physics
// chain (solid from above) and the top of the drawn band: a soil body tiled under the surface and
// a grass strip along it, drawn with SDL_RenderGeometry in the sorting layer like a sprite, only
// the columns the camera sees.
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/physics/physics_scene.hpp"

namespace zl {

class Terrain : public ShapeCollider {
  public:
    std::vector<Vec2> points;  // control points, x increasing, object space
    int smooth = 0;            // spline samples between two control points; 0: straight lines
    std::string soil_sprite;   // tiled under the surface
    std::string grass_sprite;  // strip along the surface (its top at grass_up above the line)
    float soil_tile = 2;       // world size of one soil tile, units
    float grass_tile = 2;      // world length of one grass tile along x, units
    float grass_up = 0.15f;    // grass strip above the line, units
    float grass_down = 0.35f;  // grass strip below the line, units
    float depth = 40;          // how far the soil reaches below the lowest point, units
    Color soil_color;          // tint
    Color grass_color;
    std::string sorting_layer = "Default";
    int order = 0;

    // The sampled surface in world space (left to right). It is sampled when first asked for and
    // again when the object moves or the number of points changes; after changing points in
    // place, call points_changed() (nothing compares the whole line on every frame).
    const std::vector<Vec2>& surface() const;
    void points_changed() { built_ = false; }
    // Names the surface as sampled now: no two samplings of any terrain share one (what is drawn
    // from it may be kept while it stays).
    uint64_t surface_version() const {
        rebuild();
        return version_;
    }
    // Surface height at world x (clamped to the ends); false outside [first.x, last.x].
    bool height_at(float x, float& y) const;
    float min_x() const;
    float max_x() const;
    // Lowest y of the drawn band (the soil's bottom), world units.
    float bottom() const;

    // Points out of order are logged and the terrain left out (no points, no shape).
    void awake() override;
    // Fewer than two points, or a point not right of the one before, is a content error.
    void validate(const ReadContext& ctx, const std::string& json_path) const override;
    static void describe(Describe<Terrain>& d);

  protected:
    phys::ShapeId make_shape(phys::PhysicsWorld& w, phys::BodyId body, Vec2 offset, float angle,
                             Vec2 scale, const phys::ShapeParams& p) override;

  private:
    void rebuild() const;
    mutable std::vector<Vec2> surface_;  // world space
    mutable bool built_ = false;
    mutable uint64_t version_ = 0;
    mutable size_t built_count_ = 0;  // points.size() when sampled
    mutable Vec2 built_at_;
};

// Samples a Catmull-Rom spline through pts with `per_segment` points between each pair (the
// control points themselves kept); per_segment 0 returns pts.
std::vector<Vec2> sample_spline(const std::vector<Vec2>& pts, int per_segment);

}  // namespace zl
