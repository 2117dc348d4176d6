/*
 * The constructor only stores its arguments; `step` goes into `_time`.
 */
#include "game/ui/CounterAnimationWithStep.h"

CounterAnimationWithStep::CounterAnimationWithStep(int start, int end, int step, engine::Text* text)
    : _start(start), _end(end), _time(step), _text(text) {}
