#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace zl {
// Loads project settings, every template and every scene of the build list, and reports each
// error with its file and JSON path; a listed scene without its file is an error. Component
// types must be registered first.
std::vector<std::string> content_errors(const std::filesystem::path& content_root);
// Prints the errors (or a one-line summary) and returns true if there were none.
bool check_content(const std::filesystem::path& content_root);
}  // namespace zl
