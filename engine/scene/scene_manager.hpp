#pragma once
// Loads scenes by build index or name, at once (at the end of the frame) or asynchronously with a
// progress value. An index or name the build list does not hold logs one line and loads the
// project's first scene (project.json "first_scene", else the build list's first).
//
// Asynchronous load, frame by frame (each step at a frame's end flush point):
//   1. the scene file is read and parsed:               progress 0.3
//   2. its root objects are built, a share per frame:   progress up to 0.9
//   3. the old scene is torn down and the new one takes its place: done
// The hooks below run inside these steps and never add a frame: a load takes the same frames
// headless and in a window, however long the window's decoding takes.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/world_services.hpp"

namespace zl {

class World;
class GameObject;
class SceneBuilder;
struct SceneInfo;

class AsyncLoad {
  public:
    float progress() const { return progress_; }
    bool done() const { return done_; }
    int target_index() const { return index_; }

  private:
    friend class SceneManager;
    float progress_ = 0;
    bool done_ = false;
    int index_ = -1;
    int stage_ = 0;
    std::string file_;
    nlohmann::json data_;
    std::unique_ptr<SceneBuilder> builder_;
    std::vector<std::shared_ptr<GameObject>> roots_;
    size_t roots_per_step_ = 1;
};

class SceneManager final : public SceneSwitch {
  public:
    explicit SceneManager(World& world);
    ~SceneManager() override;

    // Switch at the end of this frame.
    void load(int build_index);
    void load(std::string_view name);
    std::shared_ptr<AsyncLoad> load_async(int build_index);
    std::shared_ptr<AsyncLoad> load_async(std::string_view name);
    // Switch now; for the app's first scene, tools and tests (never from inside a frame).
    bool load_now(int build_index);
    bool load_now(std::string_view name);

    int active_index() const { return active_index_; }
    // Scene switches so far (a reload of the same scene counts).
    uint64_t switch_count() const { return switch_count_; }
    const std::string& active_name() const { return active_name_; }
    // Scene builds that found errors in their data since the start.
    int error_count() const { return error_count_; }
    // Runs on an asynchronous load's scene data as soon as it is read: the window starts
    // decoding the art it names on worker threads here, while the loading panel shows.
    std::function<void(const nlohmann::json&)> on_async_read;
    // Runs on an asynchronous load's built objects just before they replace the old ones (in
    // the same frame): the window waits here for the art they draw with, so the new scene's
    // first frame need not decode it.
    std::function<void(const std::vector<std::shared_ptr<GameObject>>&)> on_async_built;
    // Runs once a scene has taken the old one's place (every load, at once or asynchronous),
    // its objects attached: the window lets go of the art the old scene drew with here.
    std::function<void()> on_switched;

    // Called by the world at its flush points.
    void advance() override;

  private:
    const SceneInfo* resolve(int index);
    const SceneInfo* resolve(std::string_view name);
    void switch_to(const SceneInfo& s, std::vector<std::shared_ptr<GameObject>> roots);
    bool build_and_switch(const SceneInfo& s);

    World& world_;
    int active_index_ = -1;
    std::string active_name_;
    int pending_index_ = -1;
    std::shared_ptr<AsyncLoad> async_;
    int error_count_ = 0;
    uint64_t switch_count_ = 0;
};

}  // namespace zl
