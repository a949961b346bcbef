#include "engine/scene/content.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/core/log.hpp"
#include "engine/scene/scene_expand.hpp"

namespace zl {

namespace fs = std::filesystem;

std::optional<json> read_json_file(const fs::path& p, std::vector<std::string>& errors) {
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        errors.push_back(p.string() + ": cannot open file");
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        return json::parse(ss.str());
    } catch (const json::parse_error& e) {
        errors.push_back(p.string() + ": " + e.what());
        return std::nullopt;
    }
}

int ProjectSettings::layer_index(std::string_view name) const {
    for (size_t i = 0; i < physics_layers.size(); ++i)
        if (physics_layers[i] == name) return int(i);
    return -1;
}

int ProjectSettings::sorting_layer_index(std::string_view name) const {
    for (size_t i = 0; i < sorting_layers.size(); ++i)
        if (sorting_layers[i] == name) return int(i);
    return -1;
}

bool ProjectSettings::has_tag(std::string_view tag) const {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

const ContentLibrary& ContentLibrary::empty() {
    static const ContentLibrary e;
    return e;
}

namespace {
bool string_list(const json& j, const std::string& file, const std::string& path,
                 std::vector<std::string>& out, std::vector<std::string>& errors) {
    if (!j.is_array()) {
        errors.push_back(file + ": " + path + ": expected array of names");
        return false;
    }
    out.clear();
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_string()) {
            errors.push_back(file + ": " + path + "/" + std::to_string(i) + ": expected name");
            continue;
        }
        out.push_back(j[i].get<std::string>());
    }
    return true;
}
// "backend": {"title_id": "...", "managed": false, "url": "", "timeout_sec": 10}
void read_backend(const json& v, const std::string& file, const std::string& path,
                  BackendSettings& b, std::vector<std::string>& errors) {
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string& k = it.key();
        const json& x = it.value();
        if (k == "title_id" && x.is_string()) {
            b.title_id = x.get<std::string>();
        } else if (k == "managed" && x.is_boolean()) {
            b.managed = x.get<bool>();
        } else if (k == "url" && x.is_string()) {
            b.url = x.get<std::string>();
        } else if (k == "timeout_sec" && x.is_number() && x.get<float>() > 0) {
            b.timeout_sec = x.get<float>();
        } else {
            errors.push_back(file + ": " + path + "/" + k + ": unknown or malformed setting");
        }
    }
}

}  // namespace

void ContentLibrary::read_settings(const json& j, const std::string& file,
                                   std::vector<std::string>& errors) {
    auto& s = settings_;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        const json& v = it.value();
        std::string path = "/" + k;
        if (k == "format") continue;
        if (k == "tags") {
            string_list(v, file, path, s.tags, errors);
            if (!s.has_tag("Untagged")) s.tags.insert(s.tags.begin(), "Untagged");
        } else if (k == "physics_layers") {
            string_list(v, file, path, s.physics_layers, errors);
            if (s.physics_layers.size() > 16)
                errors.push_back(file + ": " + path + ": at most 16 physics layers");
        } else if (k == "sorting_layers") {
            string_list(v, file, path, s.sorting_layers, errors);
        } else if (k == "gravity" && v.is_array() && v.size() == 2) {
            s.gravity = {v[0].get<float>(), v[1].get<float>()};
        } else if (k == "fixed_step" && v.is_number() && v.get<float>() > 0) {
            s.fixed_step = v.get<float>();
        } else if (k == "max_steps_per_frame" && v.is_number_integer()) {
            s.max_steps_per_frame = std::max(1, v.get<int>());
        } else if (k == "target_frame_rate" && v.is_number_integer()) {
            s.target_frame_rate = v.get<int>();
        } else if (k == "reference_resolution" && v.is_array() && v.size() == 2) {
            s.reference_resolution = {v[0].get<float>(), v[1].get<float>()};
        } else if (k == "layer_collisions_off") {
            // handled after the layer names are known
        } else if (k == "backend" && v.is_object()) {
            read_backend(v, file, path, s.backend, errors);
        } else {
            errors.push_back(file + ": " + path + ": unknown or malformed setting");
        }
    }
    size_t n = s.physics_layers.size();
    s.collides.assign(n, std::vector<bool>(n, true));
    if (j.contains("layer_collisions_off")) {
        const json& off = j["layer_collisions_off"];
        for (size_t i = 0; off.is_array() && i < off.size(); ++i) {
            std::string path = "/layer_collisions_off/" + std::to_string(i);
            const json& pair = off[i];
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() ||
                !pair[1].is_string()) {
                errors.push_back(file + ": " + path + ": expected [\"layer\", \"layer\"]");
                continue;
            }
            int a = s.layer_index(pair[0].get<std::string>());
            int b = s.layer_index(pair[1].get<std::string>());
            if (a < 0 || b < 0) {
                errors.push_back(file + ": " + path + ": unknown physics layer");
                continue;
            }
            s.collides[a][b] = s.collides[b][a] = false;
        }
    }
}

bool ContentLibrary::load(const fs::path& root, std::vector<std::string>& errors) {
    size_t before = errors.size();
    root_ = root;
    if (auto j = read_json_file(root / "project.json", errors)) {
        if (j->is_object())
            read_settings(*j, (root / "project.json").string(), errors);
        else
            errors.push_back((root / "project.json").string() + ": expected an object");
    }

    std::error_code ec;
    if (fs::is_directory(root / "templates", ec)) {
        std::vector<fs::path> files;
        for (auto& e : fs::recursive_directory_iterator(root / "templates", ec))
            if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (auto& f : files) {
            auto j = read_json_file(f, errors);
            if (!j) continue;
            std::string name = f.stem().string();
            if (!j->is_object() || !j->contains("object") || !(*j)["object"].is_object()) {
                errors.push_back(f.string() + ": /object: a template holds one object");
                continue;
            }
            if (j->value("format", 0) != kContentFormat)
                errors.push_back(f.string() + ": /format: expected " +
                                 std::to_string(kContentFormat));
            if (auto it = templates_.find(name); it != templates_.end()) {
                errors.push_back(f.string() + ": template name \"" + name + "\" also used by " +
                                 it->second.file);
                continue;
            }
            templates_[name] = TemplateData{name, f.string(), (*j)["object"]};
        }
    }

    fs::path bl = root / "build_list.json";
    if (auto j = read_json_file(bl, errors)) {
        const json* list = j->is_object() && j->contains("scenes") ? &(*j)["scenes"] : nullptr;
        if (!list || !list->is_array()) {
            errors.push_back(bl.string() + ": /scenes: expected array of scene names");
        } else {
            for (size_t i = 0; i < list->size(); ++i) {
                const json& e = (*list)[i];
                if (!e.is_string()) {
                    errors.push_back(bl.string() + ": /scenes/" + std::to_string(i) +
                                     ": expected name");
                    continue;
                }
                SceneInfo s;
                s.index = int(scenes_.size());
                s.name = e.get<std::string>();
                if (scene_by_name(s.name))
                    errors.push_back(bl.string() + ": /scenes/" + std::to_string(i) + ": scene \"" +
                                     s.name + "\" listed twice");
                s.file = root / "scenes" / (s.name + ".json");
                s.exists = fs::exists(s.file, ec);
                scenes_.push_back(std::move(s));
            }
        }
    }
    return errors.size() == before;
}

const TemplateData* ContentLibrary::find_template(std::string_view name) const {
    auto it = templates_.find(name);
    return it == templates_.end() ? nullptr : &it->second;
}

void ContentLibrary::add_template(std::string name, json object, std::string file) {
    templates_[name] = TemplateData{name, std::move(file), std::move(object)};
}

const SceneInfo* ContentLibrary::scene_by_index(int index) const {
    if (index < 0 || index >= int(scenes_.size())) return nullptr;
    return &scenes_[index];
}

const SceneInfo* ContentLibrary::scene_by_name(std::string_view name) const {
    for (auto& s : scenes_)
        if (s.name == name) return &s;
    return nullptr;
}

void ContentLibrary::add_scene(std::string name, json scene) {
    if (auto* existing = scene_by_name(name)) {
        memory_scenes_[name] = std::move(scene);
        const_cast<SceneInfo*>(existing)->exists = true;
        return;
    }
    SceneInfo s;
    s.index = int(scenes_.size());
    s.name = name;
    s.file = "(memory)/" + name;
    s.exists = true;
    scenes_.push_back(s);
    memory_scenes_[name] = std::move(scene);
}

void ContentLibrary::add_planned_scene(std::string name) {
    if (scene_by_name(name)) return;
    SceneInfo s;
    s.index = int(scenes_.size());
    s.name = name;
    s.file = "(memory)/" + name;
    s.exists = false;
    scenes_.push_back(s);
}

std::optional<json> ContentLibrary::read_scene(const SceneInfo& s,
                                               std::vector<std::string>& errors) const {
    std::optional<json> j;
    if (auto it = memory_scenes_.find(s.name); it != memory_scenes_.end()) {
        j = it->second;
    } else if (!s.exists) {
        errors.push_back(s.file.string() + ": scene \"" + s.name + "\" has no file yet");
        return std::nullopt;
    } else {
        j = read_json_file(s.file, errors);
    }
    // A short scene ("expand": kind) becomes a whole one here; its errors name the short file.
    if (j && j->is_object() && j->contains("expand"))
        j = expand_scene(*j, *this, s.file.string(), s.name, errors);
    if (j && (!j->is_object() || !j->contains("objects"))) {
        errors.push_back(s.file.string() + ": /objects: a scene holds a list of objects");
        return std::nullopt;
    }
    return j;
}

}  // namespace zl
