/*
 * Reads a project's JSON content into memory: settings, object templates, the build list's scenes
 * and other data files. Text from disk goes through one path, where nesting is measured, the JSON
 * parsed and its numbers range-checked before anything else sees it. Faults are appended to a
 * caller's error list with file and JSON path, and reading carries on where it can, so one load
 * reports many of them. Scenes and templates can also be added from memory and are then found by
 * the same lookups. Scene bodies are not kept by the load; they are read when asked for.
 */
#include "engine/scene/content.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <fstream>
#include <sstream>
#include <unordered_set>

#include <fmt/format.h>

#include "engine/core/log.hpp"
#include "engine/scene/scene_expand.hpp"

namespace zl {

namespace fs = std::filesystem;

namespace {

// A value nested deeper than this is refused while parsing: copies and descriptions of JSON
// recurse, and content never needs more than a few dozen levels.
constexpr int kMaxNesting = 100;

// How deep the text's arrays and objects nest, brackets inside strings not counted; stops
// counting once past `limit`. A scan of its own, so the parser needs no callback (nlohmann's
// callback parser looks through a container's values each time one of them closes: quadratic
// in a long array).
int nesting_depth(const std::string& text, int limit) {
    // For {"a":[1,"]"]} the result is 2: the bracket inside the string is passed over. Unbalanced
    // closers may take depth below zero, which does no harm here since the parser rejects such
    // text afterwards.
    int depth = 0, deepest = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string, while in "\\" the second backslash is skipped and the quote after it does.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            // The result is therefore at most limit + 1, enough for the caller to see that the
            // limit was passed.
            if (deepest > limit) break;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// Every number in content must fit the fields that read it: reals within float range, whole
// numbers within 32 bits. Iterative, so it cannot run out of stack.
void check_numbers(const json& root, const std::string& file, std::vector<std::string>& errors) {
    struct Item {
        const json* v;
        std::string path;
    };
    // Work list of values still to visit. The pointers stay good because root is not changed
    // during the walk. The last child pushed is visited first, so errors of one container come out
    // last to first.
    std::vector<Item> todo{{&root, ""}};
    while (!todo.empty()) {
        // Moved out before the pop, which destroys the element; the pushes below may also
        // reallocate the list.
        Item it = std::move(todo.back());
        todo.pop_back();
        const json& v = *it.v;
        // The root has an empty path and is shown as "/"; children build on it.path itself, so
        // theirs start with a single slash.
        const std::string& path = it.path.empty() ? std::string("/") : it.path;
        if (v.is_object()) {
            for (auto e = v.begin(); e != v.end(); ++e)
                todo.push_back({&e.value(), it.path + "/" + e.key()});
        } else if (v.is_array()) {
            for (size_t i = 0; i < v.size(); ++i)
                todo.push_back({&v[i], it.path + "/" + std::to_string(i)});
        } else if (v.is_number_float()) {
            double d = v.get<double>();
            // Compared as a double, before any narrowing: 1e39 is a fine double but lies beyond
            // FLT_MAX, so it is refused here.
            if (!std::isfinite(d) || std::fabs(d) > double(FLT_MAX))
                errors.push_back(file + ": " + path + ": number " + v.dump() + " is out of range");
        } else if (v.is_number_unsigned()) {
            if (v.get<uint64_t>() > uint64_t(INT32_MAX))
                errors.push_back(file + ": " + path + ": number " + v.dump() + " is out of range");
        } else if (v.is_number_integer()) {
            int64_t n = v.get<int64_t>();
            if (n < INT32_MIN || n > INT32_MAX)
                errors.push_back(file + ": " + path + ": number " + v.dump() + " is out of range");
        }
    }
}

}  // namespace

std::optional<json> parse_content_json(const std::string& text, const std::string& file,
                                       std::vector<std::string>& errors) {
    // Done before parsing, so the parser does not build a value deeper than the limit. 100 levels
    // pass, 101 are refused.
    if (nesting_depth(text, kMaxNesting) > kMaxNesting) {
        errors.push_back(file + ": values nest deeper than " + std::to_string(kMaxNesting) +
                         " levels");
        return std::nullopt;
    }
    json j;
    try {
        j = json::parse(text);
    } catch (const json::exception& e) {
        // Parse errors, and numbers beyond double range (1e400).
        errors.push_back(file + ": " + e.what());
        return std::nullopt;
    }
    // The list may already hold errors of other files, so success is judged by whether it grew,
    // not by whether it is empty.
    size_t before = errors.size();
    check_numbers(j, file, errors);
    if (errors.size() != before) return std::nullopt;
    return j;
}

std::optional<json> read_json_file(const fs::path& p, std::vector<std::string>& errors) {
    // Binary mode hands the bytes to the parser without line-end translation. An empty file opens
    // normally and is then reported as a parse error.
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        errors.push_back(p.string() + ": cannot open file");
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    if (in.bad()) {
        errors.push_back(p.string() + ": read error");
        return std::nullopt;
    }
    return parse_content_json(ss.str(), p.string(), errors);
}

// A missing "format", a non-integer such as 1.0, or a document that is not an object all give
// false, since find returns end() for non-objects.
bool is_content_format(const json& doc) {
    auto it = doc.find("format");
    return it != doc.end() && it->is_number_integer() && it->get<int64_t>() == kContentFormat;
}

// Keeps the first copy of each message and the order of the rest, in two passes: mark, then
// compact. For a, b, a, c the marks are 1, 1, 0, 1; c moves into slot 2 and the list is cut to 3.
void dedupe_errors(std::vector<std::string>& errors) {
    // Views of the strings in place (a fault of a shared file may come with every level that
    // reads it: many copies of many messages), dropped before any string moves.
    std::vector<char> keep(errors.size());
    {
        std::unordered_set<std::string_view> seen;
        seen.reserve(errors.size());
        for (size_t i = 0; i < errors.size(); ++i) keep[i] = seen.insert(errors[i]).second;
    }
    size_t out = 0;
    for (size_t i = 0; i < errors.size(); ++i)
        if (keep[i]) {
            // The test avoids moving a string onto itself, which could leave it empty or changed.
            if (out != i) errors[out] = std::move(errors[i]);
            ++out;
        }
    errors.resize(out);
}

// The position doubles as the row and column of this layer in collides. Returns -1 for an unknown
// name, so callers must test before indexing.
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

// Gives the same text that read_json_file puts in its messages, so read errors and check errors of
// one file name it alike.
std::string ContentLibrary::data_file_name(const std::string& relative) const {
    return (root_ / relative).string();
}

// Reads a file at most once and answers later calls from data_files_. The file's stored errors are
// appended on each call, so every caller learns of them, and the same message may reach one list
// several times. Returns null when the file could not be read or parsed; a document that fails its
// check is still returned, with the outcome in clean.
const json* ContentLibrary::data_file(const std::string& relative, std::vector<std::string>& errors,
                                      const DataCheck& check, bool* clean) const {
    auto it = data_files_.find(relative);
    if (it == data_files_.end()) {
        DataFile f;
        f.data = read_json_file(root_ / relative, f.errors);
        // Failures are stored too, so a missing or broken file is not opened again on the next
        // request.
        it = data_files_.emplace(relative, std::move(f)).first;
    }
    DataFile& f = it->second;
    // The check runs once per stored document: the first call that brings one decides, and later
    // calls get its stored findings whatever check they pass. A call without a check leaves the
    // document open to be checked later.
    if (f.data && check && !f.checked) {
        size_t before = f.errors.size();
        check(*f.data, data_file_name(relative), f.errors);
        f.checked = true;
        f.clean = f.errors.size() == before;
    }
    errors.insert(errors.end(), f.errors.begin(), f.errors.end());
    if (clean) *clean = f.clean;
    return f.data ? &*f.data : nullptr;
}

// Replaces the whole entry, not just the data, so errors and check results of the earlier document
// go with it and the next data_file call with a check runs it anew.
void ContentLibrary::set_data_file(const std::string& relative, json data) {
    DataFile f;
    f.data = std::move(data);
    data_files_[relative] = std::move(f);
}

const ContentLibrary& ContentLibrary::empty() {
    // Built on the first call and shared by all callers for the rest of the run.
    static const ContentLibrary e;
    return e;
}

namespace {
// A value that is not an array leaves out as it was. Otherwise out is replaced, and entries that
// are not strings are reported and skipped, so later names move up: ["A", 3, "B"] puts B at index
// 1. The result is true even then.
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
// A number setting within [lo, hi]; anything else is an error naming the range.
bool read_number(const json& v, const std::string& file, const std::string& path, float& out,
                 float lo, float hi, std::vector<std::string>& errors) {
    if (v.is_number() && v.get<double>() >= lo && v.get<double>() <= hi) {
        out = v.get<float>();
        return true;
    }
    errors.push_back(fmt::format("{}: {}: expected a number from {} to {}, got {}", file, path, lo,
                                 hi, v.dump()));
    return false;
}

// Takes integers only, so 5.0 is refused. The range is tested on the 64-bit value before it is
// narrowed to int, and out is left alone on failure.
bool read_whole(const json& v, const std::string& file, const std::string& path, int& out, int lo,
                int hi, std::vector<std::string>& errors) {
    if (v.is_number_integer() && v.get<int64_t>() >= lo && v.get<int64_t>() <= hi) {
        out = int(v.get<int64_t>());
        return true;
    }
    errors.push_back(fmt::format("{}: {}: expected a whole number from {} to {}, got {}", file,
                                 path, lo, hi, v.dump()));
    return false;
}

void read_vec2(const json& v, const std::string& file, const std::string& path, Vec2& out, float lo,
               float hi, std::vector<std::string>& errors) {
    if (!v.is_array() || v.size() != 2) {
        errors.push_back(fmt::format("{}: {}: expected [x, y], got {}", file, path, v.dump()));
        return;
    }
    // Both parts are read into a copy, so [5, "x"] changes neither part of out. A bad x also ends
    // the reading, leaving y unreported.
    Vec2 r = out;
    if (read_number(v[0], file, path + "/0", r.x, lo, hi, errors) &&
        read_number(v[1], file, path + "/1", r.y, lo, hi, errors))
        out = r;
}

// "backend": {"title_id": "...", "managed": false, "url": "", "timeout_sec": 10}
void read_backend(const json& v, const std::string& file, const std::string& path,
                  BackendSettings& b, std::vector<std::string>& errors) {
    // The caller has made sure v is an object. A known key with a value of the wrong type fails
    // its branch's test and lands in the last one, hence "unknown or malformed". Settings not
    // named keep their present value.
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string& k = it.key();
        const json& x = it.value();
        if (k == "title_id" && x.is_string()) {
            b.title_id = x.get<std::string>();
        } else if (k == "managed" && x.is_boolean()) {
            b.managed = x.get<bool>();
        } else if (k == "url" && x.is_string()) {
            b.url = x.get<std::string>();
        } else if (k == "timeout_sec") {
            // Not guarded by a type test, because read_number reports a wrong type itself along
            // with the permitted range.
            read_number(x, file, path + "/" + k, b.timeout_sec, 0.1f, 600, errors);
        } else {
            errors.push_back(file + ": " + path + "/" + k + ": unknown or malformed setting");
        }
    }
}

}  // namespace

// Overwrites only the settings the file names; the others keep what settings_ already holds. The
// layer matrix is built after the loop, because it needs the final list of physics layers wherever
// that key stands in the file.
void ContentLibrary::read_settings(const json& j, const std::string& file,
                                   std::vector<std::string>& errors) {
    auto& s = settings_;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        const json& v = it.value();
        std::string path = "/" + k;
        if (k == "format") {
            if (!is_content_format(j))
                errors.push_back(file + ": /format: expected " + std::to_string(kContentFormat));
            continue;
        }
        if (k == "tags") {
            string_list(v, file, path, s.tags, errors);
            // "Untagged" is made sure of even when the project leaves it out: ["Player"] becomes
            // ["Untagged", "Player"]. If the project lists it, its place is kept.
            if (!s.has_tag("Untagged")) s.tags.insert(s.tags.begin(), "Untagged");
        } else if (k == "physics_layers") {
            string_list(v, file, path, s.physics_layers, errors);
            if (s.physics_layers.size() > 16)
                errors.push_back(file + ": " + path + ": at most 16 physics layers");
        } else if (k == "sorting_layers") {
            string_list(v, file, path, s.sorting_layers, errors);
        } else if (k == "gravity") {
            read_vec2(v, file, path, s.gravity, -1000, 1000, errors);
        } else if (k == "fixed_step") {
            // From 10 to 1000 steps a second of game time.
            read_number(v, file, path, s.fixed_step, 0.001f, 0.1f, errors);
        } else if (k == "max_steps_per_frame") {
            read_whole(v, file, path, s.max_steps_per_frame, 1, 32, errors);
        } else if (k == "target_frame_rate") {
            read_whole(v, file, path, s.target_frame_rate, 10, 1000, errors);
        } else if (k == "reference_resolution") {
            read_vec2(v, file, path, s.reference_resolution, 1, 16384, errors);
        } else if (k == "layer_collisions_off") {
            // handled after the layer names are known
        } else if (k == "backend" && v.is_object()) {
            read_backend(v, file, path, s.backend, errors);
        } else if ((k == "name" || k == "first_scene") && v.is_string()) {
            (k == "name" ? s.name : s.first_scene) = v.get<std::string>();
        } else {
            errors.push_back(file + ": " + path + ": unknown or malformed setting");
        }
    }
    size_t n = s.physics_layers.size();
    // One row and one column per layer, with every pair colliding until switched off below. This
    // also runs when the file names no layers, so the matrix matches the list already in the
    // settings.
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
            // Both halves are cleared, so a lookup gives the same answer in either order of the
            // two layers. Naming one layer twice, as in ["Debris", "Debris"], stops it colliding
            // with itself.
            s.collides[a][b] = s.collides[b][a] = false;
        }
    }
}

// Goes on after a fault so that settings, templates and build list are all reported in one run;
// the result is false if this call added any error. Meant for a fresh library: templates and
// scenes already held are not cleared first.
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
        // Directory iteration has no set order. Sorting makes the errors come out in a steady
        // order and settles which of two files with one name is kept.
        std::sort(files.begin(), files.end());
        for (auto& f : files) {
            auto j = read_json_file(f, errors);
            if (!j) continue;
            // The name is the file stem without its folder, so templates/a/crate.json and
            // templates/b/crate.json clash; the first in sorted order stays and the second is
            // reported.
            std::string name = f.stem().string();
            if (!j->is_object() || !j->contains("object") || !(*j)["object"].is_object()) {
                errors.push_back(f.string() + ": /object: a template holds one object");
                continue;
            }
            // A wrong format is an error, but the template is still stored, so later lookups of
            // its name do not fail as well.
            if (!is_content_format(*j))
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
                // Taken from the scenes stored so far, not from i, so index always matches the
                // position in scenes_. With a bad entry at i = 1, the scene at i = 2 gets index 1.
                s.index = int(scenes_.size());
                s.name = e.get<std::string>();
                // Tested before the push, or the scene would find itself. The repeat is still
                // added and keeps its own index, while lookups by name find the first.
                if (scene_by_name(s.name))
                    errors.push_back(bl.string() + ": /scenes/" + std::to_string(i) + ": scene \"" +
                                     s.name + "\" listed twice");
                s.file = root / "scenes" / (s.name + ".json");
                // A listed scene without a file is no load error; read_scene reports it if the
                // scene is asked for.
                s.exists = fs::exists(s.file, ec);
                scenes_.push_back(std::move(s));
            }
        }
    }
    // Has to wait until the build list has filled scenes_. An empty first_scene is not checked.
    if (const std::string& first = settings_.first_scene; !first.empty() && !scene_by_name(first))
        errors.push_back((root / "project.json").string() + ": /first_scene: no scene \"" + first +
                         "\" in the build list");
    return errors.size() == before;
}

const TemplateData* ContentLibrary::find_template(std::string_view name) const {
    auto it = templates_.find(name);
    return it == templates_.end() ? nullptr : &it->second;
}

// Replaces a template of the same name without an error, unlike load, which keeps the first. The
// name is copied rather than moved because it serves as both the key and a member.
void ContentLibrary::add_template(std::string name, json object, std::string file) {
    templates_[name] = TemplateData{name, std::move(file), std::move(object)};
}

// Returns null for an index outside the list, negative ones included.
const SceneInfo* ContentLibrary::scene_by_index(int index) const {
    if (index < 0 || index >= int(scenes_.size())) return nullptr;
    return &scenes_[index];
}

// Returns the first scene with the name, or null when there is none.
const SceneInfo* ContentLibrary::scene_by_name(std::string_view name) const {
    for (auto& s : scenes_)
        if (s.name == name) return &s;
    return nullptr;
}

void ContentLibrary::add_scene(std::string name, json scene) {
    // A scene already listed keeps its index and file path and only gains contents. From then on
    // read_scene uses the copy in memory, even if the scene also has a file on disk.
    if (auto* existing = scene_by_name(name)) {
        memory_scenes_[name] = std::move(scene);
        // The lookup is const and returns a pointer to const, but the entry belongs to this
        // object, which is not const here, so writing to it is allowed.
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

// Reserves a name and an index for a scene without contents. Until add_scene supplies them under
// the same name, read_scene answers with an error. A name already listed is left as it is.
void ContentLibrary::add_planned_scene(std::string name) {
    if (scene_by_name(name)) return;
    SceneInfo s;
    s.index = int(scenes_.size());
    s.name = name;
    s.file = "(memory)/" + name;
    s.exists = false;
    scenes_.push_back(s);
}

// Looks in memory first, then at exists, then on disk. For a scene from the build list, exists was
// recorded by load, so a file created after that is not noticed here.
std::optional<json> ContentLibrary::read_scene(const SceneInfo& s,
                                               std::vector<std::string>& errors) const {
    std::optional<json> j;
    if (auto it = memory_scenes_.find(s.name); it != memory_scenes_.end()) {
        // A copy, so that expanding the scene below leaves the stored one as it was added.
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
    // Placed after the expansion so that a scene made from a short one must hold "objects" too. A
    // failed read has left j empty and its errors listed; it skips this test and is returned
    // empty.
    if (j && (!j->is_object() || !j->contains("objects"))) {
        errors.push_back(s.file.string() + ": /objects: a scene holds a list of objects");
        return std::nullopt;
    }
    return j;
}

}  // namespace zl
