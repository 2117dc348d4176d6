#pragma once
// Worlds on a small asset folder of their own: the game's pre-built objects, materials and
// animation set-ups, with a scene list made for the test. Preferences and the service event log
// live in a fresh folder per test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/World.h"
#include "engine/platform/ServiceEventLog.h"

namespace flowtest {

/// A scene of the system object's services and, when given, more root objects (JSON).
std::string ServicesScene(const std::string& extra = "");

class FlowTest : public ::testing::Test {
  protected:
    FlowTest();
    ~FlowTest() override;

    /// Writes the scene list (scene file texts in order; index 0 is the first scene) and makes the
    /// world on it.
    void MakeWorld(const std::vector<std::string>& scenes, std::uint64_t seed = 1);
    /// Loads a scene of the list at once and runs its first frame (the container starts).
    void Enter(int index);
    void Frame(int n = 1) { world->Run(n, 1.0f / 60.0f); }
    int ActiveIndex() const { return world->GetScene().GetBuildIndex(); }

    /// GameAnalytics progression and design events since the last clear, as "Status:0003" and
    /// "design:Restart_0003".
    static std::vector<std::string> Sent();

    template <class T>
    T* Find() const {
        return world->FindObjectOfType<T>(true);
    }

    std::string dir, assets;
    std::unique_ptr<engine::World> world;
    std::shared_ptr<engine::ManualInput> input = std::make_shared<engine::ManualInput>();
};

}  // namespace flowtest
