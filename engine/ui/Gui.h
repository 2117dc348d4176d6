#pragma once
/// The immediate interface pass: components that implement GuiDrawer are asked once per frame,
/// after LateUpdate and the late systems, to lay out what they show on top of the screen in that
/// frame. Nothing persists: every pass starts from an empty list, and the renderer draws the list
/// of the latest pass over the screen-space canvases.
///
///     class Readout : public engine::Behaviour, public engine::GuiDrawer {
///         void OnEnable() override { engine::Gui::AddDrawer(this); }
///         void OnDisable() override { engine::Gui::RemoveDrawer(this); }
///         void OnGUI() override { engine::Gui::Label({0, 0, 200, 20}, "hello", {}); }
///     };
///
/// Rectangles of the pass are in pixels with the origin at the top left of the screen and y
/// growing downwards, the usual convention of such passes (canvases use the bottom left).
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

struct GuiStyle {
    TextAnchor alignment = TextAnchor::UpperLeft;
    int fontSize = 14;
    Color textColor = Color::White();
};

/// One label of a pass: its rectangle (top-left origin, pixels), text and style.
struct GuiLabel {
    Rect position;
    std::string text;
    GuiStyle style;
};

class GuiDrawer {
  public:
    virtual ~GuiDrawer() = default;
    /// Called once per interface pass while registered.
    virtual void OnGUI() = 0;
};

class Gui {
  public:
    /// Adds a label to the current pass. Outside a pass it joins the list the next pass clears.
    static void Label(const Rect& position, std::string text, const GuiStyle& style);
    /// The labels of the latest pass of the current world (empty without a world).
    static const std::vector<GuiLabel>& Labels();

    /// Registers a drawer with the current world's pass (twice is once); drawers register while
    /// enabled and must be removed before they go.
    static void AddDrawer(GuiDrawer* drawer);
    static void RemoveDrawer(GuiDrawer* drawer);
};

/// The pass itself, one per world. A drawer that throws is logged with its trace; the others
/// still draw.
class GuiSystem : public EngineSystem {
  public:
    void OnLateUpdate(float dt) override;
    /// After cameras and camera-facing labels.
    int Order() const override { return 1000; }

    std::vector<GuiLabel> labels;
    std::vector<GuiDrawer*> drawers;
};

}  // namespace engine
