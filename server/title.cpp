/*
 * Turns a title's JSON settings into a Title and answers lookups on it. read_title loads a file
 * and passes the JSON to parse_title, which fills a fresh Title through read_title_fields and
 * hands it out only when every check passed. The first problem stops the reading and comes back as
 * text with the JSON path of the field. A title id may come from the settings or from the caller's
 * default, which project_title_id can supply from a project file. Keys that are not known are
 * ignored.
 */
#include "server/title.hpp"

#include <fstream>

namespace zs {

using json = nlohmann::json;

// The pointer leads into the Title's own list, so it holds only while the Title lives and its
// catalog is unchanged. With two items of one id the first is found. An unknown catalog gives
// null; the primary catalog is not tried instead.
const CatalogItem* Title::find_item(const std::string& catalog, const std::string& item) const {
    auto c = catalogs.find(catalog);
    if (c == catalogs.end()) return nullptr;
    for (auto& i : c->second)
        if (i.id == item) return &i;
    return nullptr;
}

// A rule naming the call wins over "*" wherever it stands: with "*" first and "Login" second,
// "Login" gets its own rule. Of several exact rules the first counts, of several "*" rules the
// last. Rules per address are passed over, and null means no limit was set.
const RateRule* Title::rule_for(const std::string& call) const {
    const RateRule* any = nullptr;
    for (auto& r : rate_limits) {
        if (r.per_address) continue;
        if (r.call == call) return &r;
        if (r.call == "*") any = &r;
    }
    return any;
}

// Here "*" is no fallback: a call has an address limit only when a rule names it.
const RateRule* Title::address_rule_for(const std::string& call) const {
    for (auto& r : rate_limits)
        if (r.per_address && r.call == call) return &r;
    return nullptr;
}

namespace {

// Returns false so that a check can set the error and leave in one statement.
bool fail(std::string& error, const std::string& path, const std::string& what) {
    error = path + ": " + what;
    return false;
}

// The names are matched in lower case only, and out is untouched when false is returned.
bool read_aggregation(const json& v, Aggregation& out) {
    if (!v.is_string()) return false;
    auto s = v.get<std::string>();
    if (s == "last")
        out = Aggregation::Last;
    else if (s == "max")
        out = Aggregation::Max;
    else if (s == "min")
        out = Aggregation::Min;
    else if (s == "sum")
        out = Aggregation::Sum;
    else
        return false;
    return true;
}

// Fills t as it goes, so after a failure t is half read and must be dropped, as parse_title does.
bool read_title_fields(const json& j, Title& t, std::string& error) {
    if (!j.is_object()) return fail(error, "/", "expected an object");
    // A null title_id counts as absent and keeps the default, but an empty string is an error.
    if (j.contains("title_id") && !j["title_id"].is_null()) {
        if (!j["title_id"].is_string() || j["title_id"].get<std::string>().empty())
            return fail(error, "/title_id", "expected a non-empty string");
        t.id = j["title_id"].get<std::string>();
    }
    if (t.id.empty()) return fail(error, "/title_id", "no title id here or in the project");
    if (j.contains("allow_client_statistics")) {
        if (!j["allow_client_statistics"].is_boolean())
            return fail(error, "/allow_client_statistics", "expected true or false");
        t.allow_client_statistics = j["allow_client_statistics"].get<bool>();
    }
    if (j.contains("statistics")) {
        if (!j["statistics"].is_object()) return fail(error, "/statistics", "expected an object");
        for (auto& [name, v] : j["statistics"].items()) {
            Aggregation a;
            if (!read_aggregation(v, a))
                return fail(error, "/statistics/" + name, "expected last, max, min or sum");
            t.statistics[name] = a;
        }
    }
    if (j.contains("currencies")) {
        if (!j["currencies"].is_object()) return fail(error, "/currencies", "expected an object");
        for (auto& [code, v] : j["currencies"].items()) {
            // Only JSON integers pass, so 5.0 is refused like -1.
            if (!v.is_number_integer() || v.get<int64_t>() < 0)
                return fail(error, "/currencies/" + code, "expected a whole number >= 0");
            t.currencies[code] = v.get<int64_t>();
        }
    }
    if (j.contains("catalogs")) {
        if (!j["catalogs"].is_object()) return fail(error, "/catalogs", "expected an object");
        for (auto& [version, items] : j["catalogs"].items()) {
            std::string path = "/catalogs/" + version;
            if (!items.is_array()) return fail(error, path, "expected an array of items");
            // Without a "primary_catalog" the first one met is used. nlohmann::json keeps object
            // keys sorted, so that is the first by name, not by place in the file: of "v2" and
            // "v10" it is "v10".
            if (t.primary_catalog.empty()) t.primary_catalog = version;
            // Makes the entry even for an empty array, so a catalog without items still exists.
            auto& list = t.catalogs[version];
            for (size_t k = 0; k < items.size(); ++k) {
                auto& it = items[k];
                std::string ip = path + "/" + std::to_string(k);
                if (!it.is_object() || !it.contains("ItemId") || !it["ItemId"].is_string())
                    return fail(error, ip, "expected an item with a string ItemId");
                CatalogItem ci;
                ci.id = it["ItemId"].get<std::string>();
                ci.display_name = it.value("DisplayName", ci.id);
                ci.item_class = it.value("ItemClass", "");
                if (it.contains("prices")) {
                    if (!it["prices"].is_object())
                        return fail(error, ip + "/prices", "expected an object");
                    for (auto& [code, p] : it["prices"].items()) {
                        if (!p.is_number_integer() || p.get<int64_t>() < 0)
                            return fail(error, ip + "/prices/" + code,
                                        "expected a whole number >= 0");
                        ci.prices[code] = p.get<int64_t>();
                    }
                }
                list.push_back(std::move(ci));
            }
        }
    }
    // Read after the catalogs so that a name given here replaces the one picked above.
    if (j.contains("primary_catalog")) {
        if (!j["primary_catalog"].is_string())
            return fail(error, "/primary_catalog", "expected a string");
        t.primary_catalog = j["primary_catalog"].get<std::string>();
    }
    if (j.contains("rate_limits")) {
        if (!j["rate_limits"].is_array()) return fail(error, "/rate_limits", "expected an array");
        for (size_t k = 0; k < j["rate_limits"].size(); ++k) {
            auto& r = j["rate_limits"][k];
            std::string rp = "/rate_limits/" + std::to_string(k);
            if (!r.is_object() || !r.contains("call") || !r["call"].is_string() ||
                !r.contains("count") || !r["count"].is_number_integer() || !r.contains("seconds") ||
                !r["seconds"].is_number())
                return fail(error, rp, "expected {\"call\", \"count\", \"seconds\"}");
            RateRule rule{r["call"].get<std::string>(), r["count"].get<int>(),
                          r["seconds"].get<double>()};
            if (rule.count < 1 || rule.seconds <= 0)
                return fail(error, rp, "count and seconds must be above 0");
            if (r.contains("per")) {
                // A rule without "per" counts by player. A value that is not a string equals
                // neither word and ends in the error.
                if (r["per"] == "address")
                    rule.per_address = true;
                else if (r["per"] != "player")
                    return fail(error, rp + "/per", "expected \"player\" or \"address\"");
            }
            // The order of the file is kept, and the lookups depend on it when rules overlap.
            t.rate_limits.push_back(rule);
        }
    }
    return true;
}

}  // namespace

std::optional<Title> parse_title(const json& j, const std::string& default_id, std::string& error) {
    Title t;
    t.id = default_id;
    if (!read_title_fields(j, t, error)) return std::nullopt;
    return t;
}

std::optional<Title> read_title(const std::filesystem::path& file, const std::string& default_id,
                                std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    // With exceptions turned off, bad JSON gives a discarded value instead of throwing.
    json j = json::parse(in, nullptr, false);
    if (j.is_discarded()) {
        error = file.string() + ": not valid JSON";
        return std::nullopt;
    }
    auto t = parse_title(j, default_id, error);
    // Puts the file before the path inside it, as in "title.json: /title_id: expected a non-empty
    // string".
    if (!t) error = file.string() + ": " + error;
    return t;
}

std::string project_title_id(const std::filesystem::path& project_json) {
    std::ifstream in(project_json);
    if (!in) return {};
    json j = json::parse(in, nullptr, false);
    // Any failure gives an empty string, not an error; a discarded parse is no object and ends
    // here too. Passed on as default_id, the empty string makes parse_title demand an id in the
    // title's own settings.
    if (!j.is_object() || !j.contains("backend") || !j["backend"].is_object()) return {};
    auto& b = j["backend"];
    if (!b.contains("title_id") || !b["title_id"].is_string()) return {};
    return b["title_id"].get<std::string>();
}

}  // namespace zs
