/*
 * Drives traffic forward in physics steps while the frame update slides its height to the chosen
 * lane. The lane is held twice, as an index that picks the height and as the sprites' sorting
 * layer, numbered one higher, so a lane change has to set both. insialize must run after the lane
 * index and the parent are set, since it derives the speed and layers from them and finds the
 * spawner that gliding needs.
 */
#include "game/traffic/car.hpp"

#include "engine/core/collider.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/physics_scene.hpp"
#include "game/traffic/spawnObjects.hpp"

namespace zulan {

namespace {

// Height change of a lane change, units/s.
constexpr float kGlideSpeed = 5;

zl::Vec2 move_towards(zl::Vec2 from, zl::Vec2 to, float max_step) {
    zl::Vec2 d = to - from;
    float len = d.length();
    if (len <= max_step || len == 0) return to;
    return from + d * (max_step / len);
}

}  // namespace

void car::set_physics_layer(zl::GameObject& o, const std::string& name) {
    if (!o.world().has_physics()) return;
    auto& phys = o.world().physics().world();
    int layer = phys.layers().index_of(name);
    if (layer < 0) {
        zl::log::content_warning("physics layer", name);
        return;
    }
    o.layer = layer;
    // Shapes take their layer when made; move the ones already there.
    for (auto* c : o.get_all<zl::ShapeCollider>())
        if (phys.alive(c->shape())) phys.set_layer(c->shape(), layer);
}

// The list restarts for each child, so only the last child's sprites come back. If that child has
// none the list is empty, and dodge then does nothing.
std::vector<zl::Ref<zl::SpriteRenderer>> car::paint_children(zl::GameObject& o,
                                                             const std::string& layer) {
    std::vector<zl::Ref<zl::SpriteRenderer>> last;
    for (auto& child : o.children()) {
        last.clear();
        for (auto* sr : child->get_all_in_children<zl::SpriteRenderer>()) {
            sr->sorting_layer = layer;
            last.push_back(sr->ref<zl::SpriteRenderer>());
        }
    }
    return last;
}

// A missing spawner, an empty point or a lane out of range keeps the height but still sets depth
// 0. At 5 units/s, a 0.02 s frame moves at most 0.1 units.
void car::glide_to_lane(zl::GameObject& o, spawnObjects* sp, int lane, float dt) {
    zl::GameObject* point = nullptr;
    if (sp && lane >= 0 && lane < int(sp->points.size())) point = sp->points[size_t(lane)].get();
    zl::Vec2 p = o.position();
    if (point) p = move_towards(p, {p.x, point->position().y}, kGlideSpeed * dt);
    o.set_position(p, 0);
}

// The current lane is read from the first listed sprite's layer; `lane` is only written. From
// layer "3", a draw of 0 gives lane 3 and layer "4", otherwise lane 1 and layer "2".
bool car::dodge(zl::GameObject& self, zl::GameObject& other, int& lane,
                std::vector<zl::Ref<zl::SpriteRenderer>>& sprites) {
    auto* mine = self.get_in_children<zl::SpriteRenderer>();
    if (!mine) return false;
    zl::SpriteRenderer* theirs = nullptr;
    if (other.tag == "car")
        theirs = other.get_in_children<zl::SpriteRenderer>();
    else if (other.tag == "obstacle")
        theirs = other.get<zl::SpriteRenderer>();
    if (!theirs || theirs->sorting_layer != mine->sorting_layer) return false;

    zl::SpriteRenderer* current = sprites.empty() ? nullptr : sprites.front().get();
    if (!current) return false;
    // Traffic keeps to lanes 1..3 (layers "2".."4"): the far lane is never a way out.
    const std::string& layer = current->sorting_layer;
    const char* to = nullptr;
    if (layer == "2") {
        lane = 2;
        to = "3";
    } else if (layer == "3") {
        if (self.world().random().range(0, 1) == 0) {
            lane = 3;
            to = "4";
        } else {
            lane = 1;
            to = "2";
        }
    } else if (layer == "4") {
        lane = 2;
        to = "3";
    } else {
        return false;
    }
    // Repainting can overwrite the string `layer` refers to, while `to` points at a literal and
    // stays valid.
    sprites = paint_children(self, to);
    return true;
}

void car::update() {
    glide_to_lane(object(), SP.get(), index_Pos, world().time().delta());
}

void car::fixed_update() {
    zl::Vec2 forward = zl::Vec2{1, 0}.rotated(object().rotation());
    object().translate(forward * (speed * world().time().delta()));
}

void car::on_trigger_enter(zl::Collider& other) {
    dodge(object(), other.object(), index_Pos, sprite_rendere);
}

void car::insialize() {
    zl::GameObject* parent = object().parent();
    if (parent) set_physics_layer(object(), parent->name);
    if (auto* sp = world().find_first<spawnObjects>()) SP = sp->ref<spawnObjects>();
    speed = lane_speed();
    if (parent) sprite_rendere = paint_children(object(), parent->name);
}

// An index other than 1 or 2 gets 5; lane 2 at pace 0.75 gives 4.5.
float car::lane_speed() const {
    // Lane speeds, units/s: the farther the lane, the faster its traffic.
    float lane = index_Pos == 1 ? 7.0f : index_Pos == 2 ? 6.0f : 5.0f;
    return lane * pace;
}

// Lane 2 paints layer "3". The height follows in update, while speed stays as it was.
void car::take_lane(int lane) {
    if (lane < 1 || lane > 3) return;
    index_Pos = lane;
    sprite_rendere = paint_children(object(), std::to_string(lane + 1));
}

void car::describe(zl::Describe<car>& d) {
    d.field("pace", &car::pace).handler("insialize", &car::insialize);
}

}  // namespace zulan
