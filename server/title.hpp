#pragma once
// What one title serves: its id, whether game clients may post statistics, how each statistic
// aggregates, the virtual currencies with their starting balances, the catalogs, and the rate
// limits. Read from a JSON title file (server/title.json is the game's own).
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zs {

struct CatalogItem {
    std::string id;
    std::string display_name;
    std::string item_class;
    std::map<std::string, int64_t> prices;  // currency code -> price
};

enum class Aggregation { Last, Max, Min, Sum };

struct RateRule {
    std::string call;    // a call name, or "*" for every call without its own rule
    int count = 0;       // at most this many calls ...
    double seconds = 0;  // ... per this many seconds, per player (per device for logins)
    // "per": "address": counted per client address instead, as a bucket of `count` calls
    // refilled over `seconds`. The call "CreateAccount" counts the accounts a login creates.
    bool per_address = false;
};

struct Title {
    std::string id;
    bool allow_client_statistics = false;
    std::map<std::string, Aggregation> statistics;  // unlisted names aggregate as Last
    std::map<std::string, int64_t> currencies;      // code -> starting balance
    std::string primary_catalog;
    std::map<std::string, std::vector<CatalogItem>> catalogs;
    std::vector<RateRule> rate_limits;

    const CatalogItem* find_item(const std::string& catalog, const std::string& item) const;
    const RateRule* rule_for(const std::string& call) const;
    // The per-address rule of a call (exact name only), or nullptr.
    const RateRule* address_rule_for(const std::string& call) const;
};

// Reads a title file. `default_id` is used when the file names no "title_id". On failure returns
// nullopt and sets `error` to a message naming the file and the field.
std::optional<Title> read_title(const std::filesystem::path& file, const std::string& default_id,
                                std::string& error);
std::optional<Title> parse_title(const nlohmann::json& j, const std::string& default_id,
                                 std::string& error);

// The "backend.title_id" of a project.json, or "" when it has none.
std::string project_title_id(const std::filesystem::path& project_json);

}  // namespace zs
