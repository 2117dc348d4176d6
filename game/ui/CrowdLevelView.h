#pragma once
// What the coins do, on the HUD: a small bar with the coins gathered towards the crowd's next
// level ("3/8", "MAX" at the last), which swells briefly with each coin, and, when the crowd
// levels up, a short text over the crowd that rises and fades ("LEVEL 2" over "+1 HP"). The
// crowd's levels themselves are Player's; this view only reads them, once per frame.
//
// The bar is hidden until play begins and again when the level ends, like the money panel.
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/flow/FinishLevelHandler.h"
#include "game/flow/StartMenu.h"
#include "game/framework/InjectedMono.h"

class Player;
class PlayerController;

class CrowdLevelView : public InjectedMono {
    SWL_REFLECT(CrowdLevelView);

  public:
    void OnSyncStart() override;
    void OnSyncAfterStart() override;
    void OnStart(const StartMenu::OnStartLevel& obj);
    void OnFinishLevel(const FinishLevelHandler::FinishSignal& obj);
    void LateUpdate() override;

    /// The popup's text for reaching a crowd level (1 is the crowd's level at the start) whose
    /// units have `hp` hit points, after `previousHp`.
    static std::string LevelUpText(int level, int hp, int previousHp);
    /// Share of the way from the last threshold reached to the next one, 1 past the last.
    float Share() const { return _share; }
    bool PopupShown() const { return _popup && _popup->GetGameObject()->ActiveSelf(); }

  private:
    void Refresh();
    void ShowPopup(int progress);
    void PlacePopup();

    engine::Ref<engine::GameObject> _root;      ///< the bar's panel
    engine::Ref<engine::RectTransform> _fill;   ///< the bar's fill, full width at creation
    engine::Ref<engine::Text> _count;           ///< "3/8"
    engine::Ref<engine::RectTransform> _popup;  ///< the rising text's panel, child of a full-screen element
    engine::Ref<engine::Text> _popupText;
    float _popupTime = 1.4f;    ///< seconds the popup shows
    float _rise = 140;          ///< canvas units the popup rises meanwhile
    float _popupHeight = 2.4f;  ///< world units above the crowd's lead where it starts
    float _pulse = 0.18f;       ///< extra scale of the bar right after a coin

    engine::Ref<Player> _player;
    engine::Ref<PlayerController> _crowd;
    float _fullWidth = 0;
    float _share = 0;
    int _seenProgress = 0;
    int _seenCoins = 0;
    int _hp = 1;
    double _popupStart = -1;
    double _pulseStart = -1;
};
