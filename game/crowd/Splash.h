#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

/// The blot a fallen unit leaves on the ground: it takes the unit's colour, shows for a while
/// and then fades out and goes, so that a long fight does not leave the track carpeted with
/// sprites the renderer still has to sort.
class Splash : public engine::Behaviour {
    SWL_REFLECT(Splash);

  public:
    /// Tints the blot with `color` (its own alpha stays) and turns it about the ground's normal
    /// by an angle taken from where it lies, so neighbouring blots do not repeat one another.
    void Paint(const engine::Color& color);

    void Start() override;
    void Update() override;

    float GetHold() const { return _hold; }
    float GetFade() const { return _fade; }

  private:
    float _hold = 1.5f;  ///< seconds at full strength
    float _fade = 2.0f;  ///< seconds from full strength to nothing, after the hold
    float _age = 0;
    float _alpha = -1;  ///< the sprite's alpha at full strength; read at the first frame
};
