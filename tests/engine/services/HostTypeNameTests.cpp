#include <gtest/gtest.h>

#include <string>

#include "engine/core/TypeRegistry.h"

// The host's types are named with their namespace, one name each, as the scene format documents;
// the short name is only an alias that scene data may use.
TEST(HostTypeNames, EveryHostTypeIsRegisteredUnderItsNamespacedName) {
    int hostTypes = 0;
    for (const engine::TypeInfo* t : engine::TypeRegistry::All()) {
        // The Itanium ABI spells a type of namespace engine as N6engine...
        const std::string mangled = t->cppType.name();
        if (mangled.rfind("N6engine", 0) != 0)
            continue;
        ++hostTypes;
        EXPECT_EQ(t->name.rfind("engine::", 0), 0u) << t->name;
        const std::string shortName = t->name.substr(t->name.rfind("::") + 2);
        EXPECT_EQ(engine::TypeRegistry::FindFromData(shortName), t) << shortName;
    }
    EXPECT_GT(hostTypes, 20);
}
