#pragma once
// A world over the project's assets with scripted input, a scratch preference store and an empty
// object pool, for the sample scenes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"

namespace samplestest {

class SampleSceneTest : public testing::Test {
  protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    SampleSceneTest();
    ~SampleSceneTest() override;

    /// Loads a sample scene by name; fails the test when it does not load cleanly.
    void Open(const std::string& name);
    void Tick(int frames = 1);
    /// An active object of the scene by name; fails the test when there is none.
    engine::GameObject* Object(const std::string& name);
    template <class T>
    T* Find(const std::string& name) {
        engine::GameObject* go = Object(name);
        return go ? go->GetComponent<T>() : nullptr;
    }
    /// Presses and releases the pointer over the middle of a UI element, a frame each.
    void Click(const std::string& name);
    void Hold(engine::Key key, bool held) { input->next.keys[static_cast<int>(key)] = held; }

    std::shared_ptr<engine::ManualInput> input;
    engine::LogCapture log;
    std::unique_ptr<engine::World> world;
};

}  // namespace samplestest
