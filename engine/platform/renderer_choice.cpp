/*
 * Decides between SDL's accelerated and software renderers. has_gpu_device() looks for device
 * nodes and probe_gl_renderer() asks the OpenGL driver for its name; choose_renderer() turns those
 * answers and the two flags into a choice with a reason for the log, without touching SDL or the
 * machine itself.
 */
#include "engine/platform/renderer_choice.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include <SDL.h>

namespace zl {

bool is_software_rasteriser(std::string_view gl_renderer) {
    std::string s(gl_renderer);
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // Matched anywhere in the lower-cased name, so "llvmpipe (LLVM, 256 bits)" counts by its first
    // word.
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (s.find(name) != std::string::npos) return true;
    return false;
}

RendererChoice choose_renderer(bool gpu_device, std::string_view gl_renderer, bool software_flag,
                               bool gpu_flag) {
    if (software_flag) return {false, "asked for with --software"};
    if (gpu_flag) return {true, "asked for with --gpu"};
    if (!gpu_device) return {false, "no GPU device on this machine"};
    if (gl_renderer.empty()) return {false, "no OpenGL driver"};
    if (is_software_rasteriser(gl_renderer))
        return {false, std::string(gl_renderer) + " is a software rasteriser"};
    return {true, "hardware OpenGL: " + std::string(gl_renderer)};
}

bool has_gpu_device() {
#ifdef __ANDROID__
    return true;
#else
    std::error_code ec;
    if (std::filesystem::exists("/dev/nvidia0", ec)) return true;
    // With the error code, a folder that is missing gives an empty walk instead of an exception,
    // and the answer falls to false.
    for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec)) {
        const std::string name = e.path().filename().string();
        // Prefix tests: "renderD128" and "card0" count, "by-path" does not.
        if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
    }
    return false;
#endif
}

std::string probe_gl_renderer() {
    SDL_Window* w = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!w) return {};
    std::string out;
    if (SDL_GLContext ctx = SDL_GL_CreateContext(w)) {
        using GetString = const unsigned char* (*)(unsigned int);
        auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        const unsigned int kGlRenderer = 0x1F01;
        // Copied before the context goes, as the string belongs to the driver.
        if (get)
            if (const unsigned char* s = get(kGlRenderer)) out = reinterpret_cast<const char*>(s);
        SDL_GL_DeleteContext(ctx);
    }
    SDL_DestroyWindow(w);
    return out;
}

}  // namespace zl
