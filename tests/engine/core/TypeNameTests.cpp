#include <gtest/gtest.h>

#include "CoreFixtures.h"
#include "engine/core/SceneLoader.h"
#include "support/TestSupport.h"

// Two components that share a short name: one of the host, one of the game.
namespace engine {
class NameProbe : public Behaviour {
    SWL_REFLECT(NameProbe);
};
class HostOnlyProbe : public Behaviour {
    SWL_REFLECT(HostOnlyProbe);
};
}  // namespace engine
class NameProbe : public engine::Behaviour {
    SWL_REFLECT(NameProbe);
};
namespace other {
class ForeignProbe : public engine::Behaviour {
    SWL_REFLECT(ForeignProbe);
};
}  // namespace other

SWL_TYPE(engine::NameProbe, engine::Behaviour) {}
SWL_TYPE(engine::HostOnlyProbe, engine::Behaviour) {}
SWL_TYPE_NAMED(::NameProbe, engine::Behaviour, "NameProbe") {}
SWL_TYPE(other::ForeignProbe, engine::Behaviour) {}

using engine::TypeOf;
using engine::TypeRegistry;

TEST(TypeNames, DataNamesResolveToOneCanonicalTypeAndGameNamesWin) {
    struct Case {
        const char* written;
        const engine::TypeInfo* expected;
    };
    const Case cases[] = {
        {"engine::HostOnlyProbe", &TypeOf<engine::HostOnlyProbe>()},
        {"HostOnlyProbe", &TypeOf<engine::HostOnlyProbe>()},  // short name of a host type
        {"NameProbe", &TypeOf<::NameProbe>()},                // the game's class, not the host's
        {"engine::NameProbe", &TypeOf<engine::NameProbe>()},
        {"other::ForeignProbe", &TypeOf<other::ForeignProbe>()},
        {"ForeignProbe", nullptr},  // only the host's namespace may be left out
        {"other::HostOnlyProbe", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TypeRegistry::FindFromData(c.written), c.expected) << c.written;
    EXPECT_EQ(TypeOf<engine::HostOnlyProbe>().DisplayName(), "engine::HostOnlyProbe");
    // Code that asks by name gets exactly the name it gives.
    EXPECT_EQ(TypeRegistry::Find("HostOnlyProbe"), nullptr);
}

TEST(TypeNames, SceneFilesPlaceHostComponentsByEitherName) {
    std::string dir = testsupport::TempDir("typenames");
    engine::World world(engine::WorldSettings{dir});
    engine::SceneLoader loader(world.GetAssets());
    ASSERT_TRUE(loader.LoadSceneText(R"({"objects": [{"name": "A", "components": [
        {"type": "HostOnlyProbe"}, {"type": "engine::HostOnlyProbe"}, {"type": "NameProbe"}]},
        {"name": "B", "components": [{"type": "engine::NameProbe"}]}]})",
                                     "names.json", world.GetScene()));
    engine::GameObject* a = world.Find("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetComponents(TypeOf<engine::HostOnlyProbe>()).size(), 2u);
    EXPECT_NE(a->GetComponent(TypeOf<::NameProbe>()), nullptr);
    EXPECT_EQ(a->GetComponent(TypeOf<engine::NameProbe>()), nullptr);
    EXPECT_NE(world.Find("B")->GetComponent(TypeOf<engine::NameProbe>()), nullptr);
    // Written back, a host component carries its canonical name.
    engine::Json tree = engine::SceneLoader::WriteTree(*a);
    EXPECT_EQ(tree["root"]["components"][0]["type"], "engine::HostOnlyProbe");
}
