/*
 * Describes the UI components to the reflection system: each block ties string names to member
 * pointers, and names the base type whose entries the derived type does not repeat. A static
 * initialiser fills the name tables for the enums those fields use. The one piece of run-time
 * behaviour is the button click, which is also registered as a method so it can be reached by
 * name.
 */
#include "engine/ui/Graphic.h"

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"

SWL_TYPE(engine::Graphic, engine::Component) {
    t.Field("color", &engine::Graphic::color);
    t.Field("raycastTarget", &engine::Graphic::raycastTarget);
}

SWL_TYPE(engine::Image, engine::Graphic) {
    t.Field("sprite", &engine::Image::sprite);
    t.Field("type", &engine::Image::type);
    t.Field("fillMethod", &engine::Image::fillMethod);
    t.Field("fillAmount", &engine::Image::fillAmount);
    t.Field("fillOrigin", &engine::Image::fillOrigin);
    t.Field("cornerRadius", &engine::Image::cornerRadius);
    t.Method("SetFillAmount", &engine::Image::SetFillAmount);
}

SWL_TYPE(engine::Text, engine::Graphic) {
    t.Field("text", &engine::Text::text);
    t.Field("font", &engine::Text::font);
    t.Field("fontSize", &engine::Text::fontSize);
    t.Field("minFontSize", &engine::Text::minFontSize);
    t.Field("alignment", &engine::Text::alignment);
    t.Field("bold", &engine::Text::bold);
    t.Field("lineSpacing", &engine::Text::lineSpacing);
    t.Field("shadowColor", &engine::Text::shadowColor);
    t.Field("shadowOffset", &engine::Text::shadowOffset);
    t.Method("SetText", &engine::Text::SetText);
}

// The pressed_ flag is not listed, being momentary pointer state rather than scene data.
SWL_TYPE(engine::Button, engine::Component) {
    t.Field("interactable", &engine::Button::interactable);
    t.Field("onClick", &engine::Button::onClick);
    t.Field("pressedColor", &engine::Button::pressedColor);
    t.Field("targetGraphic", &engine::Button::targetGraphic);
    t.Method("Click", &engine::Button::Click);
}

SWL_TYPE(engine::GraphicRaycaster, engine::Component) {
    t.Field("ignoreReversedGraphics", &engine::GraphicRaycaster::ignoreReversedGraphics);
}

namespace {
// The bool exists only so that its initialiser runs the lambda during static initialisation. Each
// assignment replaces the whole table, so a new enumerator needs its own entry here.
const bool kEnumNames = [] {
    using I = engine::ImageType;
    engine::EnumNames<I>::Table() = {{"Simple", int(I::Simple)}, {"Filled", int(I::Filled)}};
    using F = engine::FillMethod;
    engine::EnumNames<F>::Table() = {
        {"Horizontal", int(F::Horizontal)}, {"Vertical", int(F::Vertical)}, {"Radial360", int(F::Radial360)}};
    using A = engine::TextAnchor;
    engine::EnumNames<A>::Table() = {
        {"UpperLeft", int(A::UpperLeft)},       {"UpperCenter", int(A::UpperCenter)},
        {"UpperRight", int(A::UpperRight)},     {"MiddleLeft", int(A::MiddleLeft)},
        {"MiddleCenter", int(A::MiddleCenter)}, {"MiddleRight", int(A::MiddleRight)},
        {"LowerLeft", int(A::LowerLeft)},       {"LowerCenter", int(A::LowerCenter)},
        {"LowerRight", int(A::LowerRight)}};
    return true;
}();
}  // namespace

namespace engine {

void Button::Click() {
    // Checked once, before the handlers: a handler that turns interactable off still gets the
    // click sound for this click.
    if (!interactable || !IsActiveAndEnabled())
        return;
    onClick.Invoke();
    Audio::Play(kClickSound);
}

}  // namespace engine
