/*
 * Trades blows between an enemy and the crowd units touching it. A new contact strikes at once
 * and, if both survive, is stored in _touching with the time of its next blow. FixedUpdate
 * delivers the later blows and drops finished pairs, while the end of a collision removes its pair
 * early.
 */
#include "game/track/Enemy.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "game/framework/EnemySignal.h"
#include "game/framework/InjectSignal.h"
#include "game/ui/HapticHandler.h"

void Enemy::OnUnitContactEnter(Unit& other) {
    if (other.GetComponent<Enemy>() || IsDied() || Gone() || other.IsDied())
        return;
    Strike(other);
    // One pair keeps one entry: a repeated entry restarts its pause rather than doubling the blows.
    const double next = engine::Time::GameTime() + kBlowInterval;
    auto it = std::find_if(_touching.begin(), _touching.end(),
                           [&other](const Touching& t) { return t.unit.Raw() == &other; });
    if (it != _touching.end())
        it->nextBlow = next;
    else if (!other.IsDied() && !IsDied())
        _touching.push_back({engine::Ref<Unit>(&other), next});
}

void Enemy::Strike(Unit& other) {
    // One blow hits both sides, the crowd unit first, and the signal and haptic follow each blow,
    // even one that both survive.
    _activate = true;
    other.Died(false, true);
    Died(false, true);
    if (InjectSignal* s = Signal())
        s->Fire(EnemySignal{});
    HapticHandler::SmallHaptic();
}

void Enemy::FixedUpdate() {
    if (_touching.empty())
        return;
    const double now = engine::Time::GameTime();
    // A blow may end this enemy, the unit or the whole fight: each is checked before the next.
    for (std::size_t i = 0; i < _touching.size();) {
        Unit* u = _touching[i].unit.Get();
        if (!u || u->IsDied() || IsDied() || Gone()) {
            // The index stays put after an erase, because the next entry has moved into this slot.
            _touching.erase(_touching.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (_touching[i].nextBlow <= now) {
            // The next blow counts from the current step, not from the missed due time: one due at
            // 1.25 but struck at 1.26 is followed at 1.51, with no catching up.
            _touching[i].nextBlow = now + kBlowInterval;
            Strike(*u);
            if (IsDied())
                break;
        }
        ++i;
    }
    if (IsDied())
        _touching.clear();
}

void Enemy::OnCollisionExit(const engine::Collision& collision) {
    Unit::OnCollisionExit(collision);
    const engine::GameObject* other = collision.gameObject;
    if (!other)
        return;
    const Unit* u = other->GetComponent<Unit>();
    std::erase_if(_touching, [u](const Touching& t) { return t.unit.Raw() == u; });
}

SWL_TYPE(Enemy, Unit) {
    t.Field("_activate", &Enemy::_activate);
}
