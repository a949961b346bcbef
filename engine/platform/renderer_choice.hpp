#pragma once
// Which of SDL's renderers the window draws with. A real GPU draws the game's scenes for almost
// nothing, so the accelerated renderer is the default where the OpenGL driver is a hardware one
// (phones always have one). A software rasteriser (Mesa's llvmpipe, softpipe, swrast) would do in
// a GL context what SDL's own software renderer does straight into the window's pixels, only with
// tens of MiB more and a slower start: there, and with --software, the game draws in software.
#include <string>
#include <string_view>

namespace zl {

struct RendererChoice {
    bool accelerated = false;
    std::string why;  // for the one log line: "renderer: accelerated (hardware OpenGL: ...)"
};

// The decision alone. gl_renderer is the GL_RENDERER string of the machine's OpenGL driver, ""
// when there is none; gpu_device says whether the machine has a GPU device at all (without one
// nothing was probed); --software wins over --gpu.
RendererChoice choose_renderer(bool gpu_device, std::string_view gl_renderer, bool software_flag,
                               bool gpu_flag);

// True when GL_RENDERER names a rasteriser that runs on the CPU.
bool is_software_rasteriser(std::string_view gl_renderer);

// Whether the machine shows a GPU device node (a DRM render or card node, or NVIDIA's); always
// true on Android.
bool has_gpu_device();

// GL_RENDERER read through a hidden 1x1 OpenGL window; "" when no GL context can be made. Needs
// SDL's video subsystem up.
std::string probe_gl_renderer();

}  // namespace zl
