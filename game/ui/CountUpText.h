#pragma once
// Counts a label up from zero to an amount of money, in the short money notation, so that a
// reward is seen arriving; the label ends on the amount's own text.
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/Routine.h"
#include "engine/ui/Graphic.h"

class CountUpText : public engine::Behaviour {
    SWL_REFLECT(CountUpText);

  public:
    /// Starts counting to `amount` (an inactive object shows the amount at once).
    void Play(int amount);
    bool IsCounting() const { return static_cast<bool>(_routine); }

  private:
    engine::Routine Count(int amount);
    engine::Ref<engine::Text> _text;
    float _duration = 0.9f;  ///< seconds of game time
    engine::RoutineHandle _routine;
};
