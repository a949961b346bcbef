#pragma once
// Scenes written short and expanded when read. A scene file that says
//   {"format": 1, "expand": "<kind>", ...its own fields...}
// is handed to the expander registered under <kind>, which returns an ordinary scene
// ({"format": 1, "objects": [...]}) that the scene builder then builds like any other. The engine
// knows no kind: the game registers its own (a ride level, say) and decides what the fields mean.
//
// The helpers below work on scene data before it is built: find an object by its path, apply
// overrides in the template-instance form, add children. Expanders use them to dress a shared
// base scene with a level's values.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zl {

class ContentLibrary;
using json = nlohmann::json;

class ExpandContext {
  public:
    ExpandContext(const ContentLibrary& content, std::string file, std::string scene_name,
                  std::vector<std::string>& errors)
        : content_(content),
          file_(std::move(file)),
          scene_(std::move(scene_name)),
          errors_(errors) {}

    const ContentLibrary& content() const { return content_; }
    const std::string& file() const { return file_; }         // the short file, for messages
    const std::string& scene_name() const { return scene_; }  // its name in the build list
    int build_index() const;                                  // -1 when not listed

    // "file: /path: message"; the path is a JSON path in the short file.
    void error(const std::string& path, const std::string& message);
    size_t error_count() const { return count_; }

    // A JSON file under content/ (e.g. "levels/ride_base.json"), read once per content library;
    // errors name that file. `check` runs once over it (see ContentLibrary::data_file); its
    // findings are collected with this expansion's errors, and `clean` tells whether there were
    // any.
    const json* data(const std::string& relative_path,
                     const std::function<void(const json&, const std::string&,
                                              std::vector<std::string>&)>& check = {},
                     bool* clean = nullptr);

  private:
    const ContentLibrary& content_;
    std::string file_;
    std::string scene_;
    std::vector<std::string>& errors_;
    size_t count_ = 0;
};

// Returns the whole scene, or nullopt when the short file is too broken to expand (its errors are
// in the context then). A scene expanded with errors is still returned when it can be built.
using SceneExpander = std::function<std::optional<json>(const json& level, ExpandContext& ctx)>;

class SceneExpanders {
  public:
    static SceneExpanders& global();
    void add(std::string kind, SceneExpander fn);
    const SceneExpander* find(std::string_view kind) const;

  private:
    std::map<std::string, SceneExpander, std::less<>> kinds_;
};

// Expands `scene` if it asks to be; other scenes come back as they are.
std::optional<json> expand_scene(const json& scene, const ContentLibrary& content,
                                 const std::string& file, const std::string& scene_name,
                                 std::vector<std::string>& errors);

// Scene-data helpers. Paths are object names from the scene's roots, "/"-separated.
json* find_scene_object(json& scene, std::string_view path);
// Applies {"<path>": {"active": .., "position": .., "components": {"Type": {field: value}}}} to
// the scene's objects. An object built from a template takes the change as an override of its
// own. Misses are reported at `at` + "/<path>..." through ctx.
void apply_scene_overrides(json& scene, const json& overrides, const std::string& at,
                           ExpandContext& ctx);
// Appends objects as children of the object at each path: {"<path>": [OBJECT, ...]}.
void add_scene_children(json& scene, const json& additions, const std::string& at,
                        ExpandContext& ctx);

}  // namespace zl
