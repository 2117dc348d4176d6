#pragma once
// Flow worlds drawn offscreen and driven by pointer input: the level scene they run, the UI read
// by its path under LevelUi, taps, and the share of a screen rectangle's pixels that match.
#include <functional>
#include <string>

#include "FlowFixtures.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/gl/Bitmap.h"
#include "engine/gl/Context.h"
#include "engine/gl/SceneRenderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "support/Pixels.h"

namespace flowtest {

using testsupport::Rgb;

/// A level's root objects: the UI, a camera and light, a plain track and the crowd.
inline constexpr const char* kScreenLevel = R"(
    {"prefab": "prefabs/LevelUi.json", "name": "LevelUi"},
    {"name": "Main Camera", "position": [0, 5, -7], "rotation": [30, 0, 0],
     "components": [{"type": "engine::Camera", "fields": {"isMainCamera": true}}]},
    {"name": "Directional Light", "rotation": [50, -30, 0]},
    {"name": "Track", "position": [0, -0.05, 48], "scale": [6, 0.1, 110],
     "components": [{"type": "engine::MeshFilter", "fields": {"mesh": "Cube"}},
                    {"type": "engine::MeshRenderer", "fields": {"material": "Track"}}]},
    {"id": "crowd", "prefab": "prefabs/Crowd.json", "name": "Crowd"})";

class ScreenTest : public FlowTest {
  protected:
    /// The renderer lets go of its GL objects while the context still stands.
    void TearDown() override {
        if (world)
            world->GetSystem<engine::gl::SceneRenderer>().ReleaseGl();
        world.reset();
    }
    engine::GameObject* Object(const std::string& path) const {
        engine::Transform* t = world->Find("LevelUi")->GetTransform()->Find(path);
        EXPECT_NE(t, nullptr) << path;
        return t ? t->GetGameObject() : nullptr;
    }
    engine::Rect ScreenRect(const std::string& path) const {
        return Object(path)->GetComponent<engine::RectTransform>()->GetScreenRect();
    }
    std::string Label(const std::string& path) const {
        return Object(path)->GetComponentInChildren<engine::Text>(true)->GetText();
    }
    void Tap(engine::Vector2 p) {
        input->Press(p);
        Frame();
        input->Release();
        Frame();
    }
    static double Share(const engine::gl::Bitmap& img, const engine::Rect& r,
                        const std::function<bool(Rgb)>& match) {
        return testsupport::ShareIn(img, r, match);
    }

    engine::gl::OffscreenContext context;
};

}  // namespace flowtest
