#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

class InjectedMono;
class SignalBus;

/// One object that a field marked In may receive: a scene behaviour or a plain service (the bus),
/// with its run-time type, which must equal the field's declared type exactly.
struct Injection {
    const engine::TypeInfo* type = nullptr;
    engine::Ref<engine::Component> component;  ///< set for behaviours
    void* plain = nullptr;                     ///< set for plain services
};

/// Fills marked fields and (un)subscribes marked handlers, from the type registry. No state.
class GeneralInstaller {
  public:
    /// Fields of the behaviour's own class first, then of each base class. In looks in
    /// `injection`; Get on the behaviour's object; GetChild on it and its descendants; Find in
    /// the loaded scene.
    void Inject(InjectedMono* to, const std::vector<Injection>& injection) const;
    /// Every method marked Sub that the class declares (any visibility) or inherits (non-private).
    void SubscribeSignals(SignalBus& signalBus, InjectedMono* to) const;
    void UnSubscribeSignals(SignalBus& signalBus, InjectedMono* to) const;

  private:
    template <class F>
    static void EachSubMethod(InjectedMono* to, F&& f);
};
