#pragma once
// The shop's picture of a skin: a unit drawn flat in the skin's colours, with its hat. The body's
// pieces take the primary colour, the hat's the secondary; each hat is a child group of _hats
// named after its shape, shown alone.
#include <string>

#include "engine/core/Reflect.h"
#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"

class SkinPreview : public engine::Behaviour {
    SWL_REFLECT(SkinPreview);

  public:
    void Show(const engine::Color& primary, const engine::Color& secondary, const std::string& hat);

  private:
    /// Every image below it is a piece of the body.
    engine::Ref<engine::Transform> _body;
    engine::Ref<engine::Transform> _hats;
};
