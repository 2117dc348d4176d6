#pragma once
/// Drawn UI elements. Each sits on an object with a RectTransform under a Canvas; the renderer
/// draws a canvas's graphics in hierarchy order (children after parents, in sibling order), the
/// later on top, and the hit test finds them in the reverse order.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Graphic : public Component {
  public:
    Color color = Color::White();
    /// Takes part in the hit test (a label over a button can let the pointer through).
    bool raycastTarget = true;

    RectTransform* GetRectTransform() const { return GetComponent<RectTransform>(); }
    void SetColor(const Color& c) { color = c; }

  protected:
    Graphic() = default;

  private:
    SWL_REFLECT(Graphic);
};

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

/// A rectangle of colour, optionally textured, optionally filled in part (bars).
class Image : public Graphic {
  public:
    Image() = default;
    /// Texture name in the asset folder ("" for a plain colour).
    std::string sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    /// Filled share, 0..1 (Filled images); values are clamped when set.
    float fillAmount = 1;
    /// 0: fill from the left (bottom, top for radial); 1: from the right (top).
    int fillOrigin = 0;
    /// Radius of the rounded corners in canvas units (0: square corners); held within half the
    /// shorter side, so a square with a large radius is a circle. Applies to Simple images and
    /// horizontal or vertical fills.
    float cornerRadius = 0;

    float GetFillAmount() const { return fillAmount; }
    void SetFillAmount(float v) { fillAmount = math::Clamp01(v); }

  private:
    SWL_REFLECT(Image);
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

/// A text label laid out in its rectangle. Labels let the pointer through by default
/// (raycastTarget false), so a caption never hides the control under it from the hit test.
class Text : public Graphic {
  public:
    Text() { raycastTarget = false; }
    std::string text;
    /// Font file name in the asset folder ("" for the default font).
    std::string font;
    int fontSize = 36;
    /// Above 0: a line of text wider than its box is drawn at a smaller size that fits the box,
    /// but never below this one (0: the text keeps fontSize and may run out of its box).
    int minFontSize = 0;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool bold = false;
    float lineSpacing = 1;
    /// A copy of the text drawn first in this colour, moved by shadowOffset (canvas units), so a
    /// label stays readable over a busy picture; none while the colour is fully transparent.
    Color shadowColor{0, 0, 0, 0};
    Vector2 shadowOffset{3, -4};

    const std::string& GetText() const { return text; }
    void SetText(std::string t) { text = std::move(t); }

  private:
    SWL_REFLECT(Text);
};

/// A pressable control: a press and a release over the same button (or a child of it) clicks it,
/// which invokes onClick and then asks the audio service for kClickSound (after the handlers, so
/// that a switch that turns the sound on is heard and one that turns it off is not). Its graphic
/// (the Image on its object, usually) is what the pointer hits.
class Button : public Component {
  public:
    /// The effect every click asks for; the game registers a sound under this name.
    static constexpr const char* kClickSound = "button";

    Button() = default;
    bool interactable = true;
    EventList onClick;
    /// Multiplies the target graphic's colour while pressed (the renderer reads PressedTint()).
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Ref<Graphic> targetGraphic;

    /// Clicks the button from code, as the pointer would.
    void Click();
    bool IsPressed() const { return pressed_; }
    /// Tint the renderer applies to the target graphic now.
    Color PressedTint() const { return pressed_ ? pressedColor : Color::White(); }

  private:
    SWL_REFLECT(Button);
    friend class EventSystem;
    bool pressed_ = false;
};

/// Makes a canvas's graphics reachable by the hit test.
class GraphicRaycaster : public Component {
  public:
    GraphicRaycaster() = default;
    /// Graphics facing away from the camera on world-space canvases are skipped.
    bool ignoreReversedGraphics = true;

  private:
    SWL_REFLECT(GraphicRaycaster);
};

}  // namespace engine
