/*
 * Turns a short level file into a full scene by copying the shared ride stage and filling it in.
 * RideLevel::expand reads fields through Reader, which reports a bad value and returns nothing, so
 * the stage's own value or a default stands and the rest is still checked. Stage holds pointers
 * into the copied scene, and most writes go through them until root objects are added. Road,
 * roadside and hazards are generated as lists of template instances, the last two from seeds made
 * of the scene's name.
 */
#include "game/level/RideLevel.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/fields.hpp"
#include "engine/core/random.hpp"
#include "engine/scene/content.hpp"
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

// Points at the first component of that type inside the object itself. A null obj gives null, so a
// failed object search can be handed in directly.
json* component(json* obj, const char* type) {
    if (!obj || !obj->contains("components")) return nullptr;
    for (auto& c : (*obj)["components"])
        if (c.value("type", "") == type) return &c;
    return nullptr;
}

// The stage's parts the level dresses; a stage without one is reported once, at the level.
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

    // Looks up all the parts before it answers, so one run reports each missing one. With a type,
    // need returns that component and treats an object without it as missing; with nullptr it
    // returns the object itself.
    bool find(zl::ExpandContext& ctx) {
        auto need = [&](const char* path, const char* type) -> json* {
            json* o = zl::find_scene_object(scene, path);
            json* c = type ? component(o, type) : o;
            if (!c)
                ctx.error("/expand", std::string("the ride stage ") + kBase + " has no \"" + path +
                                         "\"" + (type ? std::string(" with ") + type : ""));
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

std::optional<json> RideLevel::expand(const json& level, zl::ExpandContext& ctx) {
    Reader r(ctx);
    r.keys(level, "",
           {"format", "expand", "theme", "length", "music", "boss", "traffic", "odds", "obstacles",
            "pedestrians", "police", "turbos", "hazards", "gift", "rival", "script", "objects",
            "add_children", "overrides"});
    const json* base = ctx.data(kBase);
    const json* themes = ctx.data(kThemes);
    if (!base || !themes) return std::nullopt;

    // Works on a copy, so the shared stage is unchanged for the next level.
    Stage st{*base};
    if (!st.find(ctx)) return std::nullopt;

    // Theme: backdrops, sky, road tile, HUD ink, sun.
    std::string tile = "road_segment";
    bool no_sun = false;  // taken out last: the stage's pointers stay good until then
    if (auto theme = r.string(level, "theme", "", true)) {
        const json* t = nullptr;
        if (themes->contains("themes") && (*themes)["themes"].contains(*theme))
            t = &(*themes)["themes"][*theme];
        if (!t) {
            std::string known;
            if (themes->contains("themes"))
                for (auto it = (*themes)["themes"].begin(); it != (*themes)["themes"].end(); ++it)
                    known += (known.empty() ? "" : ", ") + it.key();
            ctx.error("/theme",
                      "no theme \"" + *theme + "\" in content/" + kThemes + " (" + known + ")");
        } else {
            // A theme must hold sky, far, near and hud_text: operator[] on a const json does not
            // check that the key is there. sun and road may be left out and fall back to true and
            // "road_segment".
            if (json* cam = component(st.camera, "Camera"))
                cam->update({{"background", (*t)["sky"]}});
            no_sun = !t->value("sun", true);
            if (st.far->contains("children"))
                for (auto& copy : (*st.far)["children"])
                    if (json* s = component(&copy, "SpriteRenderer")) (*s)["sprite"] = (*t)["far"];
            (*st.near)["sprite"] = (*t)["near"];
            (*st.coin_text)["color"] = (*t)["hud_text"];
            tile = t->value("road", "road_segment");
        }
    }

    // The gift is the level manager's by build index; the level file says which it expects,
    // so a level moved in the build list is caught.
    if (level.contains("gift")) {
        const json& g = level["gift"];
        const char* pays = Gamemanager::gift_key(ctx.build_index());
        // Null gives an empty string, and so does a build index without a gift in the test below,
        // so null matches no gift. A level without the field skips the check.
        std::string says = g.is_string() ? g.get<std::string>() : "";
        if (!g.is_null() && !g.is_string())
            ctx.error("/gift", "expected a gift key or null, not " + zl::describe_json(g));
        else if (says != (pays ? pays : ""))
            ctx.error("/gift", "build index " + std::to_string(ctx.build_index()) + " pays " +
                                   (pays ? "\"" + std::string(pays) + "\"" : "no gift") +
                                   ", the level says " +
                                   (g.is_null() ? "none" : "\"" + says + "\""));
    }

    // After an error 1000 stands in, so that the road and hazards can still be built and later
    // fields checked.
    double length = r.number(level, "length", "", 1, true).value_or(1000);
    (*st.manager)["mount_target"] = length;
    if (auto boss = r.boolean(level, "boss", "")) (*st.manager)["Fait_boss"] = *boss;
    if (auto music = r.string(level, "music", "", false)) {
        json& musics = (*st.music)["musics"];
        if (musics.is_array() && !musics.empty()) musics[0]["clip"] = *music;
    }

    // Traffic: one spawn wave per marker; the cars a wave draws from.
    int spacing = 40;
    if (level.contains("traffic")) {
        const json& tr = level["traffic"];
        r.keys(tr, "/traffic", {"every", "cars"});
        if (tr.is_object() && tr.contains("every")) {
            const json& v = tr["every"];
            // The test for 10 or more also rules out 0, which road would divide by. After an error
            // the spacing stays at 40.
            if (!v.is_number_integer() || v.get<int>() < 10 || v.get<int>() % 10 != 0)
                ctx.error("/traffic/every",
                          "expected a whole number of units, a multiple of 10 (the road's "
                          "markers stand 10 apart), not " +
                              zl::describe_json(v));
            else
                spacing = v.get<int>();
        }
        if (auto cars = r.templates(tr, "cars", "/traffic")) (*st.spawner)["Cars"] = *cars;
    }
    if (auto obstacles = r.templates(level, "obstacles", ""))
        (*st.spawner)["obstacles"] = *obstacles;
    if (auto peds = r.templates(level, "pedestrians", "")) (*st.spawner)["peple"] = *peds;

    if (level.contains("odds")) {
        const json& o = level["odds"];
        r.keys(o, "/odds", {"obstacle", "coin", "pedestrian"});
        // An absent or wrong entry leaves the stage's value, null writes never and a number is
        // written as it is: "coin": 5 puts 5 in spawn_coin_num, "coin": null puts 100000.
        auto set = [&](const char* key, const char* field) {
            int n = r.odds(o, key, "/odds");
            if (n >= 0) (*st.spawner)[field] = n == 0 ? never : n;
        };
        set("obstacle", "spawn_obstacle");
        set("coin", "spawn_coin_num");
        set("pedestrian", "spawn_peple");
    }
    if (level.contains("police")) {
        const json& p = level["police"];
        r.keys(p, "/police", {"parked", "moving"});
        // Police kinds have a flag besides the divisor and the two are set together: 8 gives true
        // and 8, null gives false and 100000.
        auto set = [&](const char* key, const char* flag, const char* field) {
            int n = r.odds(p, key, "/police");
            if (n < 0) return;
            (*st.spawner)[flag] = n > 0;
            (*st.spawner)[field] = n == 0 ? never : n;
        };
        set("parked", "isSpawnPolice", "spawn_police");
        set("moving", "isSpawnPolicemoving", "spawn_policemoving");
    }

    (*st.road)["children"] = road(tile, length, spacing);
    (*st.roadside)["children"] = roadside(ctx.scene_name(), length);

    // Turbos, each at a distance along the road and in a lane (0 the nearest).
    json turbos = json::array();
    if (level.contains("turbos")) {
        const json& list = level["turbos"];
        if (!list.is_array()) ctx.error("/turbos", "expected a list of {\"at\": x, \"lane\": n}");
        for (size_t i = 0; list.is_array() && i < list.size(); ++i) {
            std::string p = "/turbos/" + std::to_string(i);
            r.keys(list[i], p, {"at", "lane"});
            auto at = r.number(list[i], "at", p, 0, true);
            auto lane = r.number(list[i], "lane", p, 0, true);
            // Tested as a double before the cast below, which would turn 1.5 into 1; it also keeps
            // the index into lane_y within 0..3.
            if (lane && (*lane > 3 || *lane != std::floor(*lane))) {
                ctx.error(p + "/lane", "expected a lane from 0 (nearest) to 3 (farthest)");
                lane.reset();
            }
            if (!at || !lane) continue;
            // The file counts lanes from the nearest, the spawner from the farthest. Lane 0
            // becomes spawner lane 3, at height -3.5 + 0.35 = -3.15 in layer "4"; lane 3 becomes
            // 0, at -0.15 in layer "1".
            int spawner_lane = 3 - int(*lane);
            json t =
                instance("turbo", "turbo_" + std::to_string(i), *at, lane_y[spawner_lane] + 0.35);
            t["overrides"] = layer_override(std::to_string(spawner_lane + 1));
            turbos.push_back(t);
        }
    }
    (*st.turbos)["children"] = turbos;

    if (level.contains("hazards")) {
        const json& hz = level["hazards"];
        r.keys(hz, "/hazards", {"every", "from", "kinds"});
        auto every = r.number(hz, "every", "/hazards", 20, true);
        double from = r.number(hz, "from", "/hazards", 0, false).value_or(60);
        json kinds =
            r.templates(hz, "kinds", "/hazards")
                .value_or(json::array({"obstacle_barrier", "obstacle_cone", "obstacle_hole"}));
        if (every)
            (*st.hazards)["children"] = hazards(ctx.scene_name(), length, *every, from, kinds);
    }

    // Rival and level script: the rival is an object of the scene (usually a template instance
    // tagged "Enemy"); the script is a behaviour on the level manager's object.
    json& roots = st.scene["objects"];
    // Adding roots can make the objects array move its elements, and Stage's pointers to root
    // objects then no longer hold. From here on an object is found again by its path.
    if (level.contains("rival")) {
        if (!level["rival"].is_object())
            ctx.error("/rival", "expected an object (a template instance)");
        else
            roots.push_back(level["rival"]);
    }
    if (level.contains("script")) {
        const json& s = level["script"];
        if (!s.is_object() || !s.contains("type") || !s["type"].is_string())
            ctx.error("/script", "expected a behaviour: {\"type\": name, field: value...}");
        else
            (*zl::find_scene_object(st.scene, "GameManager"))["components"].push_back(s);
    }
    if (level.contains("objects")) {
        if (!level["objects"].is_array())
            ctx.error("/objects", "expected a list of objects");
        else
            for (auto& o : level["objects"]) roots.push_back(o);
    }
    // Children and overrides come after the generated parts and the added objects, so they can
    // reach those too, and an override wins over what the theme or another field wrote.
    if (level.contains("add_children"))
        zl::add_scene_children(st.scene, level["add_children"], "/add_children", ctx);
    if (level.contains("overrides"))
        zl::apply_scene_overrides(st.scene, level["overrides"], "/overrides", ctx);
    // The sun goes after the overrides, so one that addresses it still finds its target.
    if (json* cam = no_sun ? zl::find_scene_object(st.scene, "Main Camera") : nullptr;
        cam && cam->contains("children")) {
        json& kids = (*cam)["children"];
        // erase moves the next child into place i, so i steps back to look at that place again. At
        // i = 0 it wraps round and ++i brings it back to 0, which unsigned arithmetic allows.
        for (size_t i = 0; i < kids.size(); ++i)
            if (kids[i].value("name", "") == "sun") kids.erase(kids.begin() + long(i--));
    }
    // A member is not moved on return by itself; without std::move the whole scene would be
    // copied.
    return std::move(st.scene);
}

}  // namespace zulan
