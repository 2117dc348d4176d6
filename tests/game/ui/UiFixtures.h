#pragma once
// A world on the game's own asset folder with one of its levels loaded, a scripted pointer and a
// screen of a chosen size; preferences live in the test process's own folder.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Input.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"

namespace uitest {

class LevelTest : public ::testing::Test {
  public:
    LevelTest();
    ~LevelTest() override;

    /// Loads the level of this scene index (1 and up) at a screen size and runs its first frame.
    void Load(int index, int width = 720, int height = 1280);
    void Frame(int n = 1) { world->Run(n, 1.0f / 60.0f); }
    /// Runs frames until `done` holds, at most `limit` of them; returns whether it held.
    bool Until(const std::function<bool()>& done, int limit);
    void Tap(engine::Vector2 p);
    /// The start tap, and the frames until the crowd runs.
    void Start();

    engine::GameObject* Ui(const std::string& path) const;
    /// Screen rectangle (pixels, origin bottom left) of an element under the level's UI.
    engine::Rect ScreenRect(const std::string& path) const;
    /// The text of the first label at or under a path of the level's UI.
    std::string Label(const std::string& path) const;
    bool Shown(const std::string& path) const;

    std::unique_ptr<engine::World> world;
    std::shared_ptr<engine::ManualInput> input = std::make_shared<engine::ManualInput>();
};

}  // namespace uitest
