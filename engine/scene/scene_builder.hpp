#pragma once
// Turns scene data into objects in two phases: every object and component is built and its
// values read, then the references of the file are resolved in one finishing step. A reference
// names an object by its path in the same file ("Canvas/hud/txt_coin"; "." is a template's root).
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/fields.hpp"

namespace zl {

class World;
class GameObject;
struct TemplateData;
using json = nlohmann::json;

class SceneBuilder {
  public:
    // Errors (file and JSON path) are collected in `errors` if given, else logged.
    explicit SceneBuilder(World& world, std::vector<std::string>* errors = nullptr);
    ~SceneBuilder();

    // The scene's root objects, detached and not yet awake. Refs are resolved.
    std::vector<std::shared_ptr<GameObject>> build_scene(const json& scene,
                                                         const std::string& file);
    // Incremental form for asynchronous loads: begin, then build roots one at a time.
    void begin_scene(const json& scene, const std::string& file);
    size_t scene_root_count() const;
    bool build_next_root();  // false when all roots are built
    std::vector<std::shared_ptr<GameObject>> finish_scene();

    // A copy of a template, detached; its references resolved inside it.
    std::shared_ptr<GameObject> instantiate(const TemplateData& t);

    bool ok() const { return error_count_ == 0; }

  private:
    struct Scope;
    std::shared_ptr<GameObject> build_object(const json& desc, const std::string& path,
                                             Scope& scope, int depth);
    void apply_properties(GameObject& o, const json& desc, const std::string& path, Scope& scope,
                          bool is_instance);
    void add_components(GameObject& o, const json& list, const std::string& path, Scope& scope);
    void apply_overrides(GameObject& root, const json& overrides, const std::string& path,
                         Scope& scope);
    void resolve(Scope& scope);
    void report(const std::string& message);
    ReadContext context(Scope& scope);

    World& world_;
    std::vector<std::string>* errors_;
    std::vector<std::string> local_errors_;
    int error_count_ = 0;
    std::unique_ptr<Scope> pending_scene_;
    const json* pending_objects_ = nullptr;
    size_t next_root_ = 0;
};

}  // namespace zl
