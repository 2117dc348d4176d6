#pragma once
// The start menu of a level scene: the crowd stands still until the first release of a tap, which
// fires OnStartLevel on the scene's bus; the menu then hides for good. Taps on the menu's own
// controls (the shop) do not count.
#include <functional>

#include "engine/core/Reflect.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "game/framework/ISignal.h"
#include "game/framework/InjectedMono.h"

class StartMenu : public InjectedMono {
    SWL_REFLECT(StartMenu);

  public:
    /// The player tapped to start the level.
    struct OnStartLevel : ISignal {};

    /// Shows the menu panel one frame after the scene starts.
    void Start() override;
    /// The tap test: a release of the primary pointer starts the level, unless it or the press
    /// before it is over a UI element (a control there handles its own tap; one wired to OnClick
    /// would start twice, and one that closes a panel would start the level under it).
    void Update() override;

    /// Starts the level: the press feedback, then OnStartLevel, the panel and the menu hidden.
    /// Later calls are ignored.
    void OnClick();
    engine::Routine SquashRoutine(std::function<void()> callBack);

    bool IsTap = true;

  private:
    engine::Routine Opening();

    engine::Ref<engine::GameObject> _view;
    engine::Ref<engine::Transform> _squashObject;
    bool _clicked = false;
    bool _pressOnUi = false;
};
