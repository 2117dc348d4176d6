#pragma once
// The bot that plays the whole loop for unattended runs (`--autoplay`): it is the engine's input
// source, leaves the start tap and the steering to the steering bot, and presses the level-end
// panel's button through the pointer, as a finger would, once the panel has been seen for a
// moment. It reports each level's end.
#include <functional>
#include <memory>

#include "engine/core/Input.h"
#include "engine/core/Object.h"
#include "game/sim/AutoPilot.h"

class FinishLevelHandler;
class FinishView;

class FlowPilot : public engine::InputSource {
  public:
    struct LevelResult {
        int level = 0;  ///< the level number the player saw
        bool won = false;
        int crowd = 0;  ///< the crowd's size at the end of the track (before a boss fight's merge)
        int money = 0;  ///< the player's money on the panel (after a win's pay)
    };

    /// Frames the panel stays on screen before the bot presses its button.
    int panelFrames = 75;
    std::function<void(const LevelResult&)> onLevelEnd;

    FlowPilot();
    /// Installs a new bot as the engine's input source and returns it.
    static std::shared_ptr<FlowPilot> Install(std::function<void(const LevelResult&)> onLevelEnd = {});

    void Sample(long long frame, engine::InputFrame& state) override;

    AutoPilot& Steering() { return *_steering; }
    /// Another player for the run itself (a poorer or a random one); null brings the steering bot back.
    /// The panels are still pressed by this bot.
    void SetPlayer(std::shared_ptr<engine::InputSource> player) { _player = std::move(player); }
    int LevelsEnded() const { return _levelsEnded; }

  private:
    void Reset();

    std::shared_ptr<AutoPilot> _steering;
    std::shared_ptr<engine::InputSource> _player;
    engine::Ref<FinishLevelHandler> _handler;
    engine::Ref<FinishView> _panel;
    // Found once per level: a search of the scene each frame visits every unit of the crowd.
    engine::Ref<PlayerController> _crowd;
    LevelResult _result;
    bool _ended = false;
    bool _reported = false;
    int _panelFrame = 0;
    int _levelsEnded = 0;
    bool _held = false;
};
