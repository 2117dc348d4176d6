/*
 * Computes UI rectangles from anchors and converts between element, canvas, world and screen
 * space. GetRect and ElementToCanvas recurse through the layout parents until they reach the
 * object of the outermost canvas, or run out of parents and use a 100 by 100 rectangle centred on
 * the origin. The corner and hit-test methods combine ElementToCanvas with CanvasToWorld. Nothing
 * is cached, so a changed field shows in the next query, at the price of walking the hierarchy
 * again.
 */
#include "engine/ui/RectTransform.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

#include "engine/cameras/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

SWL_TYPE(engine::RectTransform, engine::Component) {
    t.Field("anchorMin", &engine::RectTransform::anchorMin);
    t.Field("anchorMax", &engine::RectTransform::anchorMax);
    t.Field("anchoredPosition", &engine::RectTransform::anchoredPosition);
    t.Field("sizeDelta", &engine::RectTransform::sizeDelta);
    t.Field("pivot", &engine::RectTransform::pivot);
}

namespace engine {

namespace {

/// The nearest ancestor object that is part of the layout (has a RectTransform or a Canvas).
GameObject* LayoutParent(const GameObject* go) {
    // Objects with neither component are passed over, and their own transforms add nothing to the
    // layout.
    for (GameObject* p = go->GetParent(); p; p = p->GetParent())
        if (p->GetComponent<RectTransform>() || p->GetComponent<Canvas>())
            return p;
    return nullptr;
}

Canvas* CanvasOf(const GameObject* go) {
    for (const GameObject* g = go; g; g = g->GetParent())
        if (auto* c = g->GetComponent<Canvas>())
            return c;
    return nullptr;
}

/// True for the object of the outermost canvas: its space is canvas space.
bool IsRoot(const GameObject* go) {
    return go->GetComponent<Canvas>() && !(go->GetParent() && CanvasOf(go->GetParent()));
}

Rect RootRect(const GameObject* go) {
    Canvas* c = go->GetComponent<Canvas>();
    if (c && c->IsScreenSpace()) {
        // Screen pixels become canvas units: 1920 by 1080 at a scale factor of 2 gives a 960 by
        // 540 rectangle with its origin at the lower left.
        const float s = c->ScaleFactor();
        return {0, 0, static_cast<float>(Screen::Width()) / s, static_cast<float>(Screen::Height()) / s};
    }
    if (auto* rt = go->GetComponent<RectTransform>())
        return {-rt->pivot.x * rt->sizeDelta.x, -rt->pivot.y * rt->sizeDelta.y, rt->sizeDelta.x,
                rt->sizeDelta.y};
    return {-50, -50, 100, 100};
}

/// Rectangle of an object of the layout in its own space.
Rect RectOf(const GameObject* go) {
    if (IsRoot(go))
        return RootRect(go);
    if (auto* rt = go->GetComponent<RectTransform>())
        return rt->GetRect();
    return {-50, -50, 100, 100};
}

Matrix4 ToCanvas(const GameObject* go) {
    if (IsRoot(go))
        return Matrix4(1);
    if (auto* rt = go->GetComponent<RectTransform>())
        return rt->ElementToCanvas();
    return Matrix4(1);
}

}  // namespace

Canvas* RectTransform::GetCanvas() const {
    return CanvasOf(GetGameObject());
}

Rect RectTransform::ParentRect() const {
    const GameObject* p = LayoutParent(GetGameObject());
    return p ? RectOf(p) : Rect{-50, -50, 100, 100};
}

Rect RectTransform::GetRect() const {
    if (IsRoot(GetGameObject()))
        return RootRect(GetGameObject());
    const Rect pr = ParentRect();
    // Anchors take a share of the parent and sizeDelta adds to it. In a parent 400 wide, anchors 0
    // and 1 with a sizeDelta of -20 give 380; with equal anchors the size is sizeDelta alone.
    const Vector2 size = pr.Size() * (anchorMax - anchorMin) + sizeDelta;
    // The pivot is the origin of element space, so a width of 380 with pivot 0.5 starts at x =
    // -190.
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const Rect pr = ParentRect();
    const int i = axis == Axis::Horizontal ? 0 : 1;
    // Solves the size formula of GetRect for sizeDelta. In a parent 400 wide with anchors 0.25 and
    // 0.75, a size of 300 stores 300 - 200 = 100. The pivot point stays put and the rectangle
    // grows around it.
    sizeDelta[i] = size - pr.Size()[i] * (anchorMax[i] - anchorMin[i]);
}

Matrix4 RectTransform::ElementToCanvas() const {
    const GameObject* go = GetGameObject();
    if (IsRoot(go))
        return Matrix4(1);
    const GameObject* p = LayoutParent(go);
    const Matrix4 parentM = p ? ToCanvas(p) : Matrix4(1);
    const Rect pr = p ? RectOf(p) : Rect{-50, -50, 100, 100};
    // The parent's minimum is often negative, because its origin is its own pivot. For a centred
    // parent 400 wide, anchors 0 and 1 give -200 and 200; pivot 0.5 and an anchored x of 10 then
    // place the pivot at 10.
    const Vector2 aMin = pr.Min() + pr.Size() * anchorMin;
    const Vector2 aMax = pr.Min() + pr.Size() * anchorMax;
    const Vector2 pivotPos = aMin + (aMax - aMin) * pivot + anchoredPosition;
    const Transform* t = GetTransform();
    // Only rotation and scale come from the Transform; the position comes from the anchors.
    return parentM * math::TRS(Vector3(pivotPos, 0), t->GetLocalRotation(), t->GetLocalScale());
}

Matrix4 RectTransform::CanvasToWorld() const {
    const GameObject* go = GetGameObject();
    const GameObject* root = go;
    while (root && !IsRoot(root))
        root = root->GetParent();
    if (!root)
        return GetTransform()->LocalToWorld();
    Canvas* c = root->GetComponent<Canvas>();
    if (c->IsScreenSpace()) {
        const float s = c->ScaleFactor();
        // For screen-space canvases "world" means screen pixels, so the corners need no camera
        // afterwards.
        return glm::scale(Matrix4(1), Vector3(s, s, 1));
    }
    return root->GetTransform()->LocalToWorld();
}

// The caller's camera wins, then the one set on the outermost canvas, then the main camera. The
// result can be null, which callers must check.
const Camera* RectTransform::EventCamera(const Camera* given) const {
    if (given)
        return given;
    if (Canvas* c = GetCanvas())
        if (Canvas* root = c->RootCanvas(); root && root->worldCamera)
            return root->worldCamera.Get();
    return Camera::Main();
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    const Matrix4 m = CanvasToWorld() * ElementToCanvas();
    const Rect r = GetRect();
    // Lower left, upper left, upper right, lower right. The reversed-graphic test in EventSystem
    // relies on this order for the sign of its normal.
    const Vector2 c[4] = {
        {r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
    std::array<Vector3, 4> out;
    for (int i = 0; i < 4; ++i)
        out[i] = Vector3(m * Vector4(c[i], 0, 1));
    return out;
}

Rect RectTransform::GetScreenRect(const Camera* camera) const {
    Canvas* canvas = GetCanvas();
    if (!canvas)
        return {};
    const auto corners = GetWorldCorners();
    Vector2 lo(0), hi(0);
    const Camera* cam = canvas->RootCanvas()->IsScreenSpace() ? nullptr : EventCamera(camera);
    if (!canvas->RootCanvas()->IsScreenSpace() && !cam)
        return {};
    for (int i = 0; i < 4; ++i) {
        const Vector2 p = cam ? Vector2(cam->WorldToScreenPoint(corners[i])) : Vector2(corners[i]);
        // The first corner seeds both bounds; starting from zero would stretch the rectangle to
        // the screen origin. A rotated element yields its enclosing upright box.
        lo = i == 0 ? p : glm::min(lo, p);
        hi = i == 0 ? p : glm::max(hi, p);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool RectTransform::ContainsScreenPoint(const Vector2& screen, const Camera* camera, float* distance) const {
    Canvas* canvas = GetCanvas();
    if (!canvas)
        return false;
    const Matrix4 m = CanvasToWorld() * ElementToCanvas();
    const Rect r = GetRect();
    if (r.width <= 0 || r.height <= 0)
        return false;
    if (canvas->RootCanvas()->IsScreenSpace()) {
        // The point is brought into element space instead of comparing screen bounds, so a rotated
        // element is hit only inside its real shape.
        const Vector4 local = glm::inverse(m) * Vector4(screen, 0, 1);
        if (distance)
            *distance = 0;
        return r.Contains(Vector2(local));
    }
    const Camera* cam = EventCamera(camera);
    if (!cam)
        return false;
    const ViewRay ray = cam->ScreenPointToRay(screen);
    const Vector3 o(m * Vector4(0, 0, 0, 1));
    // The element's X and Y axes span its plane. Their w of 0 leaves translation out, while the
    // pivot above, with w of 1, gives a point on the plane.
    const Vector3 n = glm::cross(Vector3(m * Vector4(1, 0, 0, 0)), Vector3(m * Vector4(0, 1, 0, 0)));
    const float denom = glm::dot(ray.direction, n);
    // A ray parallel to the plane has no single crossing, and the division below would blow up.
    if (std::abs(denom) < 1e-9f)
        return false;
    // With the plane at z = 10 and a ray from the origin along (0, 0, 1), t is 10. A negative t
    // means the plane lies behind the ray's start.
    const float t = glm::dot(o - ray.origin, n) / denom;
    if (t < 0)
        return false;
    const Vector4 local = glm::inverse(m) * Vector4(ray.GetPoint(t), 1);
    if (distance)
        *distance = t;
    return r.Contains(Vector2(local));
}

}  // namespace engine
