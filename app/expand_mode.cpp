// --expand S: the scene's data as the loader builds it (a short level file written out in full),
// as JSON on stdout; errors on stderr.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/modes.hpp"
#include "engine/scene/content.hpp"

namespace zulan::app {

int print_expanded(const Options& o) {
    zl::ContentLibrary content;
    std::vector<std::string> errors;
    content.load(o.content_dir, errors);
    char* end = nullptr;
    long idx = std::strtol(o.expand.c_str(), &end, 10);
    const zl::SceneInfo* s =
        end && *end == 0 ? content.scene_by_index(int(idx)) : content.scene_by_name(o.expand);
    if (!s) {
        std::fprintf(stderr, "zulan: no scene %s in the build list\n", o.expand.c_str());
        return 1;
    }
    auto data = content.read_scene(*s, errors);
    for (auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
    if (!data) return 1;
    std::printf("%s\n", data->dump(1).c_str());
    return errors.empty() ? 0 : 1;
}

}  // namespace zulan::app
