// Scene data as a careless level maker or a hostile user would write it: the loader answers with
// an error line and never crashes, hangs, exhausts memory or reads outside the asset folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "CoreFixtures.h"
#include "engine/core/Assets.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "support/TestSupport.h"

using namespace engine;
using namespace coretest;
namespace fs = std::filesystem;

namespace hostiletest {
// Has named values and is not marked as flags, so 3 and -1, which no name stands for, are out of
// range.
enum class Mood { Calm = 0, Busy = 1, Wild = 2 };
// Powers of two that may be combined: 7 is A, B and C together, while 8 is a bit that no name
// covers.
enum class Bits { None = 0, A = 1, B = 2, C = 4 };
struct Notes {
    int n = 0;
};
// Offers one field for each kind of conversion the range cases need: signed 64-bit, unsigned
// 32-bit, a single byte, a plain enum, a flags enum and a colour.
class Wide : public Behaviour {
    SWL_REFLECT(Wide);

  public:
    long long big = 0;
    unsigned small = 0;
    std::uint8_t tiny = 0;
    Mood mood = Mood::Calm;
    Bits bits = Bits::None;
    Color tint;
};
}  // namespace hostiletest

// The specialisations for both enums have to stand before the type registration below, because a
// template must be specialised before its first use would instantiate the general form.
template <>
struct engine::EnumNames<hostiletest::Mood> {
    static std::vector<std::pair<std::string, int>>& Table() {
        static std::vector<std::pair<std::string, int>> t = {{"Calm", 0}, {"Busy", 1}, {"Wild", 2}};
        return t;
    }
};
// Turns the range check from "one of the named values" into "made of the named bits", which is why
// 7 is accepted for this enum without having a name.
template <>
struct engine::EnumIsFlags<hostiletest::Bits> : std::true_type {};
template <>
struct engine::EnumNames<hostiletest::Bits> {
    static std::vector<std::pair<std::string, int>>& Table() {
        static std::vector<std::pair<std::string, int>> t = {{"None", 0}, {"A", 1}, {"B", 2}, {"C", 4}};
        return t;
    }
};
// The strings are the field names the scene text uses; a field left out here could not be reached
// by the cases below.
SWL_TYPE(hostiletest::Wide, engine::Behaviour) {
    t.Field("big", &hostiletest::Wide::big);
    t.Field("small", &hostiletest::Wide::small);
    t.Field("tiny", &hostiletest::Wide::tiny);
    t.Field("mood", &hostiletest::Wide::mood);
    t.Field("bits", &hostiletest::Wide::bits);
    t.Field("tint", &hostiletest::Wide::tint);
}

namespace {

// Creates the missing parent folders first, since opening a stream does not make them. The text is
// written by its length, so a zero byte inside it reaches the file too.
void WriteFile(const std::string& dir, const std::string& rel, const std::string& text) {
    auto p = fs::path(dir) / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

bool AnyErrorHas(const std::vector<std::string>& errors, const std::string& what) {
    for (auto& e : errors)
        if (e.find(what) != std::string::npos)
            return true;
    return false;
}

// The members depend on each other in the order they are declared: dir is built from outside, and
// world from dir. The comma expression creates the folder before the World is constructed on it.
// Keeping the assets one level below the temporary folder leaves room for files that lie outside
// the assets but still belong to the test.
struct HostileData : ::testing::Test {
    HostileData()
        : outside(testsupport::TempDir("hostile")),
          dir(outside + "/assets"),
          world((fs::create_directories(dir), WorldSettings{dir})) {
        Log::SetEcho(false);
        // The loader keeps just the number of members in the JSON, which is enough for a kind
        // whose files are meant to fail while being parsed.
        Assets::RegisterKind<hostiletest::Notes>("notes", [](const Json& data, ReadContext&) {
            auto n = std::make_shared<hostiletest::Notes>();
            n->n = static_cast<int>(data.size());
            return n;
        });
    }
    // The echo setting is shared by the whole process, so it is switched back on for the tests
    // that follow.
    ~HostileData() override { Log::SetEcho(true); }
    // Loads into the current scene without emptying it, so a test that loads again calls NewScene
    // first where earlier objects would matter. The error list is replaced by that of the latest
    // load.
    bool Load(const std::string& text) {
        SceneLoader loader(world.GetAssets());
        bool ok = loader.LoadSceneText(text, "bad.json", world.GetScene());
        errors = loader.Errors();
        return ok;
    }
    // Starts from a new scene, so that a later Find sees nothing left over from an earlier load.
    bool LoadFile(const std::string& path) {
        world.NewScene();
        SceneLoader loader(world.GetAssets());
        bool ok = loader.LoadScene(path, world.GetScene());
        errors = loader.Errors();
        return ok;
    }
    // Wraps the innermost text in depth objects, each the only child of the one before. A level
    // adds two levels of JSON, an object and its children array: Nested(100, ...) opens 2 + 200
    // brackets before the innermost text, still below the limit of 256, while Nested(40000, "")
    // opens 80002.
    std::string Nested(int depth, const std::string& innermost) {
        std::string s = R"({"objects": [)";
        for (int i = 0; i < depth; ++i)
            s += R"({"name": "N", "children": [)";
        s += innermost;
        for (int i = 0; i < depth; ++i)
            s += "]}";
        return s + "]}";
    }
    std::string outside, dir;
    World world;
    std::vector<std::string> errors;
};

}  // namespace

TEST_F(HostileData, NumbersBeyondTheRangeOfADoubleAreAnErrorInEveryKindOfFile) {
    // The largest double is about 1.8e308, so 1e400 cannot be held. The error names the root, "/",
    // and not the position field, because the text is refused as a whole.
    EXPECT_FALSE(Load(R"({"objects": [{"name": "A", "position": [1e400, 0, 0]}]})"));
    EXPECT_TRUE(AnyErrorHas(errors, "bad.json: /: number out of range")) << errors.front();

    WriteFile(dir, "prefabs/P.json", R"({"root": {"name": "P", "layer": -1e999}})");
    EXPECT_FALSE(Load(R"({"objects": [{"prefab": "prefabs/P.json"}]})"));
    EXPECT_TRUE(AnyErrorHas(errors, "number out of range")) << errors.front();

    WriteFile(dir, "notes/Big.json", R"({"value": 1e400})");
    std::string error;
    // The failure comes back as a null pointer together with the text in error; the name Big
    // stands for notes/Big.json.
    EXPECT_EQ(world.GetAssets().Get<hostiletest::Notes>(Json("Big"), error), nullptr);
    EXPECT_NE(error.find("number out of range"), std::string::npos) << error;

    // The bad number sits in a member beside the list itself, and the file is refused all the
    // same.
    WriteFile(dir, "scenes.json", R"({"scenes": ["a.json"], "x": 1e400})");
    std::vector<std::string> list;
    EXPECT_FALSE(SceneLoader::ReadSceneList(world.GetAssets(), list));
}

TEST_F(HostileData, NestingIsBoundedWithAClearErrorAndPathsStayExact) {
    // Forty thousand levels: refused before any recursion (a recursion would overflow the stack;
    // the bound only catches a parse that crawls, whatever the machine's speed).
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Load(Nested(40000, "")));
    EXPECT_LT(std::chrono::steady_clock::now() - start, testsupport::kPatience);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("nested deeper than 256 levels"), std::string::npos) << errors.front();

    // A hundred levels is a level maker's right; an error deep down names the whole path.
    world.NewScene();
    EXPECT_FALSE(
        Load(Nested(100, R"({"components": [{"type": "coretest::Recorder", "fields": {"count": "x"}}]})")));
    // Builds the expected path from the first object down through a hundred first children, to be
    // compared in full, so a path that was shortened or off by one level would fail.
    std::string path = "/objects/0";
    for (int i = 0; i < 100; ++i)
        path += "/children/0";
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front(), "bad.json: " + path + "/components/0/fields/count: expected a number");

    // A chain of templates, each placing the next, is bounded too.
    for (int i = 0; i < 40; ++i)
        WriteFile(dir, "prefabs/C" + std::to_string(i) + ".json",
                  R"({"root": {"name": "C", "children": [{"prefab": "prefabs/C)" + std::to_string(i + 1) +
                      R"(.json"}]}})");
    // The chain ends in a real file, C40, so the load cannot fail for a missing template: what
    // stops it is the limit of 32, met before the end of the 41 files.
    WriteFile(dir, "prefabs/C40.json", R"({"root": {"name": "End"}})");
    world.NewScene();
    EXPECT_FALSE(Load(R"({"objects": [{"prefab": "prefabs/C0.json"}]})"));
    EXPECT_TRUE(AnyErrorHas(errors, "nested more than 32 deep"));
}

TEST_F(HostileData, LinksCannotLeadOutOfTheAssetFolder) {
    const std::string scene = R"({"objects": [{"name": "Secret"}]})";
    // The file lies beside the assets folder and holds a valid scene, so a refusal can come from
    // its place alone and not from its content.
    WriteFile(outside, "private/Secret.json", scene);
    WriteFile(dir, "scenes/Inside.json", scene);
    // Three links: a file link leading out, a folder link leading out, and a file link that stays
    // inside.
    fs::create_symlink(outside + "/private/Secret.json", dir + "/scenes/Linked.json");
    fs::create_directory_symlink(outside + "/private", dir + "/linkedfolder");
    fs::create_symlink(dir + "/scenes/Inside.json", dir + "/scenes/Alias.json");

    EXPECT_FALSE(LoadFile("scenes/Linked.json"));
    EXPECT_TRUE(AnyErrorHas(errors, "not a path inside the asset folder"));
    EXPECT_FALSE(LoadFile("linkedfolder/Secret.json"));
    // No object of the refused scene may have been made, whatever the loader returned.
    EXPECT_EQ(world.Find("Secret"), nullptr);
    EXPECT_EQ(world.GetAssets().Resolve("scenes/Linked.json"), "");
    EXPECT_EQ(world.GetAssets().Resolve("linkedfolder/Secret.json"), "");
    EXPECT_EQ(world.GetAssets().Resolve("/etc/passwd"), "");
    // From the assets folder this climbs one level too far and would name x beside it. An empty
    // string is how Resolve refuses a path.
    EXPECT_EQ(world.GetAssets().Resolve("scenes/../../x"), "");
    // A link that stays inside is as good as the file it names.
    EXPECT_TRUE(LoadFile("scenes/Alias.json"));
    EXPECT_TRUE(LoadFile("scenes/Inside.json"));
}

TEST_F(HostileData, WholeNumbersAndEnumsOutOfRangeAreErrorsNotConversions) {
    struct Case {
        const char* field;
        const char* value;
        const char* reason;  // nullptr: accepted
    };
    // The pairs sit on either side of a limit. A 32-bit int ends at 2147483647, and writing that
    // as 2147483647.0 is accepted because the value is still whole. The signed 64-bit range ends
    // at 9223372036854775807, so 9.3e18 is too large, while -9.2233720368547758e18 is exactly the
    // lowest value, -2^63. A float ends near 3.4e38, so 1e300 fits a double but not speed or
    // offset.
    const Case cases[] = {
        {"coretest::Recorder/count", "1e300", "number out of range"},
        {"coretest::Recorder/count", "-1e300", "number out of range"},
        {"coretest::Recorder/count", "2147483648", "number out of range"},
        {"coretest::Recorder/count", "-2147483648", nullptr},
        {"coretest::Recorder/count", "2147483647.0", nullptr},
        {"coretest::Recorder/count", "2147483648.0", "number out of range"},
        {"coretest::Recorder/speed", "1e300", "number out of range"},
        {"coretest::Recorder/offset", "[1e300, 0, 0]", "number out of range"},
        {"hostiletest::Wide/big", "9223372036854775807", nullptr},
        {"hostiletest::Wide/big", "9223372036854775808", "number out of range"},
        {"hostiletest::Wide/big", "9.3e18", "number out of range"},
        {"hostiletest::Wide/big", "-9.2233720368547758e18", nullptr},
        {"hostiletest::Wide/small", "-1", "number out of range"},
        {"hostiletest::Wide/small", "4294967295", nullptr},
        {"hostiletest::Wide/tiny", "256", "number out of range"},
        {"hostiletest::Wide/mood", "1e300", "number out of range"},
        {"hostiletest::Wide/mood", "3", "number out of range"},
        {"hostiletest::Wide/mood", "-1", "number out of range"},
        {"hostiletest::Wide/mood", "2", nullptr},
        {"hostiletest::Wide/mood", "\"Wild\"", nullptr},
        {"hostiletest::Wide/bits", "7", nullptr},
        {"hostiletest::Wide/bits", "8", "number out of range"},
        {"hostiletest::Wide/tint", "[1e300, 0, 0]", "colour"},
    };
    for (const Case& c : cases) {
        const std::string target = c.field;
        // Splits at the slash: "hostiletest::Wide/tiny" gives the type hostiletest::Wide and the
        // field tiny.
        const std::string type = target.substr(0, target.find('/')),
                          field = target.substr(target.find('/') + 1);
        world.NewScene();
        // The value is pasted in as raw JSON, which is why the enum name in the table carries its
        // own quotes.
        const bool ok = Load(R"({"objects": [{"components": [{"type": ")" + type + R"(", "fields": {")" +
                             field + R"(": )" + c.value + "}}]}]}");
        if (!c.reason) {
            EXPECT_TRUE(ok) << target << " = " << c.value << ": " << (errors.empty() ? "" : errors.front());
            continue;
        }
        EXPECT_FALSE(ok) << target << " = " << c.value;
        EXPECT_TRUE(AnyErrorHas(errors, c.reason))
            << target << " = " << c.value << ": " << (errors.empty() ? "" : errors.front());
    }
}

TEST_F(HostileData, TheFileReaderTakesOnlyRegularFilesOfBoundedSize) {
    std::string text, why;
    // This device never ends, so a reader that went on until the end of the file would not return.
    EXPECT_FALSE(ReadTextFile("/dev/zero", text, &why));
    EXPECT_EQ(why, "not a regular file");

    const std::string fifo = outside + "/fifo";
    // An assertion, because without the fifo the next check would fail for a different reason.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ReadTextFile(fifo, text, &why));
    EXPECT_EQ(why, "not a regular file");
    // Opening a fifo for reading would wait for a writer for ever: it was not opened.
    EXPECT_LT(std::chrono::steady_clock::now() - start, testsupport::kPatience);

    EXPECT_FALSE(ReadTextFile(outside, text, &why));
    EXPECT_EQ(why, "not a regular file");

    const std::string huge = outside + "/huge.json";
    std::ofstream(huge).put('{');
    // One byte over the limit, the smallest size that has to be refused.
    fs::resize_file(huge, kMaxDataFileBytes + 1);  // sparse: no disk is written
    EXPECT_FALSE(ReadTextFile(huge, text, &why));
    EXPECT_NE(why.find("larger than 16 MiB"), std::string::npos) << why;

    EXPECT_FALSE(ReadTextFile(outside + "/missing.json", text, &why));
    EXPECT_FALSE(why.empty());

    // The length is given because the text contains a zero byte: built from the literal alone, the
    // string would stop after five characters. Reading must bring back all nine.
    WriteFile(outside, "ok.json", std::string("{\"a\":\0 1}", 9));
    ASSERT_TRUE(ReadTextFile(outside + "/ok.json", text, &why));
    EXPECT_EQ(text, std::string("{\"a\":\0 1}", 9));

    // A scene linked to a device inside the asset folder is refused, not read.
    fs::create_directories(dir + "/scenes");
    fs::create_symlink("/dev/zero", dir + "/scenes/Zero.json");
    EXPECT_FALSE(LoadFile("scenes/Zero.json"));
}

// Pre-built objects placed inside each other multiply: seven files of ten children each would ask
// for ten million objects. The count is checked before objects are made, and such a scene is
// refused whole with the loader's error.
TEST(HostileDataLimits, PreBuiltObjectsThatMultiplyPastTheLimitAreRefusedBeforeTheyAreMade) {
    const std::string dir = testsupport::TempDir("hostile-multiply");
    std::filesystem::create_directories(dir + "/prefabs");
    // Makes a template whose root has ten children: plain leaves when inner is empty, otherwise
    // ten placements of the template file named by inner.
    auto tenOf = [](const std::string& inner) {
        nlohmann::json children = nlohmann::json::array();
        for (int i = 0; i < 10; ++i)
            children.push_back(inner.empty() ? nlohmann::json{{"name", "leaf"}}
                                             : nlohmann::json{{"prefab", inner}});
        return nlohmann::json{{"root", {{"name", "level"}, {"children", children}}}};
    };
    // Empty for the first round, so P1 holds ten leaves; P2 then places P1 ten times, and so on.
    // P4 therefore expands to 10^4 leaves and P7 to 10^7, against a limit of 500000 objects.
    std::string inner;
    for (int depth = 1; depth <= 7; ++depth) {
        const std::string file = "prefabs/P" + std::to_string(depth) + ".json";
        std::ofstream(dir + "/" + file) << tenOf(inner).dump();
        inner = file;
    }
    engine::Assets assets(dir);
    // Two scenes, so that the roots of the refused one can be checked without those of the fair
    // one.
    engine::Scene fair("fair", "fair.json", 1), flood("flood", "flood.json", 2);
    engine::SceneLoader ok(assets);
    // 10^4 + 1 objects of a depth-4 template: a fair size, loaded in full.
    EXPECT_TRUE(ok.LoadSceneText(R"({"objects": [{"prefab": "prefabs/P4.json"}]})", "fair.json", fair))
        << (ok.Errors().empty() ? "" : ok.Errors().front());
    engine::SceneLoader loader(assets);
    EXPECT_FALSE(
        loader.LoadSceneText(R"({"objects": [{"prefab": "prefabs/P7.json"}]})", "flood.json", flood));
    ASSERT_FALSE(loader.Errors().empty());
    bool named = false;
    for (const auto& e : loader.Errors())
        named = named || e.find("more than 500000 objects") != std::string::npos;
    EXPECT_TRUE(named) << loader.Errors().front();
    // Refused whole: not even the outermost object may have been left in the scene.
    EXPECT_TRUE(flood.Roots().empty());
    // Both loaders share these assets, so the count must stay within its limit after the accepted
    // load and the refused one together.
    EXPECT_LE(assets.TemplateObjects(), engine::kMaxTemplateObjects);
}
