#pragma once
// A four-lane story road in memory: the rider on the nearest lane with kinematic body, trigger box
// and a sprite on a child, a level manager holding the lane heights, the brake-pad bar and the
// following camera. Each Road is its own headless world, so a table of cases builds one per row.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/anim/animation_system.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/physics_scene.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/testing/harness.hpp"
#include "engine/ui/widgets.hpp"
#include "game/game_types.hpp"
#include "game/ride/Gamemanager.hpp"
#include "game/ride/camera_Fallow.hpp"
#include "game/ride/player.hpp"

namespace zulan::test {

using zl::json;

// Lane centres, nearest first (sorting layers "4" up to "1").
inline constexpr float kLaneY[4] = {-3.5f, -2.5f, -1.5f, -0.5f};

struct RoadSetup {
    int motor = 0;
    // Merged over the rider's player fields.
    json rider_fields = json::object();
    // Merged over the level manager's fields (its references are paths in the scene).
    json gm_fields = json::object();
    // Extra scene objects.
    json objects = json::array();
    // Animator controller for the rider ("" for none), added in memory under "rider_anim".
    json controller;
    float lent_fill = 0;
    bool vertical_follow = false;
    // Empty scenes listed first, so the road sits at this build index.
    int build_index = 0;
    // More components on "GameManager", beside the level manager.
    json gm_components = json::array();
    // Templates added in memory before the load: name -> object.
    json templates = json::object();
};

// A road object: kinematic body and box collider, the sprite on the object itself or on a child.
inline json road_thing(const std::string& name, const std::string& tag, zl::Vec2 pos,
                       const std::string& layer, bool sprite_on_child, bool with_sprite = true) {
    json sprite = {{"type", "SpriteRenderer"}, {"sorting_layer", layer}};
    json comps = json::array({{{"type", "Rigidbody"}, {"body_type", "kinematic"}},
                              {{"type", "BoxCollider"}, {"size", {1, 0.6}}}});
    json o = {{"name", name}, {"tag", tag}, {"position", {pos.x, pos.y}}};
    if (with_sprite && !sprite_on_child) comps.push_back(sprite);
    o["components"] = comps;
    if (with_sprite && sprite_on_child)
        o["children"] = json::array({{{"name", "body"}, {"components", json::array({sprite})}}});
    return o;
}

class Road {
  public:
    explicit Road(const RoadSetup& s = {}) : h_(std::make_unique<zl::testkit::Harness>("")) {
        zl::log::set_quiet(true);
        register_game_types(zl::Registry::global());
        auto& st = h_->content().settings();
        st.tags = {"Untagged", "Player", "car",        "obstacle", "fule",
                   "turbo",    "pin",    "bump speed", "Enemy",    "Respawn"};
        st.sorting_layers = {"Default", "0", "1", "2", "3", "4", "5"};
        if (!s.controller.is_null()) {
            auto* anim = h_->world().system<zl::AnimationSystem>();
            EXPECT_TRUE(anim->controllers().add("rider_anim", s.controller));
        }
        h_->store().set_int("motor", s.motor);

        json lanes = json::array();
        for (float y : kLaneY) lanes.push_back({0, y});
        json lanes_800 = json::array(), lanes_kav = json::array();
        for (float y : kLaneY) lanes_800.push_back({0, y + 0.1f});
        for (float y : kLaneY) lanes_kav.push_back({0, y - 0.1f});

        json fields = {{"type", "player"},       {"normal_speed", 6},       {"Max_Speed", 10},
                       {"timehighSpeed", 4},     {"scale_down", 1},         {"damage_break", 0.3},
                       {"Petrol_use", 60},       {"speed_Move", 5},         {"rayhit", 3},
                       {"offsetup", {1.2, 0.5}}, {"offsetdown", {1.2, 0.1}}};
        fields.update(s.rider_fields);
        json rider_comps =
            json::array({{{"type", "Rigidbody"}, {"body_type", "kinematic"}},
                         {{"type", "BoxCollider"}, {"size", {2, 1}}, {"is_trigger", true}}});
        if (!s.controller.is_null())
            rider_comps.push_back({{"type", "Animator"}, {"controller", "rider_anim"}});
        rider_comps.push_back(fields);
        json rider = {
            {"name", "ride"},
            {"tag", "Player"},
            {"position", {0, kLaneY[0]}},
            {"components", rider_comps},
            {"children",
             json::array({{{"name", "body"},
                           {"components", json::array({{{"type", "SpriteRenderer"}}})},
                           {"children", json::array({{{"name", "rider"},
                                                      {"components", json::array({{
                                                                         {"type", "SpriteRenderer"},
                                                                     }})}}})}}})}};
        // The level manager only lends its lane arrays here; its own frame step stays off.
        json gm_comp = {{"type", "Gamemanager"},
                        {"enabled", false},
                        {"waypoints", lanes},
                        {"waypoints_800", lanes_800},
                        {"waypoints_kav", lanes_kav}};
        gm_comp.update(s.gm_fields);
        json gm_comps = json::array({gm_comp});
        for (auto& c : s.gm_components) gm_comps.push_back(c);
        json gm = {{"name", "GameManager"}, {"components", gm_comps}};
        json lent = {
            {"name", "Lent"},
            {"components",
             json::array({{{"type", "Image"}, {"filled", true}, {"fill_amount", s.lent_fill}}})}};
        json cam = {{"name", "Main Camera"},
                    {"position", {0, 0, -10}},
                    {"components", json::array({{{"type", "camera_Fallow"},
                                                 {"offset", {2.22, 0, 0}},
                                                 {"vertical_falow", s.vertical_follow}}})}};
        json objects = json::array({gm, lent, cam, rider});
        for (auto& o : s.objects) objects.push_back(o);
        for (auto& [name, object] : s.templates.items()) h_->content().add_template(name, object);
        for (int i = 0; i < s.build_index; ++i)
            h_->content().add_scene("pad_" + std::to_string(i),
                                    {{"format", 1}, {"objects", json::array()}});
        h_->content().add_scene("road", {{"format", 1}, {"objects", objects}});
        EXPECT_TRUE(h_->load("road"));
        EXPECT_TRUE(h_->content_errors().empty());
        ride_ = h_->world().find_with_tag("Player")->ref();
    }

    zl::testkit::Harness& h() { return *h_; }
    zl::World& world() { return h_->world(); }
    zl::GameObject& ride() { return *ride_.get(); }
    player& p() { return *ride().get<player>(); }
    Gamemanager& gm() { return *h_->find("GameManager")->get<Gamemanager>(); }
    camera_Fallow& cam() { return *h_->find("Main Camera")->get<camera_Fallow>(); }
    zl::GameObject& camera() { return *h_->find("Main Camera"); }
    zl::Image& lent() { return *h_->find("Lent")->get<zl::Image>(); }
    std::string ride_layer() { return p().sprite_render->sorting_layer; }

    void step(int frames = 1) { h_->step(frames); }
    // Puts a scene object onto the rider, overlapping its box: the contact begins in the next
    // physics step.
    zl::GameObject& bring(const std::string& name) {
        zl::GameObject& o = *h_->find(name);
        o.set_position(ride().position() + zl::Vec2{0.3f, 0.3f});
        return o;
    }
    void run(float sec) { h_->step(int(sec * 60 + 0.5f)); }

    // A finger put down, moved by dy pixels in one frame, then lifted: one swipe.
    void swipe(float dy) {
        int64_t id = down();
        move(id, dy);
        up(id);
    }
    int64_t down(zl::Vec2 at = {640, 300}) {
        int64_t id = next_id_++;
        h_->touch_begin(id, at);
        pos_[id % 8] = at;
        step();
        return id;
    }
    // Moves a finger by dy pixels and steps the frame that reads it.
    void move(int64_t id, float dy) {
        pos_[id % 8].y += dy;
        h_->touch_move(id, pos_[id % 8]);
        step();
    }
    void up(int64_t id) {
        h_->touch_end(id);
        step();
    }
    void key(const std::string& k) {
        h_->key_down(k);
        step();
        h_->key_up(k);
        step();
    }

  private:
    std::unique_ptr<zl::testkit::Harness> h_;
    zl::Ref<zl::GameObject> ride_;
    int64_t next_id_ = 1;
    zl::Vec2 pos_[8];
};

}  // namespace zulan::test
