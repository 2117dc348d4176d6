#pragma once
#include <cstdint>
#include <string>

#include "engine/core/Reflect.h"
#include "game/crowd/GameEvent.h"
#include "game/framework/InjectedMono.h"

namespace engine {
class Text;
class MeshRenderer;
class Canvas;
class Collider;
}  // namespace engine
class PlayerController;

/// A gate on the track: when the crowd's lead passes it, it changes the size of
/// the crowd once (Play) and goes inert. Gates of a group (RootBonus) go inert
/// together.
class BonusBase : public InjectedMono {
    SWL_REFLECT(BonusBase);

  public:
    ~BonusBase() override = 0;

    /// Raised when the lead passes the gate, before the gate's effect.
    GameEvent<> OnPlay;

    void SetActive(bool active) { _isActive = active; }
    bool IsActive() const { return _isActive; }
    /// The gate's operand (what its label shows).
    int Operand() const { return _count; }

    void OnSyncStart() override;
    void SetText();
    void OnTriggerEnter(engine::Collider& other) override;
    virtual void Play(PlayerController& playerController) = 0;

  protected:
    /// Steps shared by every gate before it changes the crowd: spent, panel and
    /// label hidden.
    void Spend();

    engine::Ref<engine::Text> _textLabel;
    engine::Ref<engine::MeshRenderer> _hide;
    engine::Ref<engine::Canvas> _canvas;
    std::string _format = "_{0}";
    std::int32_t _count = 0;
    bool _isActive = true;
};
