#pragma once
#include "game/framework/InjectedMono.h"

/// An injectable behaviour that lives outside the system object and still joins the container's
/// injection list (the scene's camera handler, for one).
class SingleMono : public InjectedMono {
    SWL_REFLECT(SingleMono);

  public:
    ~SingleMono() override = 0;
};
