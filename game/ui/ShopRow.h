#pragma once
// One upgrade's row in the shop: its level, what it gives now, and the buy button with the next
// level's price. A button the player cannot afford is greyed out and says how much is missing;
// at the top level it says so and takes no taps.
#include <string>

#include "engine/core/Reflect.h"
#include "engine/core/Routine.h"
#include "engine/ui/Graphic.h"

class ShopRow : public engine::Behaviour {
    SWL_REFLECT(ShopRow);

  public:
    static constexpr engine::Color kAffordable{0.2f, 0.8f, 0.42f, 1};
    static constexpr engine::Color kAffordableEdge{0.11f, 0.56f, 0.28f, 1};
    static constexpr engine::Color kDisabled{0.74f, 0.76f, 0.8f, 1};
    static constexpr engine::Color kDisabledEdge{0.55f, 0.58f, 0.64f, 1};

    /// Paints a button face and its edge as one that can (or cannot) be pressed. The button stays
    /// pressable, so a tap on a grey one is heard and does nothing.
    static void Paint(engine::Image* face, engine::Image* edge, bool enabled);

    /// The row's upgrade, as the shop numbers its kinds (0 start crowd, 1 income, 2 power).
    int Kind() const { return _kind; }
    /// Writes the row. `price` -1: the top level.
    void Show(int level, int maxLevel, int price, int money, const std::string& effect);
    /// A short swell of the level label after a purchase.
    void Celebrate();
    engine::Button* GetButton() const { return _button.Get(); }

  private:
    engine::Routine Swell();

    int _kind = 0;
    engine::Ref<engine::Text> _level;
    engine::Ref<engine::Text> _effect;
    engine::Ref<engine::Text> _price;
    engine::Ref<engine::Image> _face;
    engine::Ref<engine::Image> _edge;
    engine::Ref<engine::Button> _button;
};
