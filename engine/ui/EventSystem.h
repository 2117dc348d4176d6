#pragma once
/// The UI event system: the hit test of the pointer against every canvas with a
/// GraphicRaycaster, and button clicks from the primary pointer.
///
/// Hit test order: canvases by descending sorting order (overlay canvases before camera and
/// world canvases at equal order), then within a canvas the graphics drawn last first; results
/// of world-space canvases at equal order sort by distance. Only graphics with raycastTarget, on
/// active objects, enabled, whose rectangle holds the point, are listed.
///
/// Clicks: each frame (in the Update step, so handlers run before LateUpdate in the frame of the
/// release), a press over a button remembers it; a release over the same button clicks it.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

namespace engine {

class Graphic;
class GraphicRaycaster;
class Button;

struct RaycastResult {
    Ref<GameObject> gameObject;
    /// The raycaster that found it.
    Ref<GraphicRaycaster> module;
    Ref<Graphic> graphic;
    float distance = 0;
    Vector2 screenPosition{0};
    int sortingOrder = 0;
    /// Draw order within the canvas (higher is drawn later, on top).
    int depth = 0;
    bool IsValid() const { return gameObject && module; }
};

class EventSystem : public Component {
  public:
    EventSystem() : Component(kUpdate) {}

    /// The enabled event system of the scene (the first), nullptr when there is none.
    static EventSystem* Current();

    /// Every UI element under a screen point (pixels, origin bottom left), top first. Clears
    /// `results` first.
    void RaycastAll(const Vector2& screenPoint, std::vector<RaycastResult>& results) const;
    std::vector<RaycastResult> RaycastAll(const Vector2& screenPoint) const;
    /// True when some UI element is under the point.
    bool IsPointerOverUI(const Vector2& screenPoint) const;
    /// The button pressed and not yet released, nullptr when none.
    Button* PressedButton() const { return pressedButton_.Get(); }

    /// The button that takes a click on this object: the first enabled interactable Button on it
    /// or on an ancestor.
    static Button* ButtonFor(GameObject* go);

    void Update() override;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    SWL_REFLECT(EventSystem);
    Ref<Button> pressedButton_;
};

}  // namespace engine
