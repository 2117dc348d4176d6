/*
 * An entering `Main` makes the turn build its curve from three transforms and send it over the
 * signal bus with the direction to run on in. Its own collider's enabled flag doubles as the
 * record that the turn is used up. `GetPath` changes nothing, so it can be called at any time.
 */
#include "game/track/Turn.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "game/crowd/Main.h"
#include "game/framework/SignalBus.h"
#include "game/framework/TurnSignal.h"
#include "game/track/Trajectory.h"

std::vector<engine::Vector3> Turn::GetPath() const {
    const engine::Transform* from = _from.Get();
    const engine::Transform* to = _to.Get();
    if (!from || !to)
        return {};
    // The share places both inner control points: 0 puts them on the corner, 1 on the curve's
    // ends. With the corner at 0, `_from` at -4 along an axis and 0.5, the first one lies at -2.
    const float c = std::clamp(_bezier, 0.0f, 1.0f);
    const engine::Vector3 corner = GetTransform()->GetPosition();
    const engine::Vector3 p0 = from->GetPosition(), p3 = to->GetPosition();
    return Trajectory::Bezier({p0, engine::math::Lerp(corner, p0, c), engine::math::Lerp(corner, p3, c), p3},
                              dir);
}

void Turn::OnTriggerEnter(engine::Collider& other) {
    if (!other.GetGameObject()->GetComponent<Main>())
        return;
    engine::Collider* own = GetComponent<engine::Collider>();
    if (own && !own->IsEnabled())
        return;
    const engine::Transform* to = _to.Get();
    // Leaving here keeps the collider enabled, so the turn is not spent.
    if (!_from || !to) {
        engine::Log::Errorf("Turn on '{}' has no _from or _to", GetGameObject()->GetName());
        return;
    }
    if (_signalBus)
        _signalBus->Fire(TurnSignal(GetPath(), to->Forward()));
    if (own)
        own->SetEnabled(false);
}

SWL_TYPE(Turn, InjectedMono) {
    t.Field("_from", &Turn::_from);
    t.Field("_to", &Turn::_to);
    t.Field("_bezier", &Turn::_bezier);
    t.Field("dir", &Turn::dir);
}
