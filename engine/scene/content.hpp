#pragma once
// The game's content on disk, under content/:
//   project.json        tags, physics layers and their collision matrix, sorting layers, clock
//   build_list.json     the scenes in build order: index = position
//   scenes/<name>.json  one scene: {"format": 1, "objects": [object...]}
//   templates/**/<name>.json  one template: {"format": 1, "object": object}
// The object format is described in docs/CONTENT.md.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/math.hpp"

namespace zl {

using json = nlohmann::json;

constexpr int kContentFormat = 1;

struct TemplateData {
    std::string name;
    std::string file;  // for messages
    json object;
};

struct SceneInfo {
    int index = -1;
    std::string name;
    std::filesystem::path file;
    bool exists = false;  // planned scenes are listed before their file is made
};

// Where the online services are. An empty url means the managed backend's own address for the
// title (https://<title_id>.playfabapi.com) when `managed` is set, and no backend at all
// otherwise (every call then fails at once, as offline). ZULAN_BACKEND_URL and the game's
// --backend flag override the url.
struct BackendSettings {
    std::string title_id;
    bool managed = false;
    std::string url;
    float timeout_sec = 10;
};

struct ProjectSettings {
    // The game's name (the window title, the per-user data folder).
    std::string name;
    // The scene a missing scene is replaced by; empty: the build list's first.
    std::string first_scene;
    std::vector<std::string> tags{"Untagged"};
    std::vector<std::string> physics_layers{"Default"};
    // collides[a][b]; every pair collides unless listed as off.
    std::vector<std::vector<bool>> collides{{true}};
    std::vector<std::string> sorting_layers{"Default"};
    Vec2 gravity{0, -9.81f};
    float fixed_step = 0.02f;
    int max_steps_per_frame = 8;
    int target_frame_rate = 60;
    Vec2 reference_resolution{1280, 720};
    BackendSettings backend;

    int layer_index(std::string_view name) const;  // -1 if unknown
    int sorting_layer_index(std::string_view name) const;
    bool has_tag(std::string_view tag) const;
};

class ContentLibrary {
  public:
    static const ContentLibrary& empty();

    // Reads project settings, the build list and every template. Errors are collected with the
    // file and JSON path; what could be read is kept.
    bool load(const std::filesystem::path& root, std::vector<std::string>& errors);

    const std::filesystem::path& root() const { return root_; }
    const ProjectSettings& settings() const { return settings_; }
    ProjectSettings& settings() { return settings_; }

    const TemplateData* find_template(std::string_view name) const;
    const std::map<std::string, TemplateData, std::less<>>& templates() const { return templates_; }
    void add_template(std::string name, json object, std::string file = "(memory)");

    const std::vector<SceneInfo>& build_list() const { return scenes_; }
    // The scene the game starts on and a missing scene is replaced by: project.json's
    // "first_scene", else the build list's first (null when neither is listed).
    const SceneInfo* first_scene() const {
        return settings_.first_scene.empty() ? scene_by_index(0)
                                             : scene_by_name(settings_.first_scene);
    }
    const SceneInfo* scene_by_index(int index) const;
    const SceneInfo* scene_by_name(std::string_view name) const;
    // A scene kept in memory (tests); it joins the build list at the end.
    void add_scene(std::string name, json scene);
    // A scene listed before its file is made (tests): it joins the build list at the end.
    void add_planned_scene(std::string name);
    // The scene's data, or nullopt with the error collected.
    std::optional<json> read_scene(const SceneInfo& s, std::vector<std::string>& errors) const;

    // A data file under the content root that scene expanders read ("levels/ride_base.json"),
    // read once per library and kept; nullptr when it cannot be read. Its errors, named
    // "<root>/<relative>: /path: ...", are collected on every call, so whoever reads it reports
    // them. `check`, when given, runs once over the data (the first caller's check); what it finds
    // is kept and collected likewise, and `clean` (if given) tells whether there was anything.
    using DataCheck =
        std::function<void(const json& data, const std::string& file, std::vector<std::string>&)>;
    const json* data_file(const std::string& relative, std::vector<std::string>& errors,
                          const DataCheck& check = {}, bool* clean = nullptr) const;
    // The name a data file's errors carry.
    std::string data_file_name(const std::string& relative) const;
    // Puts a data file in memory in place of the one on disk (tests, fuzzing); it is checked anew.
    void set_data_file(const std::string& relative, json data);

    // Runtime template errors are logged once per template.
    bool first_report(const std::string& name) const { return reported_.insert(name).second; }

    // Reads project settings from a parsed project.json (load() does this; fuzzing too).
    void read_settings(const json& j, const std::string& file, std::vector<std::string>& errors);

  private:
    std::filesystem::path root_;
    ProjectSettings settings_;
    std::map<std::string, TemplateData, std::less<>> templates_;
    std::vector<SceneInfo> scenes_;
    std::map<std::string, json, std::less<>> memory_scenes_;
    struct DataFile {
        std::optional<json> data;
        std::vector<std::string> errors;  // reading's, then the check's
        bool checked = false;
        bool clean = true;  // the check found nothing
    };
    mutable std::map<std::string, DataFile, std::less<>> data_files_;
    mutable std::set<std::string> reported_;
};

// Reads a JSON file; nullopt with "file: message" collected on any failure: bad JSON, values
// nested deeper than 100 levels, a number beyond float range or a whole number beyond 32 bits.
std::optional<json> read_json_file(const std::filesystem::path& p,
                                   std::vector<std::string>& errors);
// The same checks on text already in memory; `file` names it in messages.
std::optional<json> parse_content_json(const std::string& text, const std::string& file,
                                       std::vector<std::string>& errors);
// The document's "format" is the content format this build reads.
bool is_content_format(const json& doc);
// Drops repeated messages, keeping the first of each in order (a bad template field reported by
// each of its instances is one error).
void dedupe_errors(std::vector<std::string>& errors);

}  // namespace zl
