#pragma once
// Shared pieces of the service tests: a probe behaviour with methods callable by name, and a
// fixture with a world over a temporary asset folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "support/TestSupport.h"

namespace svctest {

using namespace engine;

/// Counts the calls it receives by name.
class SvcProbe : public Behaviour {
    SWL_REFLECT(SvcProbe);

  public:
    int hits = 0;
    int total = 0;
    std::vector<std::string> calls;
    /// What else a hit does (a test's own reaction to an animation event).
    std::function<void()> onHit;
    void Hit() {
        ++hits;
        calls.push_back("Hit");
        if (onHit)
            onHit();
    }
    void Add(int n) {
        total += n;
        calls.push_back("Add" + std::to_string(n));
    }
};

inline void WriteFile(const std::string& dir, const std::string& rel, const std::string& text) {
    auto p = std::filesystem::path(dir) / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

struct ServicesTest : ::testing::Test {
    ServicesTest() : dir(testsupport::TempDir("services")), world(WorldSettings{dir}) {
        Log::SetEcho(false);
        Input::Reset();
        Screen::SetSize(1080, 1920);
    }
    ~ServicesTest() override {
        Input::SetSource(nullptr);
        Log::SetEcho(true);
    }
    /// Loads a scene from text; fails the test on load errors.
    void Load(const std::string& text) {
        SceneLoader loader(world.GetAssets());
        const bool ok = loader.LoadSceneText(text, "test.json", world.GetScene());
        for (const auto& e : loader.Errors())
            ADD_FAILURE() << e;
        ASSERT_TRUE(ok);
    }
    template <class T>
    T* Find(const std::string& name) {
        GameObject* go = world.Find(name);
        return go ? go->GetComponent<T>() : nullptr;
    }
    std::string dir;
    World world;
};

}  // namespace svctest
