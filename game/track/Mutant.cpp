/*
 * Runs a boss fight from separate pieces that meet in shared state. Play starts the Attack
 * routine, which waits until a PlayerController event sets _attack and then replays the attack
 * animation after each cool-down. TakeDamage lowers _health at once, while the Health routine,
 * running since start-up, lets the bar follow frame by frame. Died is reached only when both
 * _health and Fill are down to zero. _isBlock, set by Died and by FinishSignal, then stops blows
 * in both directions.
 */
#include "game/track/Mutant.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/animation/Animator.h"
#include "engine/cameras/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Graphic.h"
#include "game/audio/SoundBank.h"
#include "game/crowd/PlayerController.h"
#include "game/framework/MutantSignal.h"
#include "game/framework/SignalBus.h"
#include "game/ui/HapticHandler.h"
#include "game/ui/SoundHandler.h"

void Mutant::OnSyncStart() {
    // The main camera replaces a camera that is already assigned; an empty field stays empty, and
    // the bar is then not turned.
    if (engine::Camera* main = engine::Camera::Main(); main && _camera)
        _camera.Reset(main);
    _health = static_cast<float>(_maxHealth);
    if (_size > 0 && _size != 1)
        GetTransform()->SetLocalScale(GetTransform()->GetLocalScale() * _size);
    if (_color.a > 0)
        if (auto* body = GetGameObject()->GetComponentInChildren<engine::BodyRenderer>())
            if (const auto& material = body->GetMaterial())
                material->SetColor(_color);
    ShowNumber();
    if (engine::CapsuleCollider* capsule = _capsuleCollider.Get())
        capsule->SetIsTrigger(true);
    // The event is static and can outlive this boss, so the handler goes through a Ref and does
    // nothing once the boss is gone.
    PlayerController::OnTransformToMegaUnit.Add(
        [self = engine::Ref<Mutant>(this)] {
            if (Mutant* m = self.Get())
                m->_attack = true;
        },
        this);
    if (_signalBus)
        _signalBus->Sub(this, &Mutant::FinishSignal);
    // Must come after _health is set, because the routine takes it as the bar's starting value.
    StartRoutine(Health());
}

void Mutant::SwitchTo(const char* state) {
    if (engine::Animator* animator = _animator.Get())
        animator->Play(state);
}

float Mutant::Fill() const {
    if (const engine::Image* image = _image.Get())
        return image->GetFillAmount();
    // Without a bar the death waits for nothing but the health.
    return _health <= 0 ? 0.0f : 1.0f;
}

void Mutant::Play() {
    if (_signalBus) {
        engine::Transform* spot = _targetPlayer.Get();
        const engine::Vector3 target = spot ? spot->GetPosition() : GetTransform()->GetPosition();
        _signalBus->Fire(MutantSignal(target, engine::Ref<Mutant>(this), false));
    }
    // A repeated call fires the signal again but keeps the one running routine, so swings never
    // double up.
    if (!_attackRoutine)
        _attackRoutine = StartRoutine(Attack());
}

engine::Routine Mutant::Attack() {
    co_await engine::WaitUntil([this] { return _attack; });
    for (;;) {
        // Health can be gone while the bar still drains and the boss stands; the health test stops
        // new swings in that gap.
        if (!_isBlock && _health > 0)
            SwitchTo(kTake);
        co_await engine::WaitSeconds(_coolDown);
    }
}

void Mutant::Kill() {
    if (_isBlock)
        return;
    PlayerController::TakeDamage(_takeCount);
}

void Mutant::TakeDamage(int count) {
    if (_isBlock)
        return;
    HapticHandler::SmallHaptic();
    SoundHandler::Play(Sounds::MegaBlow);
    _attackEvent.Invoke();
    // Further blows during the drain can push this below zero; ShowNumber clamps the label.
    _health -= static_cast<float>(count);
    ShowNumber();
    // The blow that empties the health only starts the bar's last drain; the boss falls
    // at the first blow after the bar has emptied.
    if (_health <= 0 && Fill() <= 0)
        Died();
}

void Mutant::ShowNumber() {
    if (engine::Text* text = _healthText.Get())
        text->SetText(std::to_string(std::max(0, static_cast<int>(std::ceil(_health)))));
}

// Moves the bar 2 points a frame until it is below the health. With a maximum of 50 it first
// settles at 48, a fill of 0.96; a blow of 5 leaves 45, so it steps to 46, then 44, and rests at
// 0.88.
engine::Routine Mutant::Health() {
    const float r = _maxHealth > 0 ? 1.0f / static_cast<float>(_maxHealth) : 0.0f;
    float shown = _health;
    co_await engine::NextFrame();
    for (;;) {
        if (_health <= shown) {
            shown -= 2;
            // The bar empties only with the health: a boss left with 1 or 2 keeps a sliver,
            // still below what it has, as every other value the bar settles on.
            if (_health > 0 && shown <= 0)
                shown = _health * 0.5f;
            // The value can pass zero, as 1 - 2 = -1 does, so the tests on Fill use <= rather than
            // ==.
            if (engine::Image* image = _image.Get())
                image->SetFillAmount(shown * r);
        }
        if (Fill() <= 0) {
            if (engine::GameObject* canvas = _canvas.Get())
                canvas->SetActive(false);
            co_return;
        }
        co_await engine::NextFrame();
    }
}

void Mutant::Died() {
    // The attack routine goes first, or its next swing would replace the knock animation.
    if (_attackRoutine) {
        StopRoutine(_attackRoutine);
        _attackRoutine = {};
    }
    if (engine::Animator* animator = _animator.Get()) {
        animator->Play(kKnock);
        animator->SetApplyRootMotion(true);
    }
    // Set before the event and the signal, so a listener that deals another blow cannot bring the
    // boss here twice.
    _isBlock = true;
    _diedEvent.Invoke();
    if (_signalBus)
        _signalBus->Fire(MutantSignal(engine::Vector3(0), engine::Ref<Mutant>(this), true));
}

void Mutant::FinishSignal(const FinishLevelHandler::FinishSignal& signal) {
    if (!engine::Alive(this) || IsDestroyPending())
        return;
    if (_attackRoutine) {
        StopRoutine(_attackRoutine);
        _attackRoutine = {};
    }
    // Either way the fight is over: a blow still on its way from the mega unit must not fell
    // a boss that has already won.
    _isBlock = true;
    // After a win the animator is left alone, so the knock state from Died is not replaced.
    if (!signal.IsWin)
        SwitchTo(kIdle);
}

void Mutant::LateUpdate() {
    engine::Camera* camera = _camera.Get();
    engine::GameObject* canvas = _canvas.Get();
    // Copying the camera's rotation, rather than aiming at its position, keeps the bar parallel to
    // the screen even at its edges.
    if (camera && canvas)
        canvas->GetTransform()->SetRotation(camera->GetTransform()->GetRotation());
}

SWL_TYPE(Mutant, InjectedMono) {
    t.Field("_capsuleCollider", &Mutant::_capsuleCollider, engine::Get);
    t.Field("_targetPlayer", &Mutant::_targetPlayer);
    t.Field("_image", &Mutant::_image);
    t.Field("_animator", &Mutant::_animator);
    t.Field("_canvas", &Mutant::_canvas);
    // _health is not a registered field; OnSyncStart derives it from this one.
    t.Field("_maxHealth", &Mutant::_maxHealth);
    t.Field("_takeCount", &Mutant::_takeCount);
    t.Field("_coolDown", &Mutant::_coolDown);
    t.Field("_camera", &Mutant::_camera);
    t.Field("_attackEvent", &Mutant::_attackEvent);
    t.Field("_size", &Mutant::_size);
    t.Field("_color", &Mutant::_color);
    t.Field("_healthText", &Mutant::_healthText);
    t.Field("_diedEvent", &Mutant::_diedEvent);
    t.Method("Play", &Mutant::Play);
    t.Method("TakeDamage", &Mutant::TakeDamage);
    t.Method("Kill", &Mutant::Kill);
}
