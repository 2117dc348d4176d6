#pragma once
// One skin in the shop's grid: a swatch of its two colours, its name, and what it takes (a price,
// a level to reach) or that it is owned; a frame marks the skin selected for the preview and a
// tick the one the crowd wears.
#include <string>

#include "engine/core/Reflect.h"
#include "engine/ui/Graphic.h"

class SkinCell : public engine::Behaviour {
    SWL_REFLECT(SkinCell);

  public:
    enum class Offer { Worn, Owned, Affordable, TooDear, Locked };

    /// Writes the cell; `status` is its caption under the name.
    void Show(const engine::Color& primary, const engine::Color& secondary, const std::string& name,
              const std::string& status, Offer offer, bool selected);
    engine::Button* GetButton() const { return _button.Get(); }

  private:
    engine::Ref<engine::Image> _swatch;
    engine::Ref<engine::Image> _accent;
    engine::Ref<engine::Image> _frame;
    engine::Ref<engine::Text> _name;
    engine::Ref<engine::Text> _status;
    engine::Ref<engine::GameObject> _tick;
    engine::Ref<engine::GameObject> _lock;
    engine::Ref<engine::Button> _button;
};
