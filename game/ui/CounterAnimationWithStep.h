#pragma once
// A counter from a start to an end value in steps, for a label. Kept for shops and menus that
// count; its step does nothing yet and the levels do not use it (the level-end panel counts its
// earnings with CountUpText).
#include <sstream>

#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"

class CounterAnimationWithStep {
  public:
    CounterAnimationWithStep(int start, int end, int step, engine::Text* text);
    void UpdateStep() {}

  private:
    // Kept for the step to come (see above).
    [[maybe_unused]] int _start = 0;
    [[maybe_unused]] int _end = 0;
    [[maybe_unused]] int _time = 0;
    std::ostringstream _builder;
    engine::Ref<engine::Text> _text;
};
