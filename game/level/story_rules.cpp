/*
 * Checks story rules in two passes over the level files. The first walks the build list, recording
 * which files it names and which ride levels pay each gift, then compares that with the gift keys
 * the game knows. The second walks the scenes directory and reports rule fields in ride levels the
 * first pass did not record. Problems are gathered as text, so one run reports them all.
 */
#include "game/level/story_rules.hpp"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/scene/content.hpp"
#include "game/ride/Gamemanager.hpp"

namespace zulan {

namespace {

using nlohmann::json;

// A ride level file's data, or nullopt for any other file (or one that does not read: the
// content check reports that).
std::optional<json> ride_level(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    // With exceptions off, a syntax error yields a discarded value, which is not an object and so
    // fails the next test.
    json j = json::parse(in, nullptr, /*allow_exceptions=*/false);
    if (!j.is_object() || !j.contains("expand") || j["expand"] != "ride") return std::nullopt;
    return j;
}

// An empty string, false, or a value of another type counts as no rule, so a level may carry
// "gift": "" or "hold": false without being reported.
bool holds_rule(const json& level, const char* field) {
    if (!level.contains(field)) return false;
    const json& v = level[field];
    return v.is_string() ? !v.get<std::string>().empty() : v.is_boolean() && v.get<bool>();
}

}  // namespace

std::vector<std::string> story_rules::check(const zl::ContentLibrary& content) {
    std::vector<std::string> errors;
    std::map<std::string, std::vector<std::string>> payers;  // gift key -> files paying it
    std::set<std::filesystem::path> listed;
    int rides = 0;
    for (const zl::SceneInfo& s : content.build_list()) {
        if (!s.exists) continue;
        // Recorded before the ride test and in canonical form, so the later lookup matches even
        // when the two passes spell a path differently.
        listed.insert(std::filesystem::weakly_canonical(s.file));
        auto level = ride_level(s.file);
        if (level) ++rides;
        // A ride without a text gift still counts in `rides`, which decides below whether missing
        // gifts are errors.
        if (!level || !level->contains("gift") || !(*level)["gift"].is_string()) continue;
        payers[(*level)["gift"].get<std::string>()].push_back(s.file.string());
    }
    const std::string list = (content.root() / "build_list.json").string();
    // A gift paid by three files gives two errors, on the second and third, each naming the first
    // in list order as the payer.
    for (const char* gift : Gamemanager::kGifts) {
        auto it = payers.find(gift);
        if (it == payers.end() && rides > 0)  // content without a story has no gifts to pay
            errors.push_back(list + ": gift \"" + gift +
                             "\" is paid by no ride level of the list (its level is gone)");
        else if (it != payers.end() && it->second.size() > 1)
            for (size_t i = 1; i < it->second.size(); ++i)
                errors.push_back(it->second[i] + ": /gift: \"" + gift + "\" is paid already by " +
                                 it->second[0]);
    }

    // Level files left out of the list: their rules would never be met.
    std::error_code ec;
    // A missing directory leaves `files` empty and adds no error.
    const auto dir = content.root() / "scenes";
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(dir, ec))
        for (auto& e : std::filesystem::directory_iterator(dir, ec))
            if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
    // Directory order is unspecified; sorting keeps the error order the same between runs.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        if (listed.count(std::filesystem::weakly_canonical(f))) continue;
        auto level = ride_level(f);
        if (!level) continue;
        for (const char* field : kRuleFields)
            if (holds_rule(*level, field))
                errors.push_back(f.string() + ": /" + field +
                                 ": a story rule of a level that is not in the build list");
    }
    return errors;
}

// Only names that begin with the prefix count: "score_12" does, "high_score_1" does not. Whether
// the scene's file exists is not looked at.
int story_rules::score_levels(const zl::ContentLibrary& content) {
    int n = 0;
    for (const zl::SceneInfo& s : content.build_list())
        if (s.name.rfind("score_", 0) == 0) ++n;
    return n;
}

}  // namespace zulan
