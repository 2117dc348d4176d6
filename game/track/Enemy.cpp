#include "game/track/Enemy.h"

#include "engine/core/GameObject.h"
#include "game/framework/EnemySignal.h"
#include "game/framework/InjectSignal.h"
#include "game/ui/HapticHandler.h"

void Enemy::OnUnitContactEnter(Unit& other) {
    if (other.GetComponent<Enemy>() || _activate || other.IsDied())
        return;
    _activate = true;
    other.Died(false, true);
    Died(false, true);
    if (InjectSignal* s = Signal())
        s->Fire(EnemySignal{});
    HapticHandler::SmallHaptic();
}

SWL_TYPE(Enemy, Unit) {
    t.Field("_activate", &Enemy::_activate);
}
