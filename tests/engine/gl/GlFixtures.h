#pragma once
// Offscreen context, scene pieces and pixel helpers shared by the renderer tests.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/cameras/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/gl/Context.h"
#include "engine/gl/SceneRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/RectTransform.h"

namespace gltest {

using namespace engine;

inline constexpr int kWidth = 320, kHeight = 240;

/// Skips (with the reason) where no GL context can be made at all.
class GlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        if (!context.Create(kWidth, kHeight))
            GTEST_SKIP() << "no offscreen GL context on this machine: " << context.Error();
    }
    gl::OffscreenContext context;
};

struct Rgba {
    int r, g, b, a;
};

inline Rgba At(const gl::Bitmap& img, int x, int yFromBottom) {
    const std::uint8_t* p =
        &img.rgba[(static_cast<std::size_t>(img.height - 1 - yFromBottom) * img.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

struct Counts {
    int inside = 0, outside = 0;
};

/// Pixels that match, inside a screen rectangle (pixels, origin bottom left) and outside it
/// grown by a margin.
inline Counts CountIn(const gl::Bitmap& img, const Rect& r, const std::function<bool(const Rgba&)>& match,
                      float margin) {
    Counts c;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            if (!match(At(img, x, y)))
                continue;
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            if (px >= r.x && px <= r.x + r.width && py >= r.y && py <= r.y + r.height)
                c.inside++;
            else if (px < r.x - margin || px > r.x + r.width + margin || py < r.y - margin ||
                     py > r.y + r.height + margin)
                c.outside++;
        }
    return c;
}

inline std::shared_ptr<Material> Solid(Color c, MaterialRenderMode mode = MaterialRenderMode::Opaque) {
    auto m = std::make_shared<Material>("Test", c);
    m->SetRenderMode(mode);
    return m;
}

inline Camera* MakeCamera(Vector3 at, Vector3 lookAt, CameraClearFlags clear = CameraClearFlags::Skybox) {
    GameObject* go = GameObject::Create("Main Camera");
    go->GetTransform()->SetPosition(at);
    go->GetTransform()->LookAt(lookAt);
    auto* cam = go->AddComponent<Camera>();
    cam->clearFlags = clear;
    return cam;
}

inline GameObject* Shape(const char* name, PrimitiveMesh mesh, Vector3 pos, Vector3 scale,
                         std::shared_ptr<Material> mat) {
    GameObject* go = GameObject::Create(name);
    go->GetTransform()->SetPosition(pos);
    go->GetTransform()->SetLocalScale(scale);
    go->AddComponent<MeshFilter>()->mesh = mesh;
    go->AddComponent<MeshRenderer>()->SetSharedMaterial(std::move(mat));
    return go;
}

/// A unit of thirteen bones (pelvis, spine, head, legs, arms), each drawn as one primitive: the
/// humanoid of support/UnitBody.h as one body.
Transform* MakeUnit(Vector3 at, std::shared_ptr<Material> mat);

}  // namespace gltest
