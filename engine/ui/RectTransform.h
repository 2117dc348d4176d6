#pragma once
/// Layout of UI elements: the rectangle of an element relative to its parent's rectangle.
///
/// An element's rectangle comes from its anchors (corners as fractions of the parent's rectangle),
/// its anchored position (the pivot's offset from the anchor reference point), its size delta
/// (the size beyond the anchors' spread; with equal anchors, the size) and its pivot (fraction of
/// its own rectangle). The parent rectangle is the nearest RectTransform among the ancestors;
/// for a canvas's root element it is the canvas: the screen divided by the canvas scale for
/// screen-space canvases (origin at the bottom left), or the canvas object's own RectTransform
/// in its local plane for world-space canvases.
///
/// The object's Transform is not used for the position of an element under a canvas; its local
/// rotation and scale are (a tween of the local scale grows the element about its pivot).
#include <array>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

namespace engine {

class Canvas;
class Camera;

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    Vector2 Min() const { return {x, y}; }
    Vector2 Max() const { return {x + width, y + height}; }
    Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vector2 Size() const { return {width, height}; }
    bool Contains(const Vector2& p) const {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

class RectTransform : public Component {
  public:
    RectTransform() = default;

    // --- Scene data ---
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};
    Vector2 sizeDelta{100, 100};
    Vector2 pivot{0.5f, 0.5f};

    enum class Axis { Horizontal, Vertical };
    /// Sets the size along one axis as seen on screen, keeping the anchors (sizeDelta changes).
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    /// The rectangle in the element's own space (origin at its pivot): x, y are the bottom-left
    /// corner relative to the pivot.
    Rect GetRect() const;
    /// The parent rectangle this element is laid out in, in the parent's own space.
    Rect ParentRect() const;
    /// Matrix from the element's own space to canvas space (screen-space: canvas units with the
    /// origin at the bottom left of the screen; world-space: the canvas object's local space).
    Matrix4 ElementToCanvas() const;
    /// The four corners (bottom left, top left, top right, bottom right): in pixels (z = 0) for
    /// screen-space canvases, in world space for world-space canvases.
    std::array<Vector3, 4> GetWorldCorners() const;
    /// The axis-aligned box on screen (pixels) that holds the element; for a world-space canvas
    /// as seen by `camera` (its canvas's camera, else the main camera, when nullptr).
    Rect GetScreenRect(const Camera* camera = nullptr) const;
    /// True when a screen point lies on the element (for world-space canvases, the ray through
    /// the point from the camera hits the element's plane inside its rectangle). `distance`
    /// receives the distance along the ray (0 for screen-space).
    bool ContainsScreenPoint(const Vector2& screen, const Camera* camera = nullptr,
                             float* distance = nullptr) const;

    /// The canvas this element belongs to: the nearest Canvas among the object and its ancestors.
    Canvas* GetCanvas() const;

  private:
    SWL_REFLECT(RectTransform);
    Matrix4 CanvasToWorld() const;
    const Camera* EventCamera(const Camera* given) const;
};

}  // namespace engine
