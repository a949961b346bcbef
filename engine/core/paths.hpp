#pragma once
// Where the game keeps what it writes: saved progress, the log file.
#include <filesystem>

namespace zl::paths {

// The writable data folder, created if missing. First match wins: the override (the app sets it
// from its command line flag), the ZULAN_DATA_DIR environment variable, then the platform's
// per-user application folder (SDL's pref path for org "zulan", app "zulan").
// Never empty: if everything fails, a "zulan-data" folder under the working directory.
std::filesystem::path data_dir();

// An empty path clears the override.
void set_data_dir_override(std::filesystem::path dir);

}  // namespace zl::paths
