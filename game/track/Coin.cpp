#include "game/track/Coin.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/crowd/Player.h"
#include "game/crowd/Unit.h"
#include "game/framework/EffectSignal.h"
#include "game/framework/SignalBus.h"
#include "game/track/Effect.h"

namespace {
constexpr int kGlint = 14;  // particles per system of the pickup's glint
}  // namespace

void Coin::OnSyncStart() {
    if (engine::Rigidbody* body = _rigidbody.Get())
        body->SetConstraints(engine::RigidbodyConstraints::FreezeAll);
}

void Coin::OnCollisionEnter(const engine::Collision& collision) {
    // Several units may touch the coin in one step: the flag makes the first one take it.
    if (_activate || !collision.gameObject || !collision.gameObject->GetComponent<Unit>())
        return;
    _activate = true;
    Player::Coin += count;
    if (_signalBus) {
        _signalBus->Fire(CoinSignal{});
        // A glint where the coin was, so a pickup is seen as well as heard.
        _signalBus->Fire(EffectSignal(Effect::EParticle::CoinTaken,
                                      GetTransform()->GetPosition() + engine::Vector3(0, 0.5f, 0), kGlint));
    }
    engine::Destroy(GetGameObject());
}

SWL_TYPE(Coin, InjectedMono) {
    t.Field("count", &Coin::count);
    t.Field("_rigidbody", &Coin::_rigidbody, engine::Get);
    t.Field("_activate", &Coin::_activate);
}
