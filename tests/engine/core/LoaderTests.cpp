/*
 * Loads scenes from JSON into a real World and checks the resulting objects as well as the
 * messages for bad input. Texts written inline go through the fixture's Load, which runs a new
 * SceneLoader on them and keeps its errors for the test to read; the scene list test loads through
 * the World instead. Prefabs and listed scenes are files in the temporary directory the World was
 * built on, so a test writes them before the load that names them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CoreFixtures.h"
#include "engine/core/SceneLoader.h"
#include "support/TestSupport.h"

using namespace engine;
using namespace coretest;

namespace {

// The parent directories come first because an ofstream does not create them. The stream is a
// temporary, so it is flushed and closed by the end of its statement and a load right after the
// call sees the whole text.
void WriteFile(const std::string& dir, const std::string& rel, const std::string& text) {
    auto p = std::filesystem::path(dir) / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

struct LoaderTest : ::testing::Test {
    LoaderTest() : dir(testsupport::TempDir("loader")), world(WorldSettings{dir}) {
        // The journal lives outside the fixture, so it is emptied here to keep one test's entries
        // out of the next.
        Journal().clear();
        Log::SetEcho(false);
    }
    // The echo switch is static and would stay off for later tests if it were not turned on again.
    ~LoaderTest() override { Log::SetEcho(true); }
    // "bad.json" is only the label that error messages begin with; the text comes from memory and
    // no such file is read. The errors are copied out because the loader dies with this call.
    bool Load(const std::string& text) {
        SceneLoader loader(world.GetAssets());
        bool ok = loader.LoadSceneText(text, "bad.json", world.GetScene());
        errors = loader.Errors();
        return ok;
    }
    // Members are initialized in declaration order, so dir has to stay above world, whose settings
    // are built from it.
    std::string dir;
    World world;
    std::vector<std::string> errors;
};

}  // namespace

TEST_F(LoaderTest, BadDataNamesFileJsonPathAndReason) {
    // The path leads from the document's root to the offending value, with list positions counted
    // from 0; "/" stands for the document as a whole.
    struct Case {
        const char* json;
        const char* path;
        const char* reason;
    };
    const Case cases[] = {
        {R"({"objects": [ {"name": "A",} ]})", "/", "malformed JSON"},
        {R"({"objects": [ {"components": [{"type": "NoSuchType"}]} ]})", "/objects/0/components/0/type",
         "unknown type 'NoSuchType'"},
        {R"({"objects": [ {"components": [{"type": "coretest::Recorder", "fields": {"nope": 1}}]} ]})",
         "/objects/0/components/0/fields/nope", "unknown field 'nope'"},
        {R"({"objects": [ {"components": [{"type": "coretest::Recorder", "fields": {"count": "many"}}]} ]})",
         "/objects/0/components/0/fields/count", "expected a number"},
        {R"({"objects": [ {"components": [{"type": "coretest::Recorder", "fields": {"count": 1.5}}]} ]})",
         "/objects/0/components/0/fields/count", "whole number"},
        {R"({"objects": [ {"components": [{"type": "coretest::Recorder", "fields": {"offset": [1, 2]}}]} ]})",
         "/objects/0/components/0/fields/offset", "vector of 3 numbers"},
        {R"({"objects": [ {"components": [{"type": "coretest::Recorder", "fields": {"target": {"ref": 99}}}]} ]})",
         "/objects/0/components/0/fields/target", "no object or component with id 99"},
        {R"({"objects": [ {"id": 1, "components": [{"type": "coretest::Recorder", "fields": {"peers": [{"ref": 1}, 5]}}]} ]})",
         "/objects/0/components/0/fields/peers/1", "expected a reference"},
        {R"({"objects": [ {"id": 1}, {"id": 1} ]})", "/objects/1/id", "used twice"},
        {R"({"objects": 3})", "/", "\"objects\" array"},
        {R"({"objects": [ {"prefab": "../outside.json"} ]})", "/objects/0/prefab", "not a path inside"},
    };
    for (const Case& c : cases) {
        // A new scene for each case keeps the objects of the case before from mixing with this
        // one's.
        world.NewScene();
        EXPECT_FALSE(Load(c.json)) << c.json;
        // This has to stop the test, since front() on an empty vector is undefined.
        ASSERT_FALSE(errors.empty()) << c.json;
        const std::string& e = errors.front();
        // A search backwards from position 0 can match only at the start, so a result of 0 means
        // the message begins with the file label.
        EXPECT_EQ(e.rfind("bad.json: ", 0), 0u) << e;
        // The separators on both sides pin the whole path: for the unknown field, ":
        // /objects/0/components/0/fields/nope:" must appear, and a message that stopped at
        // "fields" would not match.
        EXPECT_NE(e.find(std::string(": ") + c.path + ":"), std::string::npos) << e;
        EXPECT_NE(e.find(c.reason), std::string::npos) << e;
    }
}

// One unknown component type makes the load return false, yet the sound object keeps its fields
// and even the object that held the bad component is created.
TEST_F(LoaderTest, GoodPartsOfABadFileStillLoad) {
    EXPECT_FALSE(Load(R"({"objects": [ {"name": "Good", "components": [{"type": "coretest::Recorder",
        "fields": {"tag": "g", "count": 3}}]}, {"name": "Bad", "components": [{"type": "Nope"}]} ]})"));
    GameObject* good = world.Find("Good");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->GetComponent<Recorder>()->count, 3);
    EXPECT_NE(world.Find("Bad"), nullptr);
}

TEST_F(LoaderTest, PlacedPrefabWithOverridesAndReferencesIntoIt) {
    // The id "head" is used within the prefab's own file: the root's target points at the child by
    // it. The scene below reaches the same child by the placed object's id and a path instead.
    WriteFile(dir, "prefabs/Unit.json", R"({"root": {"name": "Unit", "components": [
        {"type": "coretest::Recorder", "fields": {"tag": "unit", "count": 1, "target": {"ref": "head"}}}],
        "children": [{"id": "head", "name": "Head", "components": [{"type": "coretest::Other"}]}]}})");
    // An override without a path applies to the prefab's root, and one with a path to the child
    // found there, so count goes from 1 to 5 on the root and value becomes 9 on Head.
    ASSERT_TRUE(Load(R"({"objects": [
        {"id": "u", "prefab": "prefabs/Unit.json", "name": "Placed", "position": [1, 2, 3],
         "overrides": [{"type": "coretest::Recorder", "fields": {"count": 5}},
                       {"path": "Head", "type": "coretest::Other", "fields": {"value": 9}}]},
        {"name": "Watcher", "components": [{"type": "coretest::Recorder", "fields": {
            "tag": "w", "target": {"ref": "u", "path": "Head"}, "peer": {"prefab": "prefabs/Unit.json"}}}]}
    ]})"))
        << (errors.empty() ? "" : errors.front());
    GameObject* placed = world.Find("Placed");
    ASSERT_NE(placed, nullptr);
    auto* rec = placed->GetComponent<Recorder>();
    EXPECT_EQ(rec->count, 5);
    // A field that no override names keeps the prefab's value.
    EXPECT_EQ(rec->tag, "unit");
    // The reference inside the prefab must lead to this placed copy's Head, not to the template's.
    EXPECT_EQ(rec->target.Get(), placed->GetTransform()->Find("Head")->GetGameObject());
    EXPECT_EQ(placed->GetTransform()->Find("Head")->GetGameObject()->GetComponent<Other>()->value, 9);
    EXPECT_EQ(placed->GetTransform()->GetPosition(), Vector3(1, 2, 3));
    auto* watcher = world.Find("Watcher")->GetComponent<Recorder>();
    EXPECT_EQ(watcher->target.Get(), rec->target.Get());
    // A reference to a pre-built object gives its template, which instantiates like any object.
    ASSERT_TRUE(watcher->peer);
    EXPECT_FALSE(watcher->peer->GetGameObject()->ActiveInHierarchy());
    // The override belonged to the placed object alone, so a copy of the template has count 1
    // again, and its target is its own Head rather than the template's or the placed one's.
    Recorder* spawned = world.Instantiate(*watcher->peer);
    EXPECT_TRUE(spawned->GetGameObject()->ActiveInHierarchy());
    EXPECT_EQ(spawned->count, 1);
    EXPECT_EQ(spawned->target.Get(), spawned->GetTransform()->Find("Head")->GetGameObject());
}

// A holds B and B holds A, so following the prefabs would never end; the load has to stop and
// report it.
TEST_F(LoaderTest, CycleOfPrefabsIsAnErrorNotACrash) {
    WriteFile(dir, "prefabs/A.json",
              R"({"root": {"name": "A", "children": [{"prefab": "prefabs/B.json"}]}})");
    WriteFile(dir, "prefabs/B.json",
              R"({"root": {"name": "B", "children": [{"prefab": "prefabs/A.json"}]}})");
    EXPECT_FALSE(Load(R"({"objects": [{"prefab": "prefabs/A.json"}]})"));
    bool found = false;
    // The whole list is searched, so the test does not depend on where the cycle's message stands
    // among the errors.
    for (auto& e : errors)
        found |= e.find("cycle of pre-built objects") != std::string::npos;
    EXPECT_TRUE(found);
}

TEST_F(LoaderTest, SceneListAndLoadingByIndexAtTheEndOfTheFrame) {
    WriteFile(dir, "scenes.json", R"({"scenes": ["scenes/First.json", "scenes/Level1.json"]})");
    WriteFile(
        dir, "scenes/First.json",
        R"({"objects": [{"name": "F", "components": [{"type": "coretest::Recorder", "fields": {"tag": "f"}}]}]})");
    WriteFile(
        dir, "scenes/Level1.json",
        R"({"objects": [{"name": "L", "components": [{"type": "coretest::Recorder", "fields": {"tag": "l"}}]}]})");
    ASSERT_TRUE(world.LoadSceneList());
    ASSERT_EQ(world.SceneCountInBuildSettings(), 2);
    // This loads within the call, unlike LoadScene below, which only records a request that Tick
    // carries out.
    ASSERT_TRUE(world.LoadSceneNow(world.SceneList()[0], 0));
    // The Ref turns false once its object is destroyed, where a raw pointer would dangle after the
    // Tick.
    Ref<GameObject> first(world.Find("F"));
    EXPECT_TRUE(world.LoadScene(1));
    // With two scenes the valid indices are 0 and 1. The refused request must not disturb the
    // accepted one, which is why the build index is 1 after the Tick.
    EXPECT_FALSE(world.LoadScene(2));
    EXPECT_TRUE(first);  // not before the frame ends
    world.Tick(1.0f / 60);
    EXPECT_FALSE(first);
    EXPECT_EQ(world.GetScene().GetBuildIndex(), 1);
    EXPECT_NE(world.Find("L"), nullptr);
    // The exact list shows that the old scene's recorder was destroyed once and the new one's not
    // at all.
    EXPECT_EQ(Steps("OnDestroy"), (std::vector<std::string>{"OnDestroy:f"}));
}

TEST_F(LoaderTest, WrittenTreeLoadsBackToTheSameFields) {
    ASSERT_TRUE(Load(R"({"objects": [{"name": "Root", "position": [1, 0, 2], "components": [
        {"type": "coretest::Recorder", "fields": {"tag": "t", "count": 4, "speed": 2.5, "offset": [1, 2, 3],
         "target": {"ref": "kid"}}}], "children": [{"id": "kid", "name": "Kid", "active": false}]}]})"));
    Json written = SceneLoader::WriteTree(*world.Find("Root"));
    // WriteTree puts the object under "root", while a scene wants a list under "objects", so it is
    // wrapped in an array of one.
    Json scene = {{"objects", Json::array({written["root"]})}};
    // Without a new scene, the lookup of "Root" below could find the object from the first load.
    world.NewScene();
    ASSERT_TRUE(Load(scene.dump())) << (errors.empty() ? "" : errors.front());
    Json again = SceneLoader::WriteTree(*world.Find("Root"));
    EXPECT_EQ(written, again);
    auto* r = world.Find("Root")->GetComponent<Recorder>();
    // Two equal texts would not reveal a field left out of both, so values are also checked on the
    // loaded object.
    EXPECT_EQ(r->speed, 2.5f);
    EXPECT_EQ(r->target->GetName(), "Kid");
}
