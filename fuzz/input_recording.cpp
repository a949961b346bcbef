// libFuzzer target: any bytes as an input recording. Reading must give a recording or an error,
// never a crash; a recording read is played into a world with no scene (its button presses then
// find nothing and stop the replay out of step), a bounded number of frames.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/input_recording.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (zl::log::set_quiet(true), true);
    (void)quiet;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto replay = zl::InputReplay::parse(bytes, "fuzz.rec", error);
    if (!replay) {
        if (error.rfind("fuzz.rec: ", 0) != 0) std::abort();  // every refusal names the file
        return 0;
    }
    zl::World world;
    replay->prepare(world);
    for (int f = 0; f < 2000 && !replay->done(); ++f) {
        float dt = 0;
        if (!replay->feed_frame(world, dt, error)) break;
        if (!(dt >= 0 && dt <= 10)) std::abort();
        world.frame(dt);
        world.input().begin_frame();
    }
    return 0;
}
