#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

class BonusBase;

/// A group of gates side by side: the first gate the crowd passes takes effect
/// and every gate of the group goes inert. Each child of the group holds its
/// gate on its own first child.
class RootBonus : public engine::Behaviour {
    SWL_REFLECT(RootBonus);

  public:
    void Awake() override;
    void Play();
    const std::vector<engine::Ref<BonusBase>>& Gates() const { return _bonusBases; }

  private:
    std::vector<engine::Ref<BonusBase>> _bonusBases;
};
