#pragma once
#include <cstdint>

#include "engine/core/EventList.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "game/flow/FinishLevelHandler.h"
#include "game/framework/InjectedMono.h"

namespace engine {
class Animator;
class Camera;
class CapsuleCollider;
class GameObject;
class Image;
class Text;
class Transform;
}  // namespace engine

/// The boss at the end of the track. The finish trigger engages it; it then
/// waits for the merged crowd (the mega unit) to reach it and trades blows with
/// it until one side's health is gone. Its own blows land through its attack
/// animation (MutantHelper); the mega unit's through TakeDamage. The health bar
/// drains smoothly, never rises, and faces the camera.
class Mutant : public InjectedMono {
    SWL_REFLECT(Mutant);

  public:
    /// The animation states the boss is switched to directly.
    static constexpr const char* kTake = "Take";
    static constexpr const char* kKnock = "Knock";
    static constexpr const char* kIdle = "Idle";

    /// Engages the boss (the finish trigger calls it).
    void Play();
    /// One blow of the mega unit.
    void TakeDamage(int count);
    /// Deals one boss blow to the mega unit.
    void Kill();

    void OnSyncStart() override;
    void LateUpdate() override;

    float GetHealth() const { return _health; }
    int GetMaxHealth() const { return _maxHealth; }
    bool IsBlock() const { return _isBlock; }
    bool IsAttackAllowed() const { return _attack; }
    engine::Transform* GetTargetPlayer() const { return _targetPlayer.Get(); }
    engine::Image* GetImage() const { return _image.Get(); }
    engine::GameObject* GetCanvas() const { return _canvas.Get(); }
    engine::Animator* GetAnimator() const { return _animator.Get(); }
    engine::Text* GetHealthText() const { return _healthText.Get(); }
    float GetSize() const { return _size; }
    int GetTakeCount() const { return _takeCount; }

  private:
    engine::Routine Attack();
    engine::Routine Health();
    void Died();
    void FinishSignal(const FinishLevelHandler::FinishSignal& signal);
    void SwitchTo(const char* state);
    float Fill() const;
    /// The bar's number: the health left, rounded up, never below 0.
    void ShowNumber();

    engine::Ref<engine::CapsuleCollider> _capsuleCollider;
    engine::Ref<engine::Transform> _targetPlayer;
    engine::Ref<engine::Image> _image;
    engine::Ref<engine::Animator> _animator;
    engine::Ref<engine::GameObject> _canvas;
    std::int32_t _maxHealth = 50;
    std::int32_t _takeCount = 5;
    float _coolDown = 1;
    engine::RoutineHandle _attackRoutine;
    float _health = 0;
    engine::Ref<engine::Camera> _camera;
    engine::EventList _attackEvent;
    // A level's own boss: its size (a factor on the boss's scale; 1 keeps the pre-built size),
    // its body's colour (fully transparent keeps the material's), the number on its bar and the
    // effects of its fall.
    float _size = 1;
    engine::Color _color{0, 0, 0, 0};
    engine::Ref<engine::Text> _healthText;
    engine::EventList _diedEvent;
    bool _isBlock = false;  ///< no more blows either way: dead, or the level has ended
    bool _attack = false;
};
