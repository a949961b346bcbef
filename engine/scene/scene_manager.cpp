/*
 * Replaces the world's scene with another, at once or over several calls of advance(). load() only
 * notes a build index for the next advance(), load_now() builds and switches before it returns,
 * and load_async() makes an operation that advance() takes from reading through building to the
 * switch. Requests go through resolve(), which puts the project's first scene in place of one that
 * is unknown or has no file. The routes meet in switch_to().
 */
#include "engine/scene/scene_manager.hpp"

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/scene/content.hpp"
#include "engine/scene/scene_builder.hpp"
#include "engine/store/progress_store.hpp"

namespace zl {

// Asynchronous loads build their roots over this many frames at most.
constexpr size_t kAsyncBuildFrames = 3;

namespace {

// What a missing scene is replaced by: the project's first scene.
const SceneInfo* first_scene(const ContentLibrary& c) {
    return c.first_scene();
}

}  // namespace

SceneManager::SceneManager(World& world) : world_(world) {}
SceneManager::~SceneManager() = default;

// Null only when the wanted scene cannot be used and the project has no first scene either; the
// log then names "" as the replacement.
const SceneInfo* SceneManager::resolve(int index) {
    const ContentLibrary& c = world_.content();
    const SceneInfo* s = c.scene_by_index(index);
    if (s && s->exists) return s;
    const SceneInfo* home = first_scene(c);
    std::string instead = home ? home->name : std::string();
    if (s)
        log::error("scene {} (\"{}\") is not made yet; loading \"{}\"", index, s->name, instead);
    else
        log::error("no scene with build index {}; loading \"{}\"", index, instead);
    return home;
}

const SceneInfo* SceneManager::resolve(std::string_view name) {
    const ContentLibrary& c = world_.content();
    const SceneInfo* s = c.scene_by_name(name);
    if (s && s->exists) return s;
    const SceneInfo* home = first_scene(c);
    std::string instead = home ? home->name : std::string();
    if (s)
        log::error("scene \"{}\" is not made yet; loading \"{}\"", name, instead);
    else
        log::error("no scene named \"{}\"; loading \"{}\"", name, instead);
    return home;
}

void SceneManager::load(int build_index) {
    // Cleared first, so a request that resolves to nothing also cancels an earlier one. Of several
    // requests before the next advance(), the last counts: load(3) then load(5) builds only 5.
    pending_index_ = -1;
    if (const SceneInfo* s = resolve(build_index)) pending_index_ = s->index;
}

void SceneManager::load(std::string_view name) {
    pending_index_ = -1;
    if (const SceneInfo* s = resolve(name)) pending_index_ = s->index;
}

// Nothing is read yet; the caller gets a handle to watch. A new request takes the place of one
// under way, which is then advanced no further.
std::shared_ptr<AsyncLoad> SceneManager::load_async(int build_index) {
    auto op = std::make_shared<AsyncLoad>();
    const SceneInfo* s = resolve(build_index);
    op->index_ = s ? s->index : -1;
    async_ = op;
    return op;
}

std::shared_ptr<AsyncLoad> SceneManager::load_async(std::string_view name) {
    auto op = std::make_shared<AsyncLoad>();
    const SceneInfo* s = resolve(name);
    op->index_ = s ? s->index : -1;
    async_ = op;
    return op;
}

// Leaves a scene noted by load() in place, so the next advance() still switches to that one.
bool SceneManager::load_now(int build_index) {
    const SceneInfo* s = resolve(build_index);
    return s ? build_and_switch(*s) : false;
}

bool SceneManager::load_now(std::string_view name) {
    const SceneInfo* s = resolve(name);
    return s ? build_and_switch(*s) : false;
}

// The new roots are built while the old scene still stands. The result tells whether the file was
// read, not whether it built without errors.
bool SceneManager::build_and_switch(const SceneInfo& s) {
    std::vector<std::string> errors;
    auto data = world_.content().read_scene(s, errors);
    std::vector<std::shared_ptr<GameObject>> roots;
    if (data) {
        SceneBuilder b(world_, &errors);
        roots = b.build_scene(*data, s.file.string());
    }
    dedupe_errors(errors);
    for (auto& e : errors) log::error("{}", e);
    // Counts loads that had errors, not the errors themselves.
    if (!errors.empty()) ++error_count_;
    // A scene whose file is unreadable still replaces the old one (empty), so the game goes on.
    switch_to(s, std::move(roots));
    return data.has_value();
}

// The order matters: progress is saved before the old objects go, the active index and name are
// set before the new roots are attached, and the loaded notice waits until the last root is in.
// Code run by attaching or by the notice thus finds the new scene as the active one.
void SceneManager::switch_to(const SceneInfo& s, std::vector<std::shared_ptr<GameObject>> roots) {
    // Progress is written at every scene change.
    if (world_.has_store()) world_.store().save();
    world_.clear_scene();
    active_index_ = s.index;
    active_name_ = s.name;
    ++switch_count_;
    for (auto& r : roots) world_.attach(std::move(r));
    world_.notify_scene_loaded();
    if (on_switched) on_switched();
}

void SceneManager::advance() {
    if (pending_index_ >= 0) {
        int idx = pending_index_;
        // Cleared before the switch, so a load() called while the new scene starts up is kept for
        // the next advance().
        pending_index_ = -1;
        // A plain load wins over an asynchronous one, which is dropped wherever it stands.
        async_.reset();
        if (const SceneInfo* s = world_.content().scene_by_index(idx)) build_and_switch(*s);
        return;
    }
    if (!async_) return;
    // Its own reference keeps the operation alive when async_ is reset below.
    auto op = async_;
    const SceneInfo* s = world_.content().scene_by_index(op->index_);
    if (!s) {
        log::error("asynchronous load has no scene to load");
        async_.reset();
        // Marked done although nothing was switched, so that code waiting on the handle does not
        // wait forever.
        op->done_ = true;
        return;
    }
    switch (op->stage_) {
        case 0: {
            std::vector<std::string> errors;
            auto data = world_.content().read_scene(*s, errors);
            for (auto& e : errors) log::error("{}", e);
            // Kept in the operation because the builder goes on reading it in later calls.
            if (data) op->data_ = std::move(*data);
            op->file_ = s->file.string();
            if (on_async_read) on_async_read(op->data_);
            // Without an error list the builder logs its errors itself; stage 2 asks ok() whether
            // there were any.
            op->builder_ = std::make_unique<SceneBuilder>(world_);
            op->builder_->begin_scene(op->data_, op->file_);
            size_t n = op->builder_->scene_root_count();
            // Rounds up, so 7 roots make (7 + 2) / 3 = 3 per call. No roots would give 0, which is
            // raised to 1 so that stage 1 still asks the builder and learns it is finished.
            op->roots_per_step_ =
                std::max<size_t>(1, (n + kAsyncBuildFrames - 1) / kAsyncBuildFrames);
            op->progress_ = 0.3f;
            op->stage_ = 1;
            break;
        }
        case 1: {
            bool more = true;
            for (size_t i = 0; i < op->roots_per_step_ && more; ++i)
                more = op->builder_->build_next_root();
            if (!more) {
                op->progress_ = 0.9f;
                op->stage_ = 2;
            } else {
                // Each unfinished step adds 0.2: 0.3, 0.5, 0.7, held at 0.9 until the switch.
                op->progress_ = std::min(0.9f, op->progress_ + 0.6f / float(kAsyncBuildFrames));
            }
            break;
        }
        case 2: {
            op->roots_ = op->builder_->finish_scene();
            if (!op->builder_->ok()) ++error_count_;
            // The window makes sure here that the new scene's art is decoded (its pages have
            // been decoding on worker threads since the file was read). However long that
            // takes, the switch comes in this same frame: a run steps the same frames with a
            // window or without one, on a quiet machine or a loaded one.
            if (on_async_built) on_async_built(op->roots_);
            // Reset before the switch, so a load_async() called by the new scene as it starts is
            // not wiped out.
            async_.reset();
            switch_to(*s, std::move(op->roots_));
            op->progress_ = 1.0f;
            // Set after the switch, so whoever sees it done finds the new scene already active.
            op->done_ = true;
            break;
        }
    }
}

}  // namespace zl
