/*
 * Registers the canvas's scene fields, keeps enabled canvases in the current world's list, and
 * answers what layout and drawing ask of a canvas: its pixel scale, its graphics in draw order and
 * its root. The scale depends on the current screen size and is computed afresh on each call.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/RenderLists.h"
#include "engine/ui/Graphic.h"

SWL_TYPE(engine::Canvas, engine::Component) {
    t.Field("renderMode", &engine::Canvas::renderMode);
    t.Field("worldCamera", &engine::Canvas::worldCamera);
    t.Field("sortingOrder", &engine::Canvas::sortingOrder);
    t.Field("planeDistance", &engine::Canvas::planeDistance);
    t.Field("scaleMode", &engine::Canvas::scaleMode);
    t.Field("scaleFactor", &engine::Canvas::scaleFactor);
    t.Field("referenceResolution", &engine::Canvas::referenceResolution);
    t.Field("matchWidthOrHeight", &engine::Canvas::matchWidthOrHeight);
    t.Field("screenMatchMode", &engine::Canvas::screenMatchMode);
}

namespace {
const bool kEnumNames = [] {
    using M = engine::CanvasRenderMode;
    engine::EnumNames<M>::Table() = {{"ScreenSpaceOverlay", int(M::ScreenSpaceOverlay)},
                                     {"ScreenSpaceCamera", int(M::ScreenSpaceCamera)},
                                     {"WorldSpace", int(M::WorldSpace)}};
    using S = engine::CanvasScaleMode;
    engine::EnumNames<S>::Table() = {{"ConstantPixelSize", int(S::ConstantPixelSize)},
                                     {"ScaleWithScreenSize", int(S::ScaleWithScreenSize)}};
    using F = engine::ScreenMatchMode;
    engine::EnumNames<F>::Table() = {{"MatchWidthOrHeight", int(F::MatchWidthOrHeight)},
                                     {"Expand", int(F::Expand)},
                                     {"Shrink", int(F::Shrink)}};
    return true;
}();
}  // namespace

namespace engine {

void Canvas::OnEnable() {
    if (auto* lists = RenderLists::Current())
        RenderLists::Add(lists->canvases, this);
}

void Canvas::OnDisable() {
    // Remove closes the gap without reordering, which keeps the remaining canvases in enable
    // order.
    if (auto* lists = RenderLists::Current())
        RenderLists::Remove(lists->canvases, this);
}

const std::vector<Canvas*>& Canvas::AllCanvases() {
    static const std::vector<Canvas*> kNone;
    auto* lists = RenderLists::Current();
    return lists ? lists->canvases : kNone;
}

float Canvas::ScaleFactor() const {
    if (!IsScreenSpace())
        return 1.0f;
    // A zero or negative factor counts as 1, since layout divides the screen by this value.
    if (scaleMode == CanvasScaleMode::ConstantPixelSize)
        return scaleFactor > 0 ? scaleFactor : 1.0f;
    // Guards the divisions and logarithms below.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0)
        return 1.0f;
    // Blend in log space so that a screen twice as wide and half as tall scales by 1 at 0.5.
    const float w = std::log2(static_cast<float>(Screen::Width()) / referenceResolution.x);
    const float h = std::log2(static_cast<float>(Screen::Height()) / referenceResolution.y);
    // Logarithms keep order, so the smaller one is the smaller fit. On a 2160 x 1920 screen with a
    // 1080 x 1920 reference, w = 1 and h = 0: Expand gives 1, Shrink gives 2, and an even blend
    // gives about 1.41.
    if (screenMatchMode == ScreenMatchMode::Expand)
        return std::exp2(std::min(w, h));
    if (screenMatchMode == ScreenMatchMode::Shrink)
        return std::exp2(std::max(w, h));
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    return std::exp2(w + (h - w) * m);
}

namespace {
void Collect(GameObject* go, std::vector<Graphic*>& out) {
    // An inactive object hides its whole subtree. Only the object's own flag is tested, so
    // inactive ancestors above the canvas do not count.
    if (!go->ActiveSelf())
        return;
    for (const auto& c : go->Components())
        if (c->GetType().IsA(&TypeOf<Graphic>()))
            out.push_back(static_cast<Graphic*>(c.get()));
    for (const auto& child : go->Children())
        Collect(child.get(), out);
}
}  // namespace

void Canvas::GetGraphics(std::vector<Graphic*>& out) const {
    out.clear();
    Collect(GetGameObject(), out);
}

// The walk goes on to the top instead of stopping at the first hit, so the outermost enabled
// canvas wins. With no enabled canvas above, the result is this one, even if it is disabled
// itself.
Canvas* Canvas::RootCanvas() {
    Canvas* root = this;
    for (GameObject* g = GetGameObject()->GetParent(); g; g = g->GetParent())
        if (auto* c = g->GetComponent<Canvas>(); c && c->IsEnabled())
            root = c;
    return root;
}

}  // namespace engine
