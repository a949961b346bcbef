/*
 * Replays a recorded run in a private world and shows its bike as a see-through copy in the live
 * one. begin builds that world from the recording's own scene and progress, so the replay does not
 * depend on what the player has now. On each update the live manager's run_time is the clock:
 * ride_to plays recorded frames until the private run_time reaches it, then copy_bike mirrors the
 * bike's sprites across. The label is placed later, in late_update, from the position copied
 * there. Once over_ is set, update does nothing more and the last copied pose stays.
 */
#include "game/score/ghost.hpp"

#include <utility>

#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/engine_types.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/scene/content.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/progress_store.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/ui/widgets.hpp"
#include "game/score/best_run.hpp"
#include "game/score/gamemanager2.hpp"

namespace zulan {

namespace {

// The label floats this far above the bike's frame, world units.
constexpr float kLabelRise = 1.6f;

}  // namespace

ghost::ghost() = default;
ghost::~ghost() = default;

// Returns null when begin fails, with the half-made object already destroyed, so callers must
// check the result.
ghost* ghost::add(zl::World& w, zl::InputReplay recording, std::string label) {
    zl::GameObject& o = w.create("ghost");
    o.tag = kTag;
    ghost& g = o.add<ghost>();
    if (!g.begin(std::move(recording), std::move(label))) {
        w.destroy(o);
        return nullptr;
    }
    return &g;
}

bool ghost::begin(zl::InputReplay recording, std::string label) {
    zl::World& w = world();
    const std::string scene = recording.header().scene;
    if (!w.has_content() || !w.content().scene_by_name(scene)) {
        zl::log::error("ghost: its recording rode the scene \"{}\", which this content lacks",
                       scene);
        return false;
    }
    // The replay world gets a store of its own, filled from the recording's header, so it reads
    // the progress that the run was ridden with.
    store_ = std::make_unique<zl::ProgressStore>(std::filesystem::path{});
    for (auto& [key, value] : recording.header().progress) {
        if (auto* i = std::get_if<int32_t>(&value))
            store_->set_int(key, *i);
        else
            store_->set_float(key, std::get<float>(value));
    }
    // Content, store and the recording's preparation all go in before the scene loads, because
    // objects may read them as they wake. The world is handed a bare pointer to store_, which
    // therefore has to outlive it.
    world_ = std::make_unique<zl::World>();
    world_->set_content(&w.content());
    world_->set_store(store_.get());
    recording.prepare(*world_);
    zl::install_engine_systems(*world_);
    best_run::never_record(*world_);
    if (!world_->scenes().load_now(scene)) {
        zl::log::error("ghost: the scene \"{}\" of its recording did not load", scene);
        world_.reset();
        return false;
    }
    // Taken after the load as the baseline: a different count later means the recording has moved
    // on to another scene.
    switches_ = world_->scenes().switch_count();
    replay_ = std::move(recording);
    label_ = std::move(label);
    bike = w.create("bike", &object()).ref();
    // With no label text or no canvas, label_object_ stays empty and place_label returns early.
    if (!label_.empty()) {
        if (auto* canvas = w.find_first<zl::Canvas>()) {
            zl::GameObject& l = w.create("ghost_label", &canvas->object());
            l.tag = kTag;
            auto& rt = l.add<zl::RectTransform>();
            rt.anchor_min = rt.anchor_max = {0, 0};
            rt.pivot = {0.5f, 0};
            rt.size_delta = {420, 56};
            rt.bleed = true;
            rt.layout = zl::LayoutRole::Decorative;
            auto& t = l.add<zl::Text>();
            t.font_size = 32;
            t.bold = true;
            t.color = {1, 1, 1, 0.9f};
            t.set_text(label_);
            label_object_ = l.ref();
        }
    }
    copy_bike();
    return true;
}

gamemanager2* ghost::its_manager() const {
    return world_ ? world_->find_first<gamemanager2>() : nullptr;
}

float ghost::ride_time() const {
    gamemanager2* gm = its_manager();
    return gm ? gm->run_time : 0;
}

bool ghost::finished() const {
    gamemanager2* gm = its_manager();
    return gm && gm->won;
}

// Copies at once because update stops copying when the run is over. A hidden ghost still rides on,
// so it reappears in step.
void ghost::set_shown(bool on) {
    shown_ = on;
    if (auto* l = label_object_.get()) l->set_active(on);
    copy_bike();
}

void ghost::ride_to(float seconds) {
    if (!world_ || !replay_) return;
    // The cap bounds the work of one call; a ghost that is further behind catches up over the next
    // updates.
    for (int i = 0; i < kMostFramesPerFrame && !over_; ++i) {
        gamemanager2* gm = its_manager();
        if (!gm || world_->scenes().switch_count() != switches_ || gm->won || replay_->done()) {
            over_ = true;
            break;
        }
        // Checked before a frame is played, so the ghost may end slightly ahead: from 1.99 s with
        // a target of 2.00 s, a frame of 0.02 s takes it to 2.01 s. It never rewinds.
        if (gm->run_time >= seconds) break;
        float dt = 0;
        std::string error;
        if (!replay_->feed_frame(*world_, dt, error)) {
            zl::log::error("ghost: {}", error);
            over_ = true;
            break;
        }
        world_->frame(dt);
        world_->input().begin_frame();
    }
    // A finish, a fall or the recording's end in the last frame played shows at once.
    if (gamemanager2* gm = its_manager(); !over_ && (!gm || gm->won || replay_->done()))
        over_ = true;
    copy_bike();
}

void ghost::copy_bike() {
    if (!world_) return;
    zl::World& w = world();
    // The level's own scene only: a recording that went on into another scene is over.
    zl::GameObject* from = world_->scenes().switch_count() == switches_
                               ? world_->find_with_tag("Player", false)
                               : nullptr;
    // Copies are rebuilt only when the bike's id changes. With no bike found the old ones stay,
    // and those whose source is gone are switched off below.
    if (from && from->id() != copied_bike_) {
        for (Copy& c : copies_)
            if (auto* to = c.to.get()) w.destroy(to->object());
        copies_.clear();
        for (zl::SpriteRenderer* s : from->get_all_in_children<zl::SpriteRenderer>(true)) {
            zl::GameObject& o = w.create(s->object().name, &object());
            copies_.push_back({s->ref<zl::SpriteRenderer>(),
                               o.add<zl::SpriteRenderer>().ref<zl::SpriteRenderer>()});
        }
        copied_bike_ = from->id();
    }
    const float a = world_->draw_alpha();
    for (Copy& c : copies_) {
        zl::SpriteRenderer* s = c.from.get();
        zl::SpriteRenderer* to = c.to.get();
        if (!to) continue;
        zl::GameObject& o = to->object();
        // The copies sit flat under the ghost, so the source's parents must be counted here, as
        // they are in the world scale below.
        const bool on = shown_ && s && s->enabled() && s->object().active_in_hierarchy();
        if (o.active_self() != on) o.set_active(on);
        if (!on) continue;
        const zl::GameObject& so = s->object();
        o.set_position(so.drawn_position(a), so.z());
        o.set_rotation(so.drawn_rotation(a));
        o.set_local_scale(so.lossy_scale());
        to->sprite = s->sprite;
        to->sorting_layer = s->sorting_layer;
        to->order = s->order + order_offset;
        to->color = s->color;
        // The colour was just copied afresh, so the fade does not build up: a source alpha of 0.8
        // with alpha 0.5 gives 0.4 every time.
        to->color.a *= alpha;
        to->flip_x = s->flip_x;
        to->flip_y = s->flip_y;
        to->size = s->size;
    }
    if (auto* b = bike.get(); b && from) {
        b->set_position(from->drawn_position(a));
        b->set_rotation(from->drawn_rotation(a));
    }
}

// The label belongs to the canvas, so the point above the bike goes from world to screen to canvas
// units. Its pivot is bottom centre, which puts the text just over that point.
void ghost::place_label() {
    zl::GameObject* l = label_object_.get();
    zl::GameObject* b = bike.get();
    if (!l || !b || !shown_) return;
    zl::World& w = world();
    zl::Camera* cam = zl::Camera::main(w);
    auto* rt = l->get<zl::RectTransform>();
    if (!cam || !rt) return;
    const zl::Vec2 screen = w.input().screen_size;
    const zl::Vec2 at = cam->world_to_screen(b->position() + zl::Vec2{0, kLabelRise}, screen);
    rt->anchored_position = zl::screen_to_canvas(w, at);
}

void ghost::update() {
    if (over_) return;
    if (gamemanager2* live = world().find_first<gamemanager2>()) ride_to(live->run_time);
}

void ghost::late_update() {
    place_label();
}

void ghost::describe(zl::Describe<ghost>& d) {
    d.field("alpha", &ghost::alpha).field("order_offset", &ghost::order_offset);
}

}  // namespace zulan
