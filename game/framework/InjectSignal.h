#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "game/framework/InjectSignalHelper.h"

/// The scene's shared firing point for behaviours that are not injectable: fires through its
/// editor-set relay, exactly like a direct Fire on the bus. The first one created in a scene is
/// the current one until it is destroyed.
class InjectSignal : public engine::Behaviour {
    SWL_REFLECT(InjectSignal);

  public:
    /// The current access point, none when there is none.
    static InjectSignal* Instance() { return _injectSignal.Get(); }

    void Awake() override;

    template <class T>
    void Fire(T t) {
        // A missing relay is a scene error: logged, and the firer's step goes on.
        if (InjectSignalHelper* helper = _injectSignalHelper.Get())
            helper->Fire(std::move(t));
        else
            engine::Log::Errorf("InjectSignal on '{}' has no InjectSignalHelper", GetGameObject()->GetName());
    }

  private:
    engine::Ref<InjectSignalHelper> _injectSignalHelper;
    static engine::Ref<InjectSignal> _injectSignal;
};
