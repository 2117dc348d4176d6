/*
 * Ties sibling gates together so that playing one switches off the whole group. Awake looks up the
 * gate under each child and hooks the group's Play to its OnPlay event; Play then deactivates the
 * gates it found, including the one that fired.
 */
#include "game/track/RootBonus.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "game/track/BonusBase.h"

void RootBonus::Awake() {
    engine::Transform* t = GetTransform();
    const int n = t->ChildCount();
    // One slot per child, so that index i matches child i. A child without a gate keeps a null
    // slot, which Play skips.
    _bonusBases.assign(static_cast<std::size_t>(n), engine::Ref<BonusBase>());
    for (int i = 0; i < n; ++i) {
        engine::Transform* child = t->GetChild(i);
        BonusBase* gate = child->ChildCount() > 0
                              ? child->GetChild(0)->GetGameObject()->GetComponent<BonusBase>()
                              : nullptr;
        if (!gate) {
            engine::Log::Errorf("RootBonus '{}': child '{}' has no gate on its first child",
                                GetGameObject()->GetName(), child->GetGameObject()->GetName());
            continue;
        }
        _bonusBases[static_cast<std::size_t>(i)].Reset(gate);
        // The callback captures a Ref instead of this, so it can tell whether the group still
        // exists when the gate fires.
        engine::Ref<RootBonus> self(this);
        gate->OnPlay.Add(
            [self] {
                if (RootBonus* group = self.Get())
                    group->Play();
            },
            this);
    }
}

void RootBonus::Play() {
    for (const auto& g : _bonusBases)
        if (BonusBase* gate = g.Get())
            gate->SetActive(false);
}

SWL_TYPE(RootBonus, engine::Behaviour) {
    t.Method("Play", &RootBonus::Play);
}
