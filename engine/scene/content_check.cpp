/*
 * Checks a whole content tree by loading and building it, as the game would, and collecting what
 * goes wrong. One error list runs through the library's load, a throwaway World in which templates
 * and existing scenes are built, and the parsing of the animation files, and repeats are dropped
 * at the end. check_content prints that list with a summary line and turns it into a pass or fail.
 */
#include "engine/scene/content_check.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/anim/animation_controller.hpp"
#include "engine/core/world.hpp"
#include "engine/engine_types.hpp"
#include "engine/scene/content.hpp"
#include "engine/scene/scene_builder.hpp"

namespace zl {

namespace {
// Every animation controller under animations/, whether a scene names it yet or not.
void check_animation_files(const std::filesystem::path& root, std::vector<std::string>& errors) {
    std::error_code ec;
    const auto dir = root / "animations";
    // A tree without animations/ has nothing to check here and is no error.
    if (!std::filesystem::is_directory(dir, ec)) return;
    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
    // Directory order is unspecified; sorting keeps the messages in the same order from run to
    // run.
    std::sort(files.begin(), files.end());
    for (auto& f : files)
        if (auto j = read_json_file(f, errors))
            parse_animation_controller(*j, f.stem().string(), f.string(), errors);
}
}  // namespace

std::vector<std::string> content_errors(const std::filesystem::path& root) {
    std::vector<std::string> errors;
    ContentLibrary content;
    content.load(root, errors);
    // Declared after the library so that it is destroyed first: the world holds a pointer to the
    // content.
    World world;
    world.set_content(&content);
    install_engine_systems(world);
    for (auto& [name, t] : content.templates()) {
        SceneBuilder b(world, &errors);
        // The object is dropped at once. Building it is what reads its fields and puts their
        // errors in the list.
        b.instantiate(t);
    }
    for (auto& s : content.build_list()) {
        if (!s.exists) {
            // The game loads "menu" in its place; shipped content lists no scene it lacks.
            errors.push_back(s.file.string() + ": scene \"" + s.name + "\" (build index " +
                             std::to_string(s.index) + ") is listed in build_list.json but has " +
                             "no file");
            continue;
        }
        auto data = content.read_scene(s, errors);
        // The reason is already in the list, so the remaining scenes are still checked.
        if (!data) continue;
        SceneBuilder b(world, &errors);
        b.build_scene(*data, s.file.string());
    }
    check_animation_files(root, errors);
    dedupe_errors(errors);
    return errors;
}

bool check_content(const std::filesystem::path& root) {
    auto errors = content_errors(root);
    for (auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
    // content_errors keeps its library to itself, so the content is loaded again for the counts;
    // this load's errors are already in the printed list and go unused.
    ContentLibrary content;
    std::vector<std::string> ignored;
    content.load(root, ignored);
    int made = 0;
    for (auto& s : content.build_list()) made += s.exists ? 1 : 0;
    std::fprintf(stderr, "check-content: %zu error%s; %d of %zu scenes made, %zu templates\n",
                 errors.size(), errors.size() == 1 ? "" : "s", made, content.build_list().size(),
                 content.templates().size());
    return errors.empty();
}

}  // namespace zl
