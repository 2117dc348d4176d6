#pragma once
/// Input: the primary pointer (the finger; the left mouse button on desktop) and the keys W, A, S,
/// D and space, sampled once per frame from a source: the platform layer's events in a window, a
/// scripted source in tests and headless runs. Screen size in pixels.
#include <functional>
#include <memory>

#include "engine/core/Math.h"

namespace engine {

enum class Key { W, A, S, D, Space, Escape, Count };

/// What the source reports for a frame: the raw state, from which pressed/released are derived.
struct InputFrame {
    bool pointerHeld = false;
    Vector2 pointerPosition{0, 0};  ///< pixels, origin at the bottom left
    bool keys[static_cast<int>(Key::Count)] = {};
    /// Presses and releases shorter than a frame still count (a tap between two samples).
    bool pointerPressedSinceLast = false;
    bool pointerReleasedSinceLast = false;
};

class InputSource {
  public:
    virtual ~InputSource() = default;
    /// Fills the state of this frame (frame counts from 1).
    virtual void Sample(long long frame, InputFrame& state) = 0;
};

/// A source driven by a function (the steering bot, tests).
class FunctionInput : public InputSource {
  public:
    explicit FunctionInput(std::function<void(long long, InputFrame&)> f) : f_(std::move(f)) {}
    void Sample(long long frame, InputFrame& s) override { f_(frame, s); }

  private:
    std::function<void(long long, InputFrame&)> f_;
};

/// A source that holds whatever the caller last set (tests set it between frames).
class ManualInput : public InputSource {
  public:
    InputFrame next;
    void Sample(long long, InputFrame& s) override {
        s = next;
        next.pointerPressedSinceLast = false;
        next.pointerReleasedSinceLast = false;
    }
    void Press(Vector2 p) {
        next.pointerHeld = true;
        next.pointerPosition = p;
        next.pointerPressedSinceLast = true;
    }
    void MoveTo(Vector2 p) { next.pointerPosition = p; }
    void Release() {
        next.pointerHeld = false;
        next.pointerReleasedSinceLast = true;
    }
};

class Input {
  public:
    /// Pointer went down during this frame.
    static bool PointerDown();
    /// Pointer went up during this frame.
    static bool PointerUp();
    static bool PointerHeld();
    static Vector2 PointerPosition();
    static bool GetKey(Key k);
    static bool GetKeyDown(Key k);
    static bool GetKeyUp(Key k);

    /// Replaces the source (nullptr: no input at all).
    static void SetSource(std::shared_ptr<InputSource> source);
    static InputSource* Source();
    /// Takes this frame's sample; the world calls it once per frame through the input system.
    static void Sample(long long frame);
    /// Forgets all state (between tests).
    static void Reset();
};

class Screen {
  public:
    static int Width();
    static int Height();
    static void SetSize(int width, int height);
};

}  // namespace engine
