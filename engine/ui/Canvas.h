#pragma once
/// The root of a piece of UI: every UI element (RectTransform with an Image, Text, Button...) is
/// laid out and drawn relative to the nearest Canvas among its ancestors.
///
/// Render modes:
/// - ScreenSpaceOverlay: drawn over everything in screen pixels; the canvas rectangle is the
///   screen (divided by the scale factor, so layouts are authored at a reference resolution).
/// - ScreenSpaceCamera: laid out like the overlay, but placed `planeDistance` in front of
///   `worldCamera` (drawn as an overlay when the camera is missing).
/// - WorldSpace: the canvas is a flat panel in the world; its RectTransform's size is in the
///   object's local units, the object's transform places it, `worldCamera` is the camera whose
///   pointer events reach it.
#include <vector>

#include "engine/cameras/Camera.h"
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace engine {

class Graphic;

enum class CanvasRenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

/// How ScaleWithScreenSize fits the reference resolution to a screen of another shape.
enum class ScreenMatchMode {
    MatchWidthOrHeight,  ///< blend the width fit and the height fit by matchWidthOrHeight
    Expand,              ///< the smaller fit: the whole reference rectangle stays on screen
    Shrink               ///< the larger fit: the reference rectangle covers the screen
};

/// How a screen-space canvas maps authored units to pixels.
enum class CanvasScaleMode {
    ConstantPixelSize,   ///< one unit is `scaleFactor` pixels
    ScaleWithScreenSize  ///< units of `referenceResolution`, blended between width and height fit
};

class Canvas : public Component {
  public:
    Canvas() = default;

    // --- Scene data ---
    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
    /// The rendering camera (ScreenSpaceCamera, WorldSpace). Set from code at start-up by the
    /// game's camera injection; may be empty.
    Ref<Camera> worldCamera;
    /// Canvases draw in ascending sorting order; the larger draws on top and is hit first.
    int sortingOrder = 0;
    /// Distance in front of worldCamera for ScreenSpaceCamera.
    float planeDistance = 100.0f;
    CanvasScaleMode scaleMode = CanvasScaleMode::ConstantPixelSize;
    /// Pixels per unit for ConstantPixelSize.
    float scaleFactor = 1.0f;
    Vector2 referenceResolution{1080.0f, 1920.0f};
    /// 0 fits the reference width to the screen width, 1 the height; in between blends the two
    /// logarithmically (ScaleWithScreenSize).
    float matchWidthOrHeight = 0.5f;
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;

    /// Pixels per canvas unit on the current screen (screen-space modes); 1 for WorldSpace.
    float ScaleFactor() const;
    bool IsScreenSpace() const { return renderMode != CanvasRenderMode::WorldSpace; }
    /// The canvas that is drawn for this one: the outermost enabled Canvas among this object and
    /// its ancestors (a nested canvas draws as part of its root).
    Canvas* RootCanvas();

    /// The graphics under this canvas in draw order (depth first: an object's graphics in
    /// component order, then its children in sibling order), on active objects; enabled or not.
    void GetGraphics(std::vector<Graphic*>& out) const;

    /// Every enabled canvas on an active object, in the order they were enabled.
    static const std::vector<Canvas*>& AllCanvases();

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    SWL_REFLECT(Canvas);
};

}  // namespace engine
