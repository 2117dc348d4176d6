/*
 * Update smooths the frame time into deltaTime and OnGUI draws that value as text. Enabling
 * registers the object as a drawer; disabling or destroying it takes it out again.
 */
#include "game/samples/demo/FPSDisplay.h"

#include <fmt/format.h>

#include "engine/core/Input.h"
#include "engine/core/Time.h"

SWL_TYPE(samples::demo::FPSDisplay, engine::Behaviour) {
    t.Field("deltaTime", &samples::demo::FPSDisplay::deltaTime);
}

namespace samples::demo {

std::string FPSDisplay::FrameTimeText(float dt) {
    return fmt::format("{:.1f} ms ({:.0f} fps)", dt * 1000.0f, 1.0f / dt);
}

void FPSDisplay::Update() {
    // Moves a tenth of the way to the new frame time: from 0.020 s, a 0.030 s frame gives 0.021 s.
    deltaTime += (engine::Time::UnscaledDeltaTime() - deltaTime) * 0.1f;
}

void FPSDisplay::OnGUI() {
    const int w = engine::Screen::Width(), h = engine::Screen::Height();
    // Two percent of the screen height in whole pixels: 1080 gives 21.
    const int s = h * 2 / 100;
    engine::GuiStyle style;
    style.alignment = engine::TextAnchor::UpperLeft;
    style.fontSize = s;
    style.textColor = engine::Color(0.0f, 0.0f, 0.5f, 1.0f);
    engine::Gui::Label({0, 0, static_cast<float>(w), static_cast<float>(s)}, FrameTimeText(deltaTime), style);
}

void FPSDisplay::OnEnable() {
    engine::Gui::AddDrawer(this);
}

void FPSDisplay::OnDisable() {
    engine::Gui::RemoveDrawer(this);
}

void FPSDisplay::OnDestroy() {
    engine::Gui::RemoveDrawer(this);
}

}  // namespace samples::demo
