#pragma once
// The level caption: "LEVEL 7" (or "7" without the prefix), filled once when the scene starts.
#include "engine/core/Reflect.h"
#include "engine/ui/Graphic.h"
#include "game/framework/InjectedMono.h"

class LevelText : public InjectedMono {
    SWL_REFLECT(LevelText);

  public:
    void OnSyncStart() override;

  private:
    bool _usePrefix = true;
    engine::Ref<engine::Text> _text;
};
