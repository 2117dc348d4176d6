/*
 * Keeps the current and previous input frames in one file-wide state and derives presses and
 * releases by comparing them. Sample has to run once per frame before the queries: a second call
 * would overwrite the previous frame and lose its edges.
 */
#include "engine/core/Input.h"

namespace engine {
namespace {
struct State {
    std::shared_ptr<InputSource> source;
    InputFrame now, before;
    bool down = false, up = false;
    int width = 1080, height = 1920;
} g;

}  // namespace

void Input::Sample(long long frame) {
    g.before = g.now;
    // Starts from the last frame, so fields the source leaves alone keep their values; the two
    // flags cleared next describe a single frame.
    InputFrame next = g.now;
    next.pointerPressedSinceLast = false;
    next.pointerReleasedSinceLast = false;
    if (g.source)
        g.source->Sample(frame, next);
    g.now = next;
    // A tap that begins and ends between samples has pointerHeld false in both frames, yet its two
    // flags make down and up both true.
    g.down = (g.now.pointerHeld && !g.before.pointerHeld) || g.now.pointerPressedSinceLast;
    g.up = (!g.now.pointerHeld && g.before.pointerHeld) || g.now.pointerReleasedSinceLast;
}

bool Input::PointerDown() {
    return g.down;
}
bool Input::PointerUp() {
    return g.up;
}
bool Input::PointerHeld() {
    return g.now.pointerHeld;
}
Vector2 Input::PointerPosition() {
    return g.now.pointerPosition;
}
bool Input::GetKey(Key k) {
    return g.now.keys[static_cast<int>(k)];
}
bool Input::GetKeyDown(Key k) {
    return g.now.keys[static_cast<int>(k)] && !g.before.keys[static_cast<int>(k)];
}
bool Input::GetKeyUp(Key k) {
    return !g.now.keys[static_cast<int>(k)] && g.before.keys[static_cast<int>(k)];
}

void Input::SetSource(std::shared_ptr<InputSource> source) {
    g.source = std::move(source);
}
InputSource* Input::Source() {
    return g.source.get();
}

void Input::Reset() {
    g.source.reset();
    g.now = g.before = InputFrame{};
    g.down = g.up = false;
}

int Screen::Width() {
    return g.width;
}
int Screen::Height() {
    return g.height;
}
void Screen::SetSize(int w, int h) {
    // Sizes below one pixel become 1, so a ratio of width to height never divides by zero.
    g.width = w > 0 ? w : 1;
    g.height = h > 0 ? h : 1;
}

}  // namespace engine
