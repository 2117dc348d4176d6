/*
 * Turns a camera's editable fields and its transform into matrices, screen conversions, picking
 * rays and culling planes. Cameras put themselves in the current RenderLists while enabled, and
 * the main camera is looked up in that list. The view and projection matrices feed the
 * world-to-screen path and the frustum planes. The way back from pixels inverts no matrix: it
 * builds a camera-space point from the field of view or orthographic size, then applies the
 * transform's rotation and position.
 */
#include "engine/cameras/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/RenderLists.h"

SWL_TYPE(engine::Camera, engine::Component) {
    t.Field("fieldOfView", &engine::Camera::fieldOfView);
    t.Field("nearClipPlane", &engine::Camera::nearClipPlane);
    t.Field("farClipPlane", &engine::Camera::farClipPlane);
    t.Field("orthographic", &engine::Camera::orthographic);
    t.Field("orthographicSize", &engine::Camera::orthographicSize);
    t.Field("clearFlags", &engine::Camera::clearFlags);
    t.Field("backgroundColor", &engine::Camera::backgroundColor);
    t.Field("depth", &engine::Camera::depth);
    t.Field("cullingMask", &engine::Camera::cullingMask);
    t.Field("isMainCamera", &engine::Camera::isMainCamera);
    t.Field("depthTextureMode", &engine::Camera::depthTextureMode);
}

namespace {
// The lambda runs during static initialisation and fills both name tables; the bool exists only to
// give it something to initialise.
const bool kEnumNames = [] {
    using F = engine::CameraClearFlags;
    engine::EnumNames<F>::Table() = {{"Skybox", int(F::Skybox)},
                                     {"SolidColor", int(F::SolidColor)},
                                     {"Depth", int(F::Depth)},
                                     {"Nothing", int(F::Nothing)}};
    using D = engine::DepthTextureMode;
    engine::EnumNames<D>::Table() = {{"None", int(D::None)}, {"Depth", int(D::Depth)}};
    return true;
}();
}  // namespace

namespace engine {

void Camera::OnEnable() {
    if (auto* lists = RenderLists::Current())
        RenderLists::Add(lists->cameras, this);
}

void Camera::OnDisable() {
    if (auto* lists = RenderLists::Current())
        RenderLists::Remove(lists->cameras, this);
}

const std::vector<Camera*>& Camera::AllCameras() {
    // A static empty list keeps the returned reference valid when there are no render lists.
    static const std::vector<Camera*> kNone;
    auto* lists = RenderLists::Current();
    return lists ? lists->cameras : kNone;
}

Camera* Camera::Main() {
    const auto& all = AllCameras();
    // The tagged pass must finish before the untagged one starts, or an earlier untagged camera
    // would win over a later tagged one.
    for (Camera* c : all)
        if (c->isMainCamera && c->IsActiveAndEnabled())
            return c;
    for (Camera* c : all)
        if (c->IsActiveAndEnabled())
            return c;
    return nullptr;
}

float Camera::Aspect() const {
    const int w = Screen::Width(), h = Screen::Height();
    return (w > 0 && h > 0) ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
}

Matrix4 Camera::ViewMatrix() const {
    const Transform* t = GetTransform();
    // Scale is fixed at 1 instead of taken from the transform, so a scaled object does not stretch
    // the view.
    return glm::inverse(math::TRS(t->GetPosition(), t->GetRotation(), Vector3(1)));
}

Matrix4 Camera::ProjectionMatrix() const {
    // Guard against degenerate editor values: a zero-depth or inverted range would give a
    // singular matrix and NaNs downstream.
    const float n = std::max(nearClipPlane, 1e-4f);
    // With near 0.3 and far 0.1, far becomes 0.301, so the range stays positive.
    const float f = std::max(farClipPlane, n + 1e-3f);
    const float aspect = Aspect();
    if (orthographic) {
        const float h = std::max(orthographicSize, 1e-4f);
        return glm::orthoLH_NO(-h * aspect, h * aspect, -h, h, n, f);
    }
    const float fov = std::clamp(fieldOfView, 1e-2f, 179.0f) * math::Deg2Rad;
    return glm::perspectiveLH_NO(fov, aspect, n, f);
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Vector4 clip = ViewProjectionMatrix() * Vector4(world, 1);
    const Transform* t = GetTransform();
    // Depth is measured along the forward axis, not read from clip space, so the result can be
    // passed back to ScreenToWorldPoint in either projection.
    const float z = glm::dot(world - t->GetPosition(), t->Forward());
    // In perspective, w is zero for points in the camera's own plane; the tiny substitute avoids
    // dividing by zero. Behind the camera w is negative, which mirrors x and y, so callers need to
    // check the sign of z.
    const float w = std::abs(clip.w) < 1e-12f ? 1e-12f : clip.w;
    return {(clip.x / w + 1) * 0.5f, (clip.y / w + 1) * 0.5f, z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    const Vector3 v = WorldToViewportPoint(world);
    return {v.x * static_cast<float>(Screen::Width()), v.y * static_cast<float>(Screen::Height()), v.z};
}

namespace {
/// Camera-space point at distance z along +Z under normalised device coordinates (nx, ny).
Vector3 ViewPoint(const Camera& c, float nx, float ny, float z) {
    const float aspect = c.Aspect();
    if (c.orthographic)
        return {nx * c.orthographicSize * aspect, ny * c.orthographicSize, z};
    // Half the view height at distance z is z times this tangent: at 60 degrees and z = 10 the top
    // edge lies about 5.77 units up.
    const float tanHalf = std::tan(std::clamp(c.fieldOfView, 1e-2f, 179.0f) * math::Deg2Rad * 0.5f);
    return {nx * tanHalf * aspect * z, ny * tanHalf * z, z};
}
}  // namespace

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    // Maps pixels to -1..1 across the screen: x = 1440 on a 1920 wide screen gives 0.5.
    const float nx = screen.x / static_cast<float>(Screen::Width()) * 2 - 1;
    const float ny = screen.y / static_cast<float>(Screen::Height()) * 2 - 1;
    const Transform* t = GetTransform();
    return t->GetPosition() + t->GetRotation() * ViewPoint(*this, nx, ny, screen.z);
}

ViewRay Camera::ScreenPointToRay(const Vector2& screen) const {
    const float nx = screen.x / static_cast<float>(Screen::Width()) * 2 - 1;
    const float ny = screen.y / static_cast<float>(Screen::Height()) * 2 - 1;
    const Transform* t = GetTransform();
    const float n = std::max(nearClipPlane, 1e-4f);
    ViewRay r;
    r.origin = t->GetPosition() + t->GetRotation() * ViewPoint(*this, nx, ny, n);
    // Perspective rays fan out from the camera, so the direction is the rotated point at depth 1,
    // without the position; it is longer than 1 off centre, hence the normalising. Orthographic
    // rays are all parallel to forward.
    r.direction =
        orthographic ? t->Forward() : math::Normalized(t->GetRotation() * ViewPoint(*this, nx, ny, 1));
    return r;
}

std::array<Vector4, 6> Camera::FrustumPlanes() const {
    const Matrix4 m = ViewProjectionMatrix();
    // glm matrices are indexed column first, so a row has to be gathered across the four columns.
    auto row = [&](int i) { return Vector4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    // Each plane is one clip inequality, such as -w <= x, written as row 3 plus or minus another
    // row. Near uses row 3 + row 2 because clip depth starts at -1, not 0.
    std::array<Vector4, 6> p = {row(3) + row(0), row(3) - row(0), row(3) + row(1),
                                row(3) - row(1), row(3) + row(2), row(3) - row(2)};
    for (Vector4& plane : p) {
        // Dividing all four components by the normal's length makes the plane equation give
        // distances in world units.
        const float len = glm::length(Vector3(plane));
        if (len > 0)
            plane /= len;
    }
    return p;
}

bool Camera::TestPlanesAABB(const std::array<Vector4, 6>& planes, const Vector3& min, const Vector3& max) {
    for (const Vector4& pl : planes) {
        // The corner furthest along the normal: if even it is outside, the whole box is.
        const Vector3 far(pl.x >= 0 ? max.x : min.x, pl.y >= 0 ? max.y : min.y, pl.z >= 0 ? max.z : min.z);
        if (pl.x * far.x + pl.y * far.y + pl.z * far.z + pl.w < 0)
            return false;
    }
    // No single plane excludes the box. A box near a frustum corner can get here while still
    // outside, so true means "may be visible" and false is certain.
    return true;
}

}  // namespace engine
