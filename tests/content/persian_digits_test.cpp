// Numbers a player reads are in Persian digits: no text of the shipped content (scenes, templates,
// level files), nor a text an override sets, carries a Latin digit. The widget demo, which shows
// mixed-direction text on purpose, is the one exception.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

void find_latin(const json& j, const std::string& file, std::string path,
                std::vector<std::string>& out) {
    static const std::regex digit("[0-9]");
    if (j.is_object()) {
        const bool text_component = j.value("type", "") == "Text";
        for (auto it = j.begin(); it != j.end(); ++it) {
            // A Text component's "text", or an override's {"Text": {"text": ...}}.
            if (it.key() == "text" && it->is_string() && text_component &&
                std::regex_search(it->get<std::string>(), digit))
                out.push_back(file + ": " + path + ": " + it->get<std::string>());
            if (it.key() == "Text" && it->is_object() && it->contains("text") &&
                (*it)["text"].is_string() &&
                std::regex_search((*it)["text"].get<std::string>(), digit))
                out.push_back(file + ": " + path + ": " + (*it)["text"].get<std::string>());
            find_latin(*it, file, path + "/" + it.key(), out);
        }
    } else if (j.is_array()) {
        for (size_t i = 0; i < j.size(); ++i)
            find_latin(j[i], file, path + "/" + std::to_string(i), out);
    }
}

TEST(PersianDigits, NoShippedTextShowsALatinDigit) {
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    for (const char* dir : {"scenes", "templates", "levels"}) {
        const fs::path root = fs::path(ZULAN_CONTENT_DIR) / dir;
        if (!fs::exists(root)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (e.path().extension() != ".json" || e.path().stem() == "demo") continue;
            std::ifstream in(e.path());
            json j = json::parse(in, nullptr, false);
            if (j.is_discarded()) continue;  // the content check reports broken files
            find_latin(j, fs::relative(e.path(), ZULAN_CONTENT_DIR).string(), "", found);
        }
    }
    for (const auto& f : found) ADD_FAILURE() << f;
}

}  // namespace
