#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Object.h"

class PlayerController;
class RootBonus;
class BonusBase;
class Coin;
class Obstacle;

/// A steering bot for unattended runs (`--autoplay`) and level tests. It plays
/// through the same input path as a finger: it is the engine's input source,
/// holding the pointer down and dragging it sideways. Gate group by gate group,
/// it steers toward the gate that leaves the larger crowd; between gates it picks up the coins
/// ahead, it keeps clear of the hazards' reach, and in the air it steers toward the landing's
/// middle with the jump's own sensitivity and within the jump's limit.
///
/// It starts the level as a player does: it taps the start menu.
class AutoPilot : public engine::InputSource {
  public:
    /// What the bot decided for one gate group.
    struct Choice {
        engine::Ref<RootBonus> group;
        engine::Ref<BonusBase> gate;
        int countBefore = 0;
        int predicted = 0;
    };

    /// Largest sideways step of the lead per frame, in scene units (how fast the
    /// finger drags).
    float maxStep = 0.08f;
    /// A poor player: steers toward the gate that leaves the smaller crowd, short
    /// of one that would wipe the crowd out, so the run still reaches the end.
    bool pickWorse = false;

    /// Called with the crowd's size each time it changes (and once when a crowd
    /// is first seen).
    std::function<void(int count)> onCountChanged;
    /// Called when the bot picks a gate of a group.
    std::function<void(const Choice& choice)> onGateChosen;

    /// Installs a new bot as the engine's input source and returns it.
    static std::shared_ptr<AutoPilot> Install(std::function<void(int count)> onCountChanged = {});

    /// The crowd this gate would leave from a crowd of `count` (gate arithmetic,
    /// with the crowd's size bound).
    static int Predict(const BonusBase& gate, int count);

    void Sample(long long frame, engine::InputFrame& state) override;

    const std::vector<Choice>& Choices() const { return _choices; }
    int LastCount() const { return _lastCount; }

  private:
    void FindScene();
    /// Lists the track's coins and hazards again when the last list is `kRescanFrames` old.
    void ScanTrack();
    void Start(engine::InputFrame& state);
    /// Root-frame x the lead should reach now.
    float TargetX(PlayerController& pc, float leadX);
    /// The nearest gate group ahead on this stretch of track: the x of its best gate and how far
    /// ahead it is; false when none is left.
    bool GateTarget(PlayerController& pc, float leadX, float& x, float& ahead);
    /// The x of the nearest coin ahead within reach; false when none.
    bool CoinTarget(PlayerController& pc, float& x) const;
    /// `x`, moved out of the reach of the hazards about to meet the crowd.
    float AvoidHazards(PlayerController& pc, float x) const;
    /// Whether the crowd is in the air (its lead has left the track point's line).
    static bool Flying(PlayerController& pc);

    engine::Ref<PlayerController> _controller;
    std::vector<engine::Ref<RootBonus>> _groups;
    // A search of the scene visits every object of the crowd too: done each frame, it cost a big
    // crowd's run more than the game itself, and even twice a second a fifth of a 1,000-unit run.
    // Track pieces are placed as a level starts, so the list made as the run begins has them all;
    // a piece made later is seen within five seconds.
    static constexpr long long kRescanFrames = 300;
    std::vector<engine::Ref<Coin>> _coins;
    std::vector<engine::Ref<Obstacle>> _hazards;
    long long _scannedAt = -1;
    std::vector<Choice> _choices;
    long long _sceneFrame = 0;
    bool _started = false;
    bool _tapping = false;
    bool _held = false;
    engine::Vector2 _pointer{0, 0};
    int _lastCount = -1;
};
