// Cost of UI text per frame: a HUD-sized set of Persian/mixed labels rendered cold (every
// label shaped) and warm (all cached, as in a steady frame). Prints milliseconds per frame.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/core/log.hpp"
#include "engine/text/text_renderer.hpp"

namespace {

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

// Times the same labels in two ways: 50 frames with the cache emptied before each, then 1000
// frames that start from what the last cold frame left cached.
int main() {
    using namespace zl::text;
    if (find_font(kDefaultFontFamily).empty()) {
        std::puts("text_cache: no font installed; run scripts/install-fonts");
        return 1;
    }
    std::vector<std::string> labels;
    for (int i = 0; i < 40; ++i) {
        // i * 37 differs for each i, so none of the 40 strings repeats another's text.
        labels.push_back(fmt::format("سکه {} — مرحله {} از Zulan", i * 37, i % 12));
    }
    labels.push_back(
        "این یک متن طولانی است که باید در چند خط شکسته شود و "
        "راست‌چین "
        "باشد");
    TextStyle style;
    style.size_px = 28;
    TextStyle wrapped = style;
    wrapped.wrap_width = 320;

    TextRenderer renderer;
    const int frames = 50;
    double cold = 0;
    for (int f = 0; f < frames; ++f) {
        renderer.clear_cache();
        // The clock starts after the cache is emptied, so the cost of clearing stays out of the
        // cold time.
        const auto t0 = std::chrono::steady_clock::now();
        // size() counts UTF-8 bytes: the numbered labels stay near 40, while the long sentence
        // passes 80 and so is wrapped at 320.
        for (const auto& l : labels) renderer.render(l.size() > 80 ? wrapped : style, l);
        cold += ms_since(t0);
    }
    // Read between the two loops, so that the difference printed at the end counts shaping in the
    // warm frames alone.
    const auto shapes_before = renderer.shape_count();
    const auto t1 = std::chrono::steady_clock::now();
    for (int f = 0; f < frames * 20; ++f) {
        for (const auto& l : labels) renderer.render(l.size() > 80 ? wrapped : style, l);
    }
    const double warm = ms_since(t1) / (frames * 20);
    std::printf(
        "text_cache: %zu labels/frame  cold %.3f ms/frame  warm %.4f ms/frame  "
        "shaping calls in warm frames: %llu  cache %zu entries, %.1f KiB\n",
        labels.size(), cold / frames, warm,
        static_cast<unsigned long long>(renderer.shape_count() - shapes_before),
        renderer.cache_size(), renderer.cache_bytes() / 1024.0);
    return 0;
}
