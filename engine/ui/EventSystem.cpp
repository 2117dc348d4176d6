/*
 * Turns the primary pointer into button clicks and answers what UI lies under a screen point.
 * Enabled event systems register in a list held by the world, and the one at the front does the
 * per-frame work. RaycastAll collects hits from the outermost canvases and orders them; Update
 * takes the front hit and climbs from it to a button. The button found at the press is kept in
 * pressedButton_ until the release, where the same search must find it again for a click.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/cameras/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

SWL_TYPE(engine::EventSystem, engine::Component) {}

namespace engine {

namespace {

// Registry of enabled event systems, in the order they were enabled. The pointers are not owned,
// so OnDisable has to take each one out.
struct UiSystem : EngineSystem {
    std::vector<EventSystem*> eventSystems;
};

}  // namespace

void EventSystem::OnEnable() {
    auto& list = World::Get().GetSystem<UiSystem>().eventSystems;
    if (std::find(list.begin(), list.end(), this) == list.end())
        list.push_back(this);
}

void EventSystem::OnDisable() {
    if (World* w = World::Current())
        std::erase(w->GetSystem<UiSystem>().eventSystems, this);
    // Drop a press in progress, otherwise the button would keep its pressed tint with no release
    // left to clear it.
    if (Button* b = pressedButton_.Get())
        b->pressed_ = false;
    pressedButton_.Reset();
}

EventSystem* EventSystem::Current() {
    World* w = World::Current();
    if (!w)
        return nullptr;
    auto& list = w->GetSystem<UiSystem>().eventSystems;
    return list.empty() ? nullptr : list.front();
}

void EventSystem::RaycastAll(const Vector2& point, std::vector<RaycastResult>& results) const {
    results.clear();
    struct Hit {
        RaycastResult r;
        bool overlay;
    };
    std::vector<Hit> hits;
    std::vector<Graphic*> graphics;
    for (Canvas* canvas : Canvas::AllCanvases()) {
        if (canvas->RootCanvas() != canvas || !canvas->IsActiveAndEnabled())
            continue;
        GameObject* root = canvas->GetGameObject();
        auto* raycaster = root->GetComponent<GraphicRaycaster>();
        if (!raycaster || !raycaster->IsEnabled())
            continue;
        // Stays null for screen-space canvases, which also switches off the reversed-graphic test
        // below. Any other canvas needs a camera and is passed over without one.
        const Camera* cam = nullptr;
        if (!canvas->IsScreenSpace()) {
            cam = canvas->worldCamera ? canvas->worldCamera.Get() : Camera::Main();
            if (!cam)
                continue;
        }
        canvas->GetGraphics(graphics);
        for (std::size_t i = 0; i < graphics.size(); ++i) {
            Graphic* g = graphics[i];
            if (!g->raycastTarget || !g->IsActiveAndEnabled())
                continue;
            RectTransform* rt = g->GetRectTransform();
            if (!rt)
                continue;
            float distance = 0;
            if (!rt->ContainsScreenPoint(point, cam, &distance))
                continue;
            if (cam && raycaster->ignoreReversedGraphics) {
                // The element's front faces the viewer when its +Z points away from the camera.
                const auto corners = rt->GetWorldCorners();
                // Lower edge cross left edge gives the element's +Z. For an unrotated 100 by 50
                // element that is (0, 0, 5000); a ray along (0, 0, -1) gives -5000 and the element
                // is skipped, one along (0, 0, 1) keeps it.
                const Vector3 n = glm::cross(corners[3] - corners[0], corners[1] - corners[0]);
                if (glm::dot(n, cam->ScreenPointToRay(point).direction) < 0)
                    continue;
            }
            Hit h;
            h.r.gameObject.Reset(g->GetGameObject());
            h.r.module.Reset(raycaster);
            h.r.graphic.Reset(g);
            h.r.distance = distance;
            h.r.screenPosition = point;
            h.r.sortingOrder = canvas->sortingOrder;
            // The index in the canvas's list serves as draw order, so skipped graphics leave gaps
            // in the depths.
            h.r.depth = static_cast<int>(i);
            h.overlay = canvas->renderMode == CanvasRenderMode::ScreenSpaceOverlay;
            hits.push_back(std::move(h));
        }
    }
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.r.sortingOrder != b.r.sortingOrder)
            return a.r.sortingOrder > b.r.sortingOrder;
        if (a.overlay != b.overlay)
            return a.overlay;
        if (a.r.module.Get() != b.r.module.Get() && a.r.distance != b.r.distance)
            return a.r.distance < b.r.distance;
        return a.r.depth > b.r.depth;
    });
    for (auto& h : hits)
        results.push_back(std::move(h.r));
}

std::vector<RaycastResult> EventSystem::RaycastAll(const Vector2& point) const {
    std::vector<RaycastResult> out;
    RaycastAll(point, out);
    return out;
}

// Runs the whole hit test, so it costs as much as RaycastAll. A plain image with no button counts
// as UI here too.
bool EventSystem::IsPointerOverUI(const Vector2& point) const {
    std::vector<RaycastResult> r;
    RaycastAll(point, r);
    return std::any_of(r.begin(), r.end(), [](const RaycastResult& x) { return x.IsValid(); });
}

// A disabled or non-interactable button does not end the climb: the click can go to a usable
// button further up. A null object gives nullptr.
Button* EventSystem::ButtonFor(GameObject* go) {
    for (GameObject* g = go; g; g = g->GetParent())
        for (Button* b : g->GetComponents<Button>())
            if (b->IsActiveAndEnabled() && b->interactable)
                return b;
    return nullptr;
}

void EventSystem::Update() {
    if (Current() != this)
        return;
    // Looks at the front hit only, so a graphic without a button hides any button behind it.
    auto topButton = [this]() -> Button* {
        std::vector<RaycastResult> r;
        RaycastAll(Input::PointerPosition(), r);
        return r.empty() ? nullptr : ButtonFor(r.front().gameObject.Get());
    };
    // The press is handled before the release, so a tap that starts and ends within one frame
    // still clicks. A press away from buttons stores null, and its release then does nothing.
    if (Input::PointerDown()) {
        if (Button* old = pressedButton_.Get())
            old->pressed_ = false;
        Button* b = topButton();
        pressedButton_.Reset(b);
        if (b)
            b->pressed_ = true;
    }
    if (Input::PointerUp()) {
        Button* pressed = pressedButton_.Get();
        // Cleared before Click runs, so handlers already see no pressed button.
        pressedButton_.Reset();
        if (pressed) {
            pressed->pressed_ = false;
            // Pressing one button and releasing over another finds a different button here and
            // clicks neither.
            if (topButton() == pressed)
                pressed->Click();
        }
    }
}

}  // namespace engine
