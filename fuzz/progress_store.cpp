// libFuzzer target: any bytes as the saved progress file. The store must load it without a
// crash, and whatever it makes of it, a value saved afterwards must read back (unless the store
// holds off writing a file it cannot use, which must then be left byte for byte as it was).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/log.hpp"
#include "engine/store/progress_store.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path dir =
        fs::temp_directory_path() / ("zulan-fuzz-store-" + std::to_string(::getpid()));
    static bool quiet = (zl::log::set_quiet(true), true);
    (void)quiet;
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "progress.json";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(file, std::ios::binary) << bytes;
    bool holding = false;
    {
        zl::ProgressStore s(file);
        for (auto& [k, v] : s.entries()) (void)k, (void)v;
        holding = s.holding();
        s.set_int("fuzz_probe", 12345);
        if (s.save() == holding) std::abort();  // saves exactly when it does not hold
    }
    if (holding) {
        std::ifstream in(file, std::ios::binary);
        std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (now != bytes) std::abort();  // a file it could not use was changed
    } else if (zl::ProgressStore(file).get_int("fuzz_probe") != 12345) {
        std::abort();
    }
    return 0;
}
