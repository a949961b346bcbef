// The window's renderer: accelerated on a hardware OpenGL driver, software on a software
// rasteriser, without a GPU, or when asked.
#include <gtest/gtest.h>

#include "engine/platform/renderer_choice.hpp"

namespace {

// Names are judged by more than one word: the AMD row mentions LLVM, as the llvmpipe rows do, yet
// is hardware, so a match on "LLVM" alone would send it to software. llvmpipe appears in both
// cases of lettering because either must be recognised.
TEST(RendererChoice, HardwareDriversGetTheGpuAndRasterisersOrFlagsSoftware) {
    // why_has is a piece of the expected reason, not the whole. The NVIDIA row uses it to check
    // that the reason quotes the driver's name.
    struct Case {
        bool device;
        const char* gl_renderer;
        bool software_flag, gpu_flag;
        bool accelerated;
        const char* why_has;
    } cases[] = {
        {true, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false, false, true, "hardware OpenGL"},
        {true, "NVIDIA GeForce RTX 3060/PCIe/SSE2", false, false, true, "NVIDIA GeForce"},
        {true, "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false, false, true,
         "hardware OpenGL"},
        {true, "llvmpipe (LLVM 15.0.6, 256 bits)", false, false, false, "software rasteriser"},
        {true, "LLVMPIPE (LLVM 11.0.1, 128 bits)", false, false, false, "software rasteriser"},
        {true, "softpipe", false, false, false, "software rasteriser"},
        {true, "Software Rasterizer", false, false, false, "software rasteriser"},
        {true, "Mesa X11 swrast", false, false, false, "software rasteriser"},
        {true, "", false, false, false, "no OpenGL driver"},
        {false, "", false, false, false, "no GPU device"},
        // The flags win over what the driver is.
        {true, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", true, false, false, "--software"},
        {true, "llvmpipe (LLVM 15.0.6, 256 bits)", false, true, true, "--gpu"},
        {false, "", false, true, true, "--gpu"},
    };
    for (const Case& c : cases) {
        // Several rows share a name or have none, so the reason printed on failure helps tell them
        // apart.
        SCOPED_TRACE(c.gl_renderer);
        zl::RendererChoice r =
            zl::choose_renderer(c.device, c.gl_renderer, c.software_flag, c.gpu_flag);
        EXPECT_EQ(r.accelerated, c.accelerated);
        // Checked apart from the choice: an empty name gives software with or without a device,
        // but for different reasons.
        EXPECT_NE(r.why.find(c.why_has), std::string::npos) << r.why;
    }
}

}  // namespace
