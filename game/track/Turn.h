#pragma once
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/framework/InjectedMono.h"

/// A bend of the track: when the crowd's lead enters, the crowd follows a cubic curve from
/// `_from` past the bend's corner (this object) to `_to`, then runs on along `_to`'s forward
/// direction. Fires once.
class Turn : public InjectedMono {
    SWL_REFLECT(Turn);

  public:
    void OnTriggerEnter(engine::Collider& other) override;
    /// The curve's points as the crowd will follow them.
    std::vector<engine::Vector3> GetPath() const;

  private:
    engine::Ref<engine::Transform> _from;
    engine::Ref<engine::Transform> _to;
    float _bezier = 0.5f;
    float dir = 1;
};
