#pragma once
/// The camera component: a view into the world for the renderer, and the conversions between
/// world space and screen pixels that game code needs (labels, hit tests, frustum tests).
///
/// Conventions: the camera looks along its transform's +Z with +Y up (left-handed, like the rest
/// of the host). Screen points are pixels with the origin at the bottom left, as Input reports
/// them; the screen is engine::Screen's size. Depth in screen points is the distance in world
/// units along the camera's forward axis.
#include <array>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Input.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

namespace engine {

/// What the renderer fills the view with before drawing.
enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

/// Extra textures a camera renders besides its image, for shaders that read them (bit flags).
/// The renderer has no shader that reads one yet, so the flag is recorded and drawing is unchanged.
enum class DepthTextureMode { None = 0, Depth = 1 };

/// A ray in world space: origin and a unit direction.
struct ViewRay {
    Vector3 origin{0};
    Vector3 direction{0, 0, 1};
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
  public:
    Camera() = default;

    // --- Scene data (all editor-set) ---
    /// Vertical field of view in degrees (perspective cameras).
    float fieldOfView = 60.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    /// Half the view's height in world units (orthographic cameras).
    float orthographicSize = 5.0f;
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    /// Cameras draw in ascending depth; the larger depth draws on top.
    float depth = 0.0f;
    /// Layers this camera draws (bit i = layer i).
    int cullingMask = -1;
    /// Marks the scene's main camera. Main() prefers a tagged camera over an untagged one.
    bool isMainCamera = false;
    DepthTextureMode depthTextureMode = DepthTextureMode::None;

    // --- The main camera ---
    /// The main camera: the first enabled camera on an active object that is tagged main; when
    /// none is tagged, the first enabled camera on an active object; nullptr when there is none.
    /// "First" is the order in which the cameras were enabled, which after a scene load is scene
    /// order.
    static Camera* Main();
    /// Every enabled camera on an active object, in the order they were enabled.
    static const std::vector<Camera*>& AllCameras();

    // --- View geometry ---
    /// Width over height of the screen (1 when the screen has no size).
    float Aspect() const;
    /// World to camera space (camera at the origin looking along +Z, unit scale).
    Matrix4 ViewMatrix() const;
    /// Camera space to clip space (OpenGL clip conventions: depth -1..1, left-handed view space).
    Matrix4 ProjectionMatrix() const;
    Matrix4 ViewProjectionMatrix() const { return ProjectionMatrix() * ViewMatrix(); }

    /// World point to screen: x, y in pixels (origin bottom left), z = distance in front of the
    /// camera along its forward axis (negative when the point is behind it).
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    /// Screen point (x, y pixels; z = distance in front of the camera) to world.
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    /// World point to viewport: x, y in 0..1 across the screen, z as in WorldToScreenPoint.
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    /// The ray from the camera through a screen point (pixels), starting on the near plane.
    ViewRay ScreenPointToRay(const Vector2& screen) const;

    /// The six planes of the view frustum in world space (left, right, bottom, top, near, far),
    /// each as (normal.xyz, d) with the normal pointing inwards: a point p is inside when
    /// dot(normal, p) + d >= 0 for all six.
    std::array<Vector4, 6> FrustumPlanes() const;
    /// True when the world-space box [min, max] intersects or lies inside the planes.
    static bool TestPlanesAABB(const std::array<Vector4, 6>& planes, const Vector3& min, const Vector3& max);

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    SWL_REFLECT(Camera);
};

}  // namespace engine
