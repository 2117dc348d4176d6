#pragma once
// The shop, opened from the start menu's shop button and closed back to it: the three upgrades
// with their levels and prices, the skins in a grid with a preview of the one selected, and the
// player's money, which counts down after a purchase. It also puts the chosen skin on the crowd
// when the scene starts and when the player wears another one.
#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"
#include "game/crowd/UnitSkin.h"
#include "game/flow/StartMenu.h"
#include "game/framework/InjectedMono.h"

class MoneySystem;
class ShopSystem;
class ShopRow;
class SkinCell;
class SkinPreview;
struct SkinDef;

class ShopView : public InjectedMono {
    SWL_REFLECT(ShopView);

  public:
    /// Hides the panel, makes the skin grid and dresses the crowd in the chosen skin.
    void OnSyncStart() override;
    /// Counts the shown money toward the money held.
    void Update() override;
    void OnDisable() override;
    /// Play has begun: the shop and its button go away until the next scene.
    void OnStart(const StartMenu::OnStartLevel& obj);

    /// Wired to the start menu's shop button.
    void Open();
    /// Wired to the panel's close button.
    void Close();
    bool IsOpen() const { return _open; }

    /// Wired to each upgrade row's button, with the row's kind.
    void BuyUpgrade(int kind);
    /// Shows the skin of that index in the preview and offers it below.
    void SelectSkin(int index);
    /// Wired to the skin button: buys the selected skin when it can, then wears it.
    void SkinAction();

    int Selected() const { return _selected; }
    /// The money the panel shows now (counting toward the money held after a purchase).
    int ShownMoney() const;
    const std::vector<engine::Ref<SkinCell>>& Cells() const { return _cells; }

    /// The crowd's look for a skin of the shop; the first skin is the crowd's own.
    static UnitLook LookOf(const SkinDef& skin, bool authored);

  private:
    void Refresh();
    void Wear();
    void Celebrate();

    engine::Ref<ShopSystem> _shop;
    engine::Ref<MoneySystem> _money;
    engine::Ref<engine::GameObject> _view;
    /// The shop button, shown with the start menu.
    engine::Ref<engine::GameObject> _openButton;
    engine::Ref<engine::Text> _moneyText;
    engine::Ref<ShopRow> _startCrowd;
    engine::Ref<ShopRow> _income;
    engine::Ref<ShopRow> _power;
    engine::Ref<SkinCell> _cellTemplate;
    engine::Ref<engine::Transform> _grid;
    engine::Ref<SkinPreview> _preview;
    engine::Ref<engine::Text> _skinName;
    engine::Ref<engine::Text> _skinButtonLabel;
    engine::Ref<engine::Image> _skinButtonFace;
    engine::Ref<engine::Image> _skinButtonEdge;
    /// Cell spacing in the grid and cells per row.
    engine::Vector2 _cellStep{240, 250};
    int _columns = 4;

    std::vector<engine::Ref<SkinCell>> _cells;
    int _selected = 0;
    bool _open = false;
    double _shownMoney = 0;
    double _countFrom = 0;
    double _countStart = -1;
};
