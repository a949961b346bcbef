#include "engine/scene/content_check.hpp"

#include <cstdio>

#include "engine/core/world.hpp"
#include "engine/engine_types.hpp"
#include "engine/scene/content.hpp"
#include "engine/scene/scene_builder.hpp"

namespace zl {

std::vector<std::string> content_errors(const std::filesystem::path& root) {
    std::vector<std::string> errors;
    ContentLibrary content;
    content.load(root, errors);
    World world;
    world.set_content(&content);
    install_engine_systems(world);
    for (auto& [name, t] : content.templates()) {
        SceneBuilder b(world, &errors);
        b.instantiate(t);
    }
    for (auto& s : content.build_list()) {
        if (!s.exists) continue;
        auto data = content.read_scene(s, errors);
        if (!data) continue;
        SceneBuilder b(world, &errors);
        b.build_scene(*data, s.file.string());
    }
    return errors;
}

bool check_content(const std::filesystem::path& root) {
    auto errors = content_errors(root);
    for (auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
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
