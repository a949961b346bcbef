// Bad values anywhere in the content, each caught by the content check as an error naming the
// file and the JSON path, never a crash, a hang or a value quietly stored as garbage.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "engine/core/world.hpp"
#include "engine/scene/content.hpp"
#include "engine/scene/content_check.hpp"
#include "engine/testing/harness.hpp"

namespace fs = std::filesystem;
using zl::json;

namespace {

// A small content folder: settings, a build list of one scene, a template that the scene
// instances five times, and an animation controller.
struct Fixture {
    fs::path root;
    json project = {{"format", 1},
                    {"tags", {"Untagged", "Player"}},
                    {"physics_layers", {"Default"}},
                    {"sorting_layers", {"Default"}},
                    {"gravity", {0, -9.8}},
                    {"fixed_step", 0.02},
                    {"max_steps_per_frame", 8},
                    {"target_frame_rate", 60},
                    {"reference_resolution", {1280, 720}}};
    json build_list = {{"format", 1}, {"scenes", {"road"}}};
    json sign = {{"format", 1},
                 {"object",
                  {{"name", "sign"},
                   {"components",
                    json::array({{{"type", "SpriteRenderer"}, {"sprite", "x"}, {"order", 2}}})}}}};
    json road = {{"format", 1}, {"objects", json::array()}};
    json blink = {{"format", 1},
                  {"default_state", "on"},
                  {"states", json::array({{{"name", "on"}, {"clip", {{"frames", {"a"}}}}}})}};
    // Text written in place of a file's JSON, when a case needs what JSON libraries cannot make.
    std::map<std::string, std::string> raw;

    Fixture() {
        // The process id and a running number keep the folder names apart, so fixtures alive at
        // once, in one process or in several, do not write over each other.
        static int n = 0;
        root = fs::temp_directory_path() /
               ("zulan-content-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        // Five copies at x 0 to 4 make a template fault that is counted per instance show up as
        // five errors, which the report-once test relies on.
        for (int i = 0; i < 5; ++i)
            road["objects"].push_back({{"template", "sign"}, {"position", {i, 0}}});
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // Text in raw wins over the member's JSON, and its key must be exactly the relative path that
    // check() passes. The temporary stream closes at the end of the statement, so the file is
    // complete before the checker opens it.
    void write(const std::string& rel, const json& j) {
        fs::path p = root / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << (raw.count(rel) ? raw[rel] : j.dump(1));
    }
    // Writes the whole folder from the members as they stand and then runs the checker on it, so a
    // case has to spoil its member before this call. The files stay on disk until the fixture is
    // destroyed, so a test can load the same folder afterwards.
    std::vector<std::string> check() {
        write("project.json", project);
        write("build_list.json", build_list);
        write("templates/sign.json", sign);
        write("scenes/road.json", road);
        write("animations/blink.json", blink);
        return zl::content_errors(root);
    }
};

// Depth counts the arrays: nested(3) is [[[]]], valid JSON with an empty innermost array.
std::string nested(int depth) {
    return std::string(size_t(depth), '[') + std::string(size_t(depth), ']');
}

struct Case {
    const char* name;
    std::function<void(Fixture&)> spoil;
    const char* file;  // the file the error names
    const char* path;  // and a piece of its message (the JSON path, mostly)
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; otherwise it
// would dump the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Each name becomes part of a test name, so it must be unique and hold only letters, digits and
// underscores. The numbers overflow at different points: 1e10 and 10000000000 pass the 32-bit
// limit of 2147483647, once as a real and once as a whole number, while 1e300 fits a double but
// not a float, which ends near 3.4e38.
const Case kCases[] = {
    {"gravity_string",
     [](Fixture& f) {
         f.project["gravity"] = {"down", 1};
     },
     "project.json", "/gravity/0"},
    {"resolution_string", [](Fixture& f) { f.project["reference_resolution"] = "wide"; },
     "project.json", "/reference_resolution"},
    {"settings_format_string", [](Fixture& f) { f.project["format"] = "one"; }, "project.json",
     "/format"},
    {"template_format_string", [](Fixture& f) { f.sign["format"] = "one"; }, "sign.json",
     "/format"},
    {"scene_format_string", [](Fixture& f) { f.road["format"] = {1}; }, "road.json", "/format"},
    {"scene_format_huge", [](Fixture& f) { f.road["format"] = 1e10; }, "road.json", "/format"},
    {"int_field_huge_real", [](Fixture& f) { f.sign["object"]["components"][0]["order"] = 1e10; },
     "sign.json", "/object/components/0/order"},
    {"int_field_huge_whole",
     [](Fixture& f) { f.sign["object"]["components"][0]["order"] = 10000000000; }, "sign.json",
     "/object/components/0/order"},
    {"float_beyond_float_range", [](Fixture& f) { f.road["objects"][0]["rotation"] = 1e300; },
     "road.json", "/objects/0/rotation"},
    {"number_beyond_double_range",
     [](Fixture& f) {
         // A double ends near 1.8e308, so a json value cannot carry 1e400 and the text is written
         // by hand. The file name stands in both columns because no JSON path is expected.
         f.raw["scenes/road.json"] =
             R"({"format": 1, "objects": [{"name": "a", "rotation": 1e400}]})";
     },
     "road.json", "road.json"},
    {"number_beyond_double_range_in_settings",
     [](Fixture& f) { f.raw["project.json"] = R"({"format": 1, "gravity": [0, -1e400]})"; },
     "project.json", "project.json"},
    {"deep_nesting_in_scene",
     [](Fixture& f) {
         f.raw["scenes/road.json"] = R"({"format": 1, "objects": )" + nested(5000) + "}";
     },
     "road.json", "deeper"},
    {"deep_nesting_in_template",
     [](Fixture& f) {
         f.raw["templates/sign.json"] =
             R"({"format": 1, "object": {"name": "s", "extra": )" + nested(5000) + "}}";
     },
     "sign.json", "deeper"},
    {"tiny_fixed_step", [](Fixture& f) { f.project["fixed_step"] = 1e-30; }, "project.json",
     "/fixed_step"},
    {"huge_max_steps", [](Fixture& f) { f.project["max_steps_per_frame"] = 1000000000; },
     "project.json", "/max_steps_per_frame"},
    {"zero_frame_rate", [](Fixture& f) { f.project["target_frame_rate"] = 0; }, "project.json",
     "/target_frame_rate"},
    {"first_scene_not_listed", [](Fixture& f) { f.project["first_scene"] = "nowhere"; },
     "project.json", "/first_scene: no scene \"nowhere\""},
    {"first_scene_number", [](Fixture& f) { f.project["first_scene"] = 3; }, "project.json",
     "/first_scene"},
    {"animation_without_states", [](Fixture& f) { f.blink["states"] = json::array(); },
     "blink.json", "blink.json"},
    {"animation_bad_json", [](Fixture& f) { f.raw["animations/blink.json"] = "{\"states\": ["; },
     "blink.json", "blink.json"},
};

class BadContent : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override { zl::testkit::register_engine_types(); }
};

// If the untouched fixture had errors of its own, a spoiled case could pass on one of those.
// front() is evaluated only when the expectation fails, and then the list is not empty.
TEST(BadContentFixture, IsCleanAsMade) {
    zl::testkit::register_engine_types();
    Fixture f;
    auto errors = f.check();
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_P(BadContent, IsAnErrorNamingFileAndPath) {
    Fixture f;
    GetParam().spoil(f);
    auto errors = f.check();
    ASSERT_FALSE(errors.empty());
    // File and path must stand in the same message; further errors are allowed, since one bad
    // value may set off others.
    bool found = false;
    for (auto& e : errors)
        found = found || (e.find(GetParam().file) != std::string::npos &&
                          e.find(GetParam().path) != std::string::npos);
    EXPECT_TRUE(found) << "first error: " << errors.front();
}

INSTANTIATE_TEST_SUITE_P(Content, BadContent, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A bad field in a template is one error, however many instances the scenes hold.
TEST(BadContentReports, ABadTemplateFieldIsReportedOnce) {
    zl::testkit::register_engine_types();
    Fixture f;
    f.sign["object"]["components"][0]["order"] = "second";
    auto errors = f.check();
    int hits = 0;
    for (auto& e : errors) hits += e.find("/object/components/0/order") != std::string::npos;
    EXPECT_EQ(hits, 1);
}

// The settings a run uses stay the safe defaults where the file's values are refused: a first
// frame with a bad clock neither hangs nor runs away.
TEST(BadContentReports, RefusedClockSettingsKeepTheDefaults) {
    Fixture f;
    f.project["fixed_step"] = 1e-30;
    f.project["max_steps_per_frame"] = 1e9;
    // Called to write the folder; its result is not needed, as the library reads the same files
    // below.
    f.check();
    zl::ContentLibrary lib;
    std::vector<std::string> errors;
    lib.load(f.root, errors);
    EXPECT_EQ(errors.size(), 2u);
    // The file holds 1e-30 and 1e9, so 0.02 and 8 can only come from the library's own defaults.
    EXPECT_FLOAT_EQ(lib.settings().fixed_step, 0.02f);
    EXPECT_EQ(lib.settings().max_steps_per_frame, 8);
}

// The nesting limit counts arrays and objects, not brackets inside strings, and it lets a
// value at the limit through.
TEST(BadContentReports, NestingLimitCountsContainersNotBracketsInStrings) {
    // The limit is 100 levels, with the enclosing object counted: nested(99) inside it makes 100
    // and parses, nested(100) makes 101 and is refused. The 500 brackets in a string count for
    // nothing, and the escaped quote in the next string must not end it early. In the last case, a
    // scan that counted the quoted closing braces would go from 1 to -2 and reach only 98, letting
    // 101 levels through.
    struct Case {
        std::string text;
        bool parses;
    } cases[] = {
        {nested(100), true},
        {nested(101), false},
        {"{\"a\": " + nested(99) + "}", true},
        {"{\"a\": " + nested(100) + "}", false},
        {"[\"" + std::string(500, '[') + "\", \"\\\"[[[\"]", true},
        {"{\"k\": \"}}}\", \"v\": " + nested(100) + "}", false},
    };
    for (auto& c : cases) {
        std::vector<std::string> errors;
        auto j = zl::parse_content_json(c.text, "t.json", errors);
        EXPECT_EQ(j.has_value(), c.parses) << c.text.substr(0, 60);
        if (!c.parses) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find("t.json: values nest deeper than 100"), std::string::npos);
        }
    }
}

}  // namespace
