#include "game/level/RideLevel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/fields.hpp"
#include "engine/core/random.hpp"
#include "engine/core/world.hpp"
#include "engine/scene/content.hpp"
#include "engine/scene/scene_builder.hpp"
#include "engine/scene/scene_expand.hpp"
#include "game/ride/Gamemanager.hpp"

namespace zulan {

using nlohmann::json;

namespace {

constexpr const char* kBase = "levels/ride_base.json";
constexpr const char* kThemes = "levels/themes.json";

// Reads the level's fields, each by its JSON path, and reports what does not fit.
class Reader {
  public:
    explicit Reader(zl::ExpandContext& ctx) : ctx_(ctx) {}

    void keys(const json& o, const std::string& at, std::initializer_list<const char*> known) {
        if (!o.is_object()) {
            ctx_.error(at, "expected an object");
            return;
        }
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool ok = false;
            for (const char* k : known) ok = ok || it.key() == k;
            if (!ok) ctx_.error(at + "/" + it.key(), "unknown field \"" + it.key() + "\"");
        }
    }

    std::optional<double> number(const json& o, const char* key, const std::string& at, double min,
                                 bool required) {
        if (!o.is_object() || !o.contains(key)) {
            if (required) ctx_.error(at + "/" + key, "missing (a number)");
            return std::nullopt;
        }
        const json& v = o[key];
        if (!v.is_number() || v.get<double>() < min) {
            ctx_.error(at + "/" + key, "expected a number of at least " + trim(min) + ", not " +
                                           zl::describe_json(v));
            return std::nullopt;
        }
        return v.get<double>();
    }

    // An odds divisor: one wave in N; null leaves the kind out.
    // Returns 0 for null, -1 for absent or wrong.
    int odds(const json& o, const char* key, const std::string& at) {
        if (!o.is_object() || !o.contains(key)) return -1;
        const json& v = o[key];
        if (v.is_null()) return 0;
        // The range is tested as int64_t, before the cast to int below could cut a large value
        // down. A number written as 2.0 is a float and is refused.
        if (!v.is_number_integer() || v.get<int64_t>() < 1 || v.get<int64_t>() > RideLevel::never) {
            ctx_.error(at + "/" + key,
                       "expected a whole number from 1 (every wave) up, or null "
                       "(never), not " +
                           zl::describe_json(v));
            return -1;
        }
        return int(v.get<int64_t>());
    }

    std::optional<std::string> string(const json& o, const char* key, const std::string& at,
                                      bool required) {
        if (!o.is_object() || !o.contains(key)) {
            if (required) ctx_.error(at + "/" + key, "missing (a name)");
            return std::nullopt;
        }
        if (!o[key].is_string() || o[key].get<std::string>().empty()) {
            ctx_.error(at + "/" + key, "expected a name, not " + zl::describe_json(o[key]));
            return std::nullopt;
        }
        return o[key].get<std::string>();
    }

    std::optional<bool> boolean(const json& o, const char* key, const std::string& at) {
        if (!o.is_object() || !o.contains(key)) return std::nullopt;
        if (!o[key].is_boolean()) {
            ctx_.error(at + "/" + key, "expected true or false, not " + zl::describe_json(o[key]));
            return std::nullopt;
        }
        return o[key].get<bool>();
    }

    // A non-empty list of template names.
    std::optional<json> templates(const json& o, const char* key, const std::string& at) {
        if (!o.is_object() || !o.contains(key)) return std::nullopt;
        const json& v = o[key];
        std::string p = at + "/" + key;
        if (!v.is_array() || v.empty()) {
            ctx_.error(p, "expected a list of template names");
            return std::nullopt;
        }
        bool ok = true;
        // The check stands before && ok, so each entry is looked at and reported even after a bad
        // one. One bad name rejects the whole list.
        for (size_t i = 0; i < v.size(); ++i)
            ok = template_name(v[i], p + "/" + std::to_string(i)) && ok;
        return ok ? std::optional<json>(v) : std::nullopt;
    }

    bool template_name(const json& v, const std::string& at) {
        if (!v.is_string()) {
            ctx_.error(at, "expected a template name, not " + zl::describe_json(v));
            return false;
        }
        if (!ctx_.content().find_template(v.get<std::string>())) {
            ctx_.error(at, "no template \"" + v.get<std::string>() + "\"");
            return false;
        }
        return true;
    }

    // std::to_string writes six decimals: 20 becomes "20.000000", loses its zeros down to "20."
    // and then the point; 0.5 stays "0.5". The point stops the erase, so the zero of 20 survives.
    static std::string trim(double d) {
        std::string s = std::to_string(d);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }

  private:
    zl::ExpandContext& ctx_;
};

// The component of a type on a stage object; nullptr when the object has none.
json* component(json* obj, const char* type) {
    if (!obj || !obj->is_object() || !obj->contains("components")) return nullptr;
    json& list = (*obj)["components"];
    if (!list.is_array()) return nullptr;
    for (auto& c : list)
        if (c.is_object() && c.contains("type") && c["type"] == type) return &c;
    return nullptr;
}

// The stage's parts the level dresses.
struct Stage {
    // The pointers below lead into this tree, some to whole objects, some to one component.
    // Copying a Stage would leave the copy's pointers in the original, and growing or shrinking an
    // array that holds a target can make its pointer stale.
    json scene;
    json* camera = nullptr;
    json* spawner = nullptr;
    json* music = nullptr;
    json* coin_text = nullptr;
    json* far = nullptr;
    json* near = nullptr;
    json* road = nullptr;
    json* roadside = nullptr;
    json* turbos = nullptr;
    json* hazards = nullptr;
    json* manager = nullptr;

    // Finds every part; `missing` hears of each one the stage lacks.
    bool find(const std::function<void(const std::string&)>& missing) {
        auto need = [&](const char* path, const char* type) -> json* {
            json* o = zl::find_scene_object(scene, path);
            json* c = type ? component(o, type) : o;
            if (!c && missing)
                missing(std::string("the ride stage has no \"") + path + "\"" +
                        (type ? std::string(" with ") + type : ""));
            return c;
        };
        camera = need("Main Camera", nullptr);
        spawner = need("Main Camera/spawner", "spawnObjects");
        music = need("sound_manager", "sound_manager");
        coin_text = need("Canvas/Panel_bar/txt_coin", "Text");
        far = need("bg_far", nullptr);
        near = need("bg_near", "SpriteRenderer");
        road = need("road", nullptr);
        roadside = need("roadside", nullptr);
        turbos = need("turbos", nullptr);
        hazards = need("hazards", nullptr);
        manager = need("GameManager", "Gamemanager");
        return camera && spawner && music && coin_text && far && near && road && roadside &&
               turbos && hazards && manager;
    }
};

// The stage file, checked once per content library as a scene of its own: errors name
// levels/ride_base.json and paths in it. A level is only laid over a stage that builds clean,
// so a fault of the stage is reported once, not again by every level at paths of its expansion.
void check_stage(const json& base, const std::string& file, const zl::ContentLibrary& content,
                 std::vector<std::string>& errors) {
    std::vector<std::string> found;
    {
        zl::World world;
        world.set_content(&content);  // the builder needs the content only, no systems
        zl::SceneBuilder b(world, &found);
        b.build_scene(base, file);
    }
    // Faults of the templates the stage uses name their own files; the level's build reports
    // them as it reports any template's.
    for (auto& e : found)
        if (e.compare(0, file.size() + 1, file + ":") == 0) errors.push_back(std::move(e));
    Stage st{base};
    st.find([&](const std::string& what) { errors.push_back(file + ": /objects: " + what); });
}

// A theme's colour ("#rrggbb" or [r, g, b, a]); nullptr when the theme has none that reads.
const json* theme_colour(const json& theme, const char* key) {
    if (!theme.contains(key)) return nullptr;
    const json& v = theme[key];
    std::vector<std::string> errors;
    zl::ReadContext rc;
    rc.errors = &errors;
    zl::Color c;
    zl::Codec<zl::Color>::read(v, c, rc, "");
    return errors.empty() ? &v : nullptr;
}

// A theme's sprite name; nullptr when it has none.
const json* theme_name(const json& theme, const char* key) {
    if (!theme.contains(key)) return nullptr;
    const json& v = theme[key];
    return v.is_string() && !v.get<std::string>().empty() ? &v : nullptr;
}

// content/levels/themes.json, checked once per content library: every theme names its far and
// near backdrops, its sky colour and HUD ink; the road tile and the sun may be left out.
void check_themes(const json& j, const std::string& file, std::vector<std::string>& errors) {
    auto error = [&](const std::string& path, const std::string& message) {
        errors.push_back(file + ": " + path + ": " + message);
    };
    if (!j.is_object()) {
        error("/", "expected {\"format\": 1, \"themes\": {name: theme...}}");
        return;
    }
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "format" && it.key() != "themes")
            error("/" + it.key(), "unknown field \"" + it.key() + "\"");
    if (!zl::is_content_format(j))
        error("/format", "expected " + std::to_string(zl::kContentFormat));
    if (!j.contains("themes") || !j["themes"].is_object()) {
        error("/themes", "expected {name: theme...}");
        return;
    }
    const json& themes = j["themes"];
    for (auto it = themes.begin(); it != themes.end(); ++it) {
        std::string at = "/themes/" + it.key();
        const json& t = it.value();
        if (!t.is_object()) {
            error(at, "expected a theme {\"far\", \"near\", \"sky\", \"hud_text\", ...}, not " +
                          zl::describe_json(t));
            continue;
        }
        for (auto f = t.begin(); f != t.end(); ++f) {
            const std::string& k = f.key();
            if (k != "far" && k != "near" && k != "road" && k != "sky" && k != "hud_text" &&
                k != "sun")
                error(at + "/" + k, "unknown field \"" + k + "\"");
        }
        for (const char* k : {"far", "near", "road"}) {
            bool required = std::string(k) != "road";
            if (!t.contains(k)) {
                if (required) error(at + "/" + k, "missing (a sprite name)");
            } else if (!theme_name(t, k)) {
                error(at + "/" + k, "expected a sprite name, not " + zl::describe_json(t[k]));
            }
        }
        for (const char* k : {"sky", "hud_text"}) {
            if (!t.contains(k))
                error(at + "/" + k, "missing (a colour, \"#rrggbb\")");
            else if (!theme_colour(t, k))
                error(at + "/" + k, "expected a colour (\"#rrggbb\" or [r, g, b, a]), not " +
                                        zl::describe_json(t[k]));
        }
        if (t.contains("sun") && !t["sun"].is_boolean())
            error(at + "/sun", "expected true or false, not " + zl::describe_json(t["sun"]));
    }
}

// Keeps generated positions to one decimal: 123.46 becomes 123.5.
double round1(double v) {
    return std::round(v * 10) / 10;
}

// Mixes each byte in by XOR and multiply, with fixed constants. std::hash may differ from one
// library to another, which would move the scenery; this gives the same seed for the same name.
uint64_t name_seed(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

json instance(const std::string& tpl, const std::string& name, double x, double y) {
    return json{{"template", tpl}, {"name", name}, {"position", json::array({x, y})}};
}

json layer_override(const std::string& layer) {
    return json{{".", {{"components", {{"SpriteRenderer", {{"sorting_layer", layer}}}}}}}};
}

// Road segments from behind the start to past the target; a spawn marker stands every
// `spacing` units from x = 0 (each segment holds one at its centre and one at its left half).
json road(const std::string& tile, double length, int spacing) {
    json segs = json::array();
    // For a length of 700 this is int(900 / 20) + 2 = 47 segments, centred from x = -20 to x =
    // 900, the target plus run_out. The extra two are the one behind the start and the one from
    // counting both ends.
    int n = int((length + RideLevel::run_out) / RideLevel::segment_width) + 2;
    for (int i = 0; i < n; ++i) {
        int x = int(-RideLevel::segment_width) + int(RideLevel::segment_width) * i;
        json ov = json::object();
        if (tile != "road_segment")
            ov["."] = {{"components", {{"SpriteRenderer", {{"sprite", tile}}}}}};
        // The half marker stands 10 units left of the centre. With a spacing of 30 the centres at
        // 0, 60 and 120 stay on and so do the halves at 30 and 90, one marker every 30 units; with
        // 40 only centres match, on every second segment.
        int half = x - int(RideLevel::segment_width) / 2;
        // The x >= 0 test is needed because -20 % 20 is also 0, which would leave a marker on
        // behind the start.
        if (!(x >= 0 && x % spacing == 0)) ov["Respawn"] = {{"active", false}};
        if (!(half >= 0 && half % spacing == 0)) ov["Respawn_half"] = {{"active", false}};
        json seg = instance("road_segment", "road_" + std::to_string(i), x, -2);
        if (!ov.empty()) seg["overrides"] = ov;
        segs.push_back(seg);
    }
    return segs;
}

// Boxes and carts on the pavements, scenery that obstacls moves into a pavement layer; placed
// from a generator seeded by the level's name, so a level always looks the same.
json roadside(const std::string& level_name, double length) {
    zl::Random rng(name_seed(level_name));
    json items = json::array();
    double x = 30;
    for (int i = 0; x < length + 100; ++i) {
        // Each item draws side, kind and gap in this order from one generator, so an added or
        // moved draw changes the items after it in each level.
        bool far = rng.value() < 0.5f;
        std::string name = rng.range(0, 1) == 0 ? "roadside_box" : "roadside_cart";
        items.push_back(
            instance(name, name + "_" + std::to_string(i), round1(x), far ? 0.6 : -4.6));
        x += rng.range(35.0f, 70.0f);
    }
    return items;
}

// Hazards placed so that every lane meets one about every `every` units from `from` on, one lane
// after another in an order shuffled each round (never the same lane twice running), a quarter
// of `every` apart: there is always a way through, and no lane is safe to sit in.
json hazards(const std::string& level_name, double length, double every, double from,
             const json& kinds) {
    // A seed of its own keeps the hazards in place when the roadside draws change.
    zl::Random rng(name_seed(level_name + "/hazards"));
    json items = json::array();
    // With every = 80 the step is 20 and the shift below is up to 5 either way, so neighbours
    // stand 10 to 30 units apart. every must be above 0, or x would not advance and the loop would
    // not end; expand asks for at least 20.
    const double step = every / 4;
    int last_lane = -1;
    std::vector<int> round;
    for (int i = 0;; ++i) {
        double x = round1(from + i * step + rng.range(float(-step / 4), float(step / 4)));
        if (x > length - 20) break;
        if (round.empty()) {
            round = {0, 1, 2, 3};
            for (int k = 3; k > 0; --k) std::swap(round[k], round[rng.range(0, k)]);
            // The round is used up from the back and its four lanes differ, so a swap with the
            // front is enough to avoid a repeat: with last_lane 2, {1, 0, 3, 2} becomes {2, 0, 3,
            // 1}, and lane 1 comes next.
            if (round.back() == last_lane) std::swap(round.front(), round.back());
        }
        int lane = round.back();  // spawner lane, 0 the farthest
        round.pop_back();
        last_lane = lane;
        // kinds must not be empty, since the upper bound would be -1; Reader::templates refuses an
        // empty list and the default has three names.
        std::string tpl = kinds[size_t(rng.range(0, int(kinds.size()) - 1))].get<std::string>();
        json h = instance(tpl, "hazard_" + std::to_string(i), x, RideLevel::lane_y[lane]);
        h["overrides"] = layer_override(std::to_string(lane + 1));
        items.push_back(h);
    }
    return items;
}

}  // namespace

namespace {

// One level laid over the stage, field group by field group, in this order (later groups read
// what earlier ones settled: the theme's road tile, the length, the traffic's spacing).
class Expansion {
  public:
    Expansion(const json& level, zl::ExpandContext& ctx, const json& base)
        : level_(level), ctx_(ctx), r_(ctx), st_{base} {}

    bool find_stage() { return st_.find({}); }
    void theme(const json& themes);
    void victory_offers();
    void race_hold();
    void length_boss_music();
    void traffic();
    void odds_and_police();
    void road_and_roadside();
    void turbos();
    void placed_hazards();
    void formations();
    void extra_objects();
    void rival_marker();  // the race HUD chip, added with the rival
    void overrides();
    void remove_sun();
    json take() { return std::move(st_.scene); }

  private:
    const json& level_;
    zl::ExpandContext& ctx_;
    Reader r_;
    Stage st_;
    std::string tile_ = "road_segment";
    bool no_sun_ = false;  // taken out last: the stage's pointers stay good until then
    double length_ = 1000;
    int spacing_ = 40;
};

// Theme: backdrops, sky, road tile, HUD ink, sun. A theme's field that does not read (reported
// by the themes check) leaves the stage's own value.
void Expansion::theme(const json& themes) {
    auto name = r_.string(level_, "theme", "", true);
    if (!name) return;
    const json* list =
        themes.is_object() && themes.contains("themes") && themes["themes"].is_object()
            ? &themes["themes"]
            : nullptr;
    const json* t = list && list->contains(*name) ? &(*list)[*name] : nullptr;
    if (!t) {
        // A themes file without its list is reported by the themes check, once.
        if (!list) return;
        std::string known;
        for (auto it = list->begin(); it != list->end(); ++it)
            known += (known.empty() ? "" : ", ") + it.key();
        ctx_.error("/theme",
                   "no theme \"" + *name + "\" in content/" + kThemes + " (" + known + ")");
        return;
    }
    if (!t->is_object()) return;
    if (const json* sky = theme_colour(*t, "sky"))
        if (json* cam = component(st_.camera, "Camera")) cam->update({{"background", *sky}});
    if (t->contains("sun") && (*t)["sun"].is_boolean()) no_sun_ = !(*t)["sun"].get<bool>();
    if (const json* far = theme_name(*t, "far");
        far && st_.far->contains("children") && (*st_.far)["children"].is_array())
        for (auto& copy : (*st_.far)["children"])
            if (json* s = component(&copy, "SpriteRenderer")) (*s)["sprite"] = *far;
    if (const json* near = theme_name(*t, "near")) (*st_.near)["sprite"] = *near;
    if (const json* ink = theme_colour(*t, "hud_text")) (*st_.coin_text)["color"] = *ink;
    if (const json* road = theme_name(*t, "road")) tile_ = road->get<std::string>();
}

// What a victory offers: the one-time gift, the rating panel, the extra panel. They are the
// level's, wherever it stands in the build list (story_rules checks the list pays each gift
// once).
void Expansion::victory_offers() {
    if (level_.contains("gift")) {
        const json& g = level_["gift"];
        std::string known;
        bool ok = g.is_null();
        for (const char* k : Gamemanager::kGifts) {
            known += std::string(known.empty() ? "" : ", ") + "\"" + k + "\"";
            if (g.is_string() && g.get<std::string>() == k) ok = true;
        }
        if (!ok)
            ctx_.error("/gift",
                       "expected a gift key (" + known + ") or null, not " + zl::describe_json(g));
        else if (g.is_string())
            (*st_.manager)["gift"] = g;
    }
    if (auto on = r_.boolean(level_, "rating", "")) (*st_.manager)["rating_panel"] = *on;
    if (auto on = r_.boolean(level_, "extra", "")) (*st_.manager)["extra_panel"] = *on;
}

// The race hold goes on the level's race start (a lvl_9 among its own objects).
void Expansion::race_hold() {
    auto on = r_.boolean(level_, "hold", "");
    if (!on || !*on) return;
    json* start = nullptr;
    std::function<void(json&)> visit = [&](json& o) {
        if (start || !o.is_object()) return;
        if (o.contains("components") && o["components"].is_array())
            for (auto& c : o["components"])
                if (c.is_object() && c.value("type", "") == "lvl_9") start = &c;
        if (o.contains("children") && o["children"].is_array())
            for (auto& k : o["children"]) visit(k);
    };
    for (auto& o : st_.scene["objects"]) visit(o);
    if (!start) {
        ctx_.error("/hold", "no race start to hold: the level has no lvl_9");
        return;
    }
    (*start)["hold"] = true;
}

void Expansion::length_boss_music() {
    length_ = r_.number(level_, "length", "", 1, true).value_or(1000);
    if (length_ > RideLevel::max_length) {
        ctx_.error("/length", "expected at most " + std::to_string(int(RideLevel::max_length)) +
                                  " units of road, not " + zl::describe_json(level_["length"]));
        length_ = 1000;
    }
    (*st_.manager)["mount_target"] = length_;
    if (auto boss = r_.boolean(level_, "boss", "")) (*st_.manager)["Fait_boss"] = *boss;
    if (auto music = r_.string(level_, "music", "", false)) {
        json& musics = (*st_.music)["musics"];
        if (musics.is_array() && !musics.empty() && musics[0].is_object())
            musics[0]["clip"] = *music;
    }
}

// Traffic: one spawn wave per marker; the cars a wave draws from; the obstacles and pedestrians
// a wave may place.
void Expansion::traffic() {
    if (level_.contains("traffic")) {
        const json& tr = level_["traffic"];
        r_.keys(tr, "/traffic", {"every", "cars"});
        if (tr.is_object() && tr.contains("every")) {
            const json& v = tr["every"];
            if (!v.is_number_integer() || v.get<int64_t>() < 10 || v.get<int64_t>() > INT32_MAX ||
                v.get<int64_t>() % 10 != 0)
                ctx_.error("/traffic/every",
                           "expected a whole number of units, a multiple of 10 (the road's "
                           "markers stand 10 apart), not " +
                               zl::describe_json(v));
            else
                spacing_ = v.get<int>();
        }
        if (auto cars = r_.templates(tr, "cars", "/traffic")) (*st_.spawner)["Cars"] = *cars;
    }
    if (auto obstacles = r_.templates(level_, "obstacles", ""))
        (*st_.spawner)["obstacles"] = *obstacles;
    if (auto peds = r_.templates(level_, "pedestrians", "")) (*st_.spawner)["peple"] = *peds;
}

void Expansion::odds_and_police() {
    if (level_.contains("odds")) {
        const json& o = level_["odds"];
        r_.keys(o, "/odds", {"obstacle", "coin", "pedestrian"});
        auto set = [&](const char* key, const char* field) {
            int n = r_.odds(o, key, "/odds");
            if (n >= 0) (*st_.spawner)[field] = n == 0 ? RideLevel::never : n;
        };
        set("obstacle", "spawn_obstacle");
        set("coin", "spawn_coin_num");
        set("pedestrian", "spawn_peple");
    }
    if (level_.contains("police")) {
        const json& p = level_["police"];
        r_.keys(p, "/police", {"parked", "moving"});
        auto set = [&](const char* key, const char* flag, const char* field) {
            int n = r_.odds(p, key, "/police");
            if (n < 0) return;
            (*st_.spawner)[flag] = n > 0;
            (*st_.spawner)[field] = n == 0 ? RideLevel::never : n;
        };
        set("parked", "isSpawnPolice", "spawn_police");
        set("moving", "isSpawnPolicemoving", "spawn_policemoving");
    }
}

void Expansion::road_and_roadside() {
    (*st_.road)["children"] = road(tile_, length_, spacing_);
    (*st_.roadside)["children"] = roadside(ctx_.scene_name(), length_);
}

// Turbos, each at a distance along the road and in a lane (0 the nearest).
void Expansion::turbos() {
    json turbos = json::array();
    if (level_.contains("turbos")) {
        const json& list = level_["turbos"];
        if (!list.is_array()) ctx_.error("/turbos", "expected a list of {\"at\": x, \"lane\": n}");
        for (size_t i = 0; list.is_array() && i < list.size(); ++i) {
            std::string p = "/turbos/" + std::to_string(i);
            r_.keys(list[i], p, {"at", "lane"});
            auto at = r_.number(list[i], "at", p, 0, true);
            auto lane = r_.number(list[i], "lane", p, 0, true);
            if (lane && (*lane > 3 || *lane != std::floor(*lane))) {
                ctx_.error(p + "/lane", "expected a lane from 0 (nearest) to 3 (farthest)");
                lane.reset();
            }
            if (!at || !lane) continue;
            int spawner_lane = 3 - int(*lane);
            json t = instance("turbo", "turbo_" + std::to_string(i), *at,
                              RideLevel::lane_y[spawner_lane] + 0.35);
            t["overrides"] = layer_override(std::to_string(spawner_lane + 1));
            turbos.push_back(t);
        }
    }
    (*st_.turbos)["children"] = turbos;
}

void Expansion::placed_hazards() {
    if (!level_.contains("hazards")) return;
    const json& hz = level_["hazards"];
    r_.keys(hz, "/hazards", {"every", "from", "kinds"});
    auto every = r_.number(hz, "every", "/hazards", 20, true);
    double from = r_.number(hz, "from", "/hazards", 0, false).value_or(60);
    json kinds = r_.templates(hz, "kinds", "/hazards")
                     .value_or(json::array({"obstacle_barrier", "obstacle_cone", "obstacle_hole"}));
    if (every)
        (*st_.hazards)["children"] = hazards(ctx_.scene_name(), length_, *every, from, kinds);
}

// Formations: groups a designer draws at a place on the road (see docs/CONTENT.md, "Formations").
// Obstacles are placed where they stand; vehicles wait on a formation_cars marker and join the
// traffic there when the rider comes within kFormationWake units. Lanes count as for turbos:
// 0 the nearest, 3 the farthest (the quiet lane no traffic drives in).
void Expansion::formations() {
    if (!level_.contains("formations")) return;
    const json& list = level_["formations"];
    if (!list.is_array()) {
        ctx_.error("/formations", "expected a list of formations {\"kind\": ..., \"at\": x}");
        return;
    }
    json& placed = (*st_.hazards)["children"];
    if (!placed.is_array()) placed = json::array();
    constexpr double kFormationWake = 45;
    constexpr double kFormationMeet = 120;
    constexpr double kFormationClear = 20;  // kept clear of hazards before and after, units
    auto lane_of = [&](const json& f, const char* key, const std::string& at, int hi,
                       bool required) -> std::optional<int> {
        if (!f.contains(key)) {
            if (required) ctx_.error(at + "/" + key, "missing (a lane)");
            return std::nullopt;
        }
        const json& v = f[key];
        if (!v.is_number_integer() || v.get<int>() < 0 || v.get<int>() > hi) {
            ctx_.error(at + "/" + key, "expected a lane from 0 (nearest) to " + std::to_string(hi) +
                                           (hi == 2 ? " (traffic keeps off lane 3)" : "") +
                                           ", not " + zl::describe_json(v));
            return std::nullopt;
        }
        return v.get<int>();
    };
    auto whole = [&](const json& f, const char* key, const std::string& at, int lo, int hi,
                     int fallback) -> std::optional<int> {
        if (!f.contains(key)) return fallback;
        const json& v = f[key];
        if (!v.is_number_integer() || v.get<int>() < lo || v.get<int>() > hi) {
            ctx_.error(at + "/" + key, "expected a whole number from " + std::to_string(lo) +
                                           " to " + std::to_string(hi) + ", not " +
                                           zl::describe_json(v));
            return std::nullopt;
        }
        return v.get<int>();
    };
    auto one_template = [&](const json& f, const char* key, const std::string& at,
                            const char* fallback) -> std::optional<std::string> {
        if (!f.contains(key)) return std::string(fallback);
        if (!r_.template_name(f[key], at + "/" + key)) return std::nullopt;
        return f[key].get<std::string>();
    };
    auto obstacle = [&](const std::string& tpl, const std::string& name, double x, int lane) {
        int sp = 3 - lane;  // spawner lane, 0 the farthest
        json h = instance(tpl, name, round1(x), RideLevel::lane_y[sp]);
        h["overrides"] = layer_override(std::to_string(sp + 1));
        placed.push_back(h);
    };
    // Stretches of road a formation takes: the placed hazards there are taken out, so a
    // formation is never shut off by a hazard in the lane it leaves free.
    std::vector<std::pair<double, double>> taken;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string at = "/formations/" + std::to_string(i);
        const json& f = list[i];
        if (!f.is_object()) {
            ctx_.error(at, "expected a formation {\"kind\": ..., \"at\": x}");
            continue;
        }
        auto kind = r_.string(f, "kind", at, true);
        auto read_at = r_.number(f, "at", at, 0, true);
        const double xv = read_at.value_or(0);
        bool x_ok = read_at.has_value();
        if (x_ok && xv > length_) {
            ctx_.error(at + "/at", "expected a place on the ride, at most its length " +
                                       Reader::trim(length_) + ", not " + Reader::trim(xv));
            x_ok = false;
        }
        const std::string tag = "formation_" + std::to_string(i);
        if (!kind) continue;
        if (*kind == "roadworks") {
            r_.keys(f, at, {"kind", "at", "lane", "length"});
            auto lane = lane_of(f, "lane", at, 3, true);
            auto len = r_.number(f, "length", at, 5, false).value_or(15);
            if (!x_ok || !lane) continue;
            // A cone ahead of the works, then fence sections 5 units long end to end.
            obstacle("obstacle_cone", tag + "_cone", xv, *lane);
            int n = std::max(1, int(std::ceil(len / 5)));
            taken.push_back({xv, xv + 4 + 5 * n});
            for (int k = 0; k < n; ++k)
                obstacle("obstacle_roadworks", tag + "_" + std::to_string(k), xv + 4 + 2.5 + 5 * k,
                         *lane);
        } else if (*kind == "slalom") {
            r_.keys(f, at, {"kind", "at", "lanes", "count", "spacing", "cone"});
            auto count = whole(f, "count", at, 2, 40, 6);
            auto spacing = r_.number(f, "spacing", at, 4, false).value_or(10);
            auto cone = one_template(f, "cone", at, "obstacle_cone");
            std::vector<int> lanes;
            if (!f.contains("lanes") || !f["lanes"].is_array() || f["lanes"].size() != 2) {
                ctx_.error(at + "/lanes",
                           "expected the two lanes the cones stand in by turns, "
                           "[a, b]");
            } else {
                const json pair = {{"0", f["lanes"][0]}, {"1", f["lanes"][1]}};
                for (const char* k : {"0", "1"})
                    if (auto l = lane_of(pair, k, at + "/lanes", 3, true)) lanes.push_back(*l);
            }
            if (!x_ok || !count || !cone || lanes.size() != 2) continue;
            for (int k = 0; k < *count; ++k)
                obstacle(*cone, tag + "_" + std::to_string(k), xv + spacing * k,
                         lanes[size_t(k % 2)]);
            taken.push_back({xv, xv + spacing * (*count - 1)});
        } else if (*kind == "gap" || *kind == "convoy") {
            const bool gap = *kind == "gap";
            if (gap)
                r_.keys(f, at, {"kind", "at", "free", "cars"});
            else
                r_.keys(f, at, {"kind", "at", "lane", "count", "spacing", "car"});
            json cars = json::array(), lanes = json::array(), offsets = json::array();
            if (gap) {
                auto free = lane_of(f, "free", at, 3, true);
                json pool = r_.templates(f, "cars", at).value_or(json::array({"car_1", "car_3"}));
                if (!x_ok || !free) continue;
                int k = 0;
                for (int lane = 0; lane < 3; ++lane) {
                    if (lane == *free) continue;
                    cars.push_back(pool[size_t(k++) % pool.size()]);
                    lanes.push_back(3 - lane);
                    offsets.push_back(0);
                }
            } else {
                auto lane = lane_of(f, "lane", at, 2, true);
                auto count = whole(f, "count", at, 2, 12, 3);
                auto spacing = r_.number(f, "spacing", at, 4, false).value_or(9);
                auto car = one_template(f, "car", at, "car_1");
                if (!x_ok || !lane || !count || !car) continue;
                for (int k = 0; k < *count; ++k) {
                    cars.push_back(*car);
                    lanes.push_back(3 - *lane);
                    offsets.push_back(round1(spacing * k));
                }
            }
            // They drive on after they appear: the rider meets them up to about
            // kFormationMeet units past `at`.
            taken.push_back({xv, xv + kFormationMeet});
            placed.push_back({{"name", tag},
                              {"position", json::array({round1(xv), 0})},
                              {"components", json::array({{{"type", "formation_cars"},
                                                           {"cars", cars},
                                                           {"lanes", lanes},
                                                           {"offsets", offsets},
                                                           {"wake_ahead", kFormationWake}}})}});
        } else {
            ctx_.error(at + "/kind",
                       "expected \"roadworks\", \"slalom\", \"gap\" or "
                       "\"convoy\", not " +
                           zl::describe_json(f["kind"]));
        }
    }
    auto in_taken = [&](const json& o) {
        if (!o.contains("name") || o["name"].get<std::string>().rfind("hazard_", 0) != 0)
            return false;
        double hx = o["position"][0].get<double>();
        for (auto [a, b] : taken)
            if (hx >= a - kFormationClear && hx <= b + kFormationClear) return true;
        return false;
    };
    placed.erase(std::remove_if(placed.begin(), placed.end(), in_taken), placed.end());
}

// Rival and level script: the rival is an object of the scene (usually a template instance
// tagged "Enemy"); the script is a behaviour on the level manager's object. Then any more root
// objects.
void Expansion::extra_objects() {
    json& roots = st_.scene["objects"];
    if (level_.contains("rival")) {
        if (!level_["rival"].is_object())
            ctx_.error("/rival", "expected an object (a template instance)");
        else {
            roots.push_back(level_["rival"]);
            rival_marker();
        }
    }
    if (level_.contains("script")) {
        const json& s = level_["script"];
        json* manager = zl::find_scene_object(st_.scene, "GameManager");
        if (!s.is_object() || !s.contains("type") || !s["type"].is_string())
            ctx_.error("/script", "expected a behaviour: {\"type\": name, field: value...}");
        else if (manager && (*manager)["components"].is_array())
            (*manager)["components"].push_back(s);
    }
    if (level_.contains("objects")) {
        if (!level_["objects"].is_array())
            ctx_.error("/objects", "expected a list of objects");
        else
            for (auto& o : level_["objects"]) roots.push_back(o);
    }
}

// Every race shows where its rival is: the HUD chip, named by `rival_title` (else "رقیب").
void Expansion::rival_marker() {
    json marker = {{"template", "hud_rival_marker"}, {"name", "rival_marker"}};
    if (auto title = r_.string(level_, "rival_title", "", false))
        marker["overrides"] = {{".", {{"components", {{"rival_marker", {{"title", *title}}}}}}}};
    zl::add_scene_children(st_.scene, {{"Canvas", json::array({marker})}}, "/rival_title", ctx_);
}

void Expansion::overrides() {
    if (level_.contains("add_children"))
        zl::add_scene_children(st_.scene, level_["add_children"], "/add_children", ctx_);
    if (level_.contains("overrides"))
        zl::apply_scene_overrides(st_.scene, level_["overrides"], "/overrides", ctx_);
}

void Expansion::remove_sun() {
    json* cam = no_sun_ ? zl::find_scene_object(st_.scene, "Main Camera") : nullptr;
    if (!cam || !cam->contains("children") || !(*cam)["children"].is_array()) return;
    json& kids = (*cam)["children"];
    for (size_t i = 0; i < kids.size(); ++i)
        if (kids[i].is_object() && kids[i].contains("name") && kids[i]["name"] == "sun")
            kids.erase(kids.begin() + long(i--));
}

}  // namespace

std::optional<json> RideLevel::expand(const json& level, zl::ExpandContext& ctx) {
    Reader(ctx).keys(
        level, "",
        {"format",      "expand", "theme",     "length",       "music",     "boss",
         "traffic",     "odds",   "obstacles", "pedestrians",  "police",    "turbos",
         "hazards",     "gift",   "rating",    "extra",        "hold",      "rival",
         "rival_title", "script", "objects",   "add_children", "overrides", "formations"});
    const zl::ContentLibrary& content = ctx.content();
    bool stage_clean = false;
    const json* base = ctx.data(
        kBase,
        [&content](const json& j, const std::string& file, std::vector<std::string>& errors) {
            check_stage(j, file, content, errors);
        },
        &stage_clean);
    const json* themes = ctx.data(kThemes, check_themes);
    // A stage with faults is not built on (its errors are collected above, naming its file).
    if (!base || !themes || !stage_clean) return std::nullopt;

    Expansion x(level, ctx, *base);
    if (!x.find_stage()) return std::nullopt;
    x.theme(*themes);
    x.victory_offers();
    x.length_boss_music();
    x.traffic();
    x.odds_and_police();
    x.road_and_roadside();
    x.turbos();
    x.placed_hazards();
    x.formations();
    x.extra_objects();
    x.race_hold();
    x.overrides();
    x.remove_sun();
    return x.take();
}

}  // namespace zulan
