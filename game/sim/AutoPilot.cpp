#include "game/sim/AutoPilot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/crowd/Main.h"
#include "game/crowd/PlayerController.h"
#include "game/track/Appendor.h"
#include "game/track/BonusBase.h"
#include "game/track/Coin.h"
#include "game/track/Divider.h"
#include "game/track/EnemyPlatform.h"
#include "game/track/Factor.h"
#include "game/track/Move.h"
#include "game/track/Obstacle.h"
#include "game/track/Reducer.h"
#include "game/track/RootBonus.h"
#include "game/track/Rotate.h"

std::shared_ptr<AutoPilot> AutoPilot::Install(std::function<void(int)> onCountChanged) {
    auto bot = std::make_shared<AutoPilot>();
    bot->onCountChanged = std::move(onCountChanged);
    engine::Input::SetSource(bot);
    return bot;
}

int AutoPilot::Predict(const BonusBase& gate, int count) {
    const std::int64_t n = count;
    const std::int64_t c = gate.Operand();
    std::int64_t result = n;
    if (dynamic_cast<const Appendor*>(&gate))
        result = c > 0 ? n + c : n;
    else if (dynamic_cast<const Reducer*>(&gate))
        result = c > 0 ? n - c : n;
    else if (dynamic_cast<const Factor*>(&gate))
        result = c > 1 ? n * c : n;
    else if (dynamic_cast<const Divider*>(&gate))
        result = (c != 0 && n / c > 0) ? n - n / c : n;
    result = std::clamp<std::int64_t>(result, 0, std::max<std::int64_t>(n, PlayerController::kMaxUnits));
    return static_cast<int>(result);
}

void AutoPilot::FindScene() {
    _controller.Reset(engine::World::Get().FindObjectOfType<PlayerController>());
    _groups.clear();
    _choices.clear();
    _started = false;
    _tapping = false;
    _sceneFrame = 0;
    _lastCount = -1;
    _coins.clear();
    _hazards.clear();
    _scannedAt = -1;
    if (!_controller)
        return;
    for (RootBonus* g : engine::World::Get().FindObjectsOfType<RootBonus>())
        _groups.emplace_back(g);
}

void AutoPilot::ScanTrack() {
    if (_scannedAt >= 0 && _sceneFrame - _scannedAt < kRescanFrames)
        return;
    _scannedAt = _sceneFrame;
    _coins.clear();
    _hazards.clear();
    for (Coin* coin : engine::World::Get().FindObjectsOfType<Coin>())
        _coins.emplace_back(coin);
    for (Obstacle* hazard : engine::World::Get().FindObjectsOfType<Obstacle>())
        if (!dynamic_cast<EnemyPlatform*>(hazard))
            _hazards.emplace_back(hazard);
}

namespace {
// What a fresh search of the scene would have found: a listed piece since destroyed or switched
// off is left out.
template <class T>
T* Present(const engine::Ref<T>& ref) {
    T* t = ref.Get();
    return t && t->GetGameObject()->ActiveInHierarchy() ? t : nullptr;
}
}  // namespace

void AutoPilot::Start(engine::InputFrame& state) {
    // The start menu takes a tap, as from a finger.
    state.pointerHeld = true;
    state.pointerPressedSinceLast = true;
    state.pointerPosition = _pointer;
    _tapping = true;
}

namespace {
// Track elements beside the current stretch (after a bend) are not on the way.
constexpr float kStretchHalfWidth = 4.0f;
// Half the crowd's width (three units a row) and a little room.
constexpr float kCrowdHalfWidth = 0.75f;

// Sideways reach of a hazard in the track point's frame: [lo, hi] of x, and its depth [near, far]
// of z. A rotating hazard sweeps the circle of its visual's reach; a moving one the span of its
// waypoints grown by its visual.
bool HazardReach(const Obstacle& hazard, const engine::Transform& root, float& lo, float& hi, float& nearZ,
                 float& farZ) {
    const engine::Transform* visual = hazard.GetVisual();
    if (!visual)
        return false;
    float half = 0.5f;
    for (const auto* box : visual->GetGameObject()->GetComponentsInChildren<engine::BoxCollider>()) {
        const engine::Vector3 s = box->GetSize();
        half = std::max(half, dynamic_cast<const Rotate*>(&hazard) ? 0.5f * std::hypot(s.x, s.z)
                                                                   : 0.5f * std::max(s.x, s.z));
    }
    std::vector<engine::Vector3> points{root.InverseTransformPoint(hazard.GetTransform()->GetPosition()),
                                        root.InverseTransformPoint(visual->GetPosition())};
    const engine::Transform* t = hazard.GetTransform();
    if (dynamic_cast<const Move*>(&hazard) && t->ChildCount() > 1) {
        const engine::Transform* path = t->GetChild(1);
        for (int i = 0; i < path->ChildCount(); ++i)
            points.push_back(root.InverseTransformPoint(path->GetChild(i)->GetPosition()));
    }
    lo = nearZ = std::numeric_limits<float>::max();
    hi = farZ = std::numeric_limits<float>::lowest();
    for (const engine::Vector3& p : points) {
        lo = std::min(lo, p.x - half);
        hi = std::max(hi, p.x + half);
        nearZ = std::min(nearZ, p.z - half);
        farZ = std::max(farZ, p.z + half);
    }
    return true;
}
}  // namespace

bool AutoPilot::Flying(PlayerController& pc) {
    Main* main = pc.GetMain();
    if (!main)
        return false;
    const engine::Vector3 local = main->GetTransform()->GetLocalPosition();
    // Back on the ground the lead walks up to within 0.1 of the track point before the run goes on.
    return std::fabs(local.y) > 0.15f || std::fabs(local.z) > 0.15f;
}

bool AutoPilot::GateTarget(PlayerController& pc, float leadX, float& x, float& ahead) {
    engine::Transform* root = pc.GetRootMain();
    Main* main = pc.GetMain();
    if (!root || !main)
        return false;
    const float leadZ = main->GetTransform()->GetLocalPosition().z;
    const int count = pc.GetCountUnits();
    // The nearest group ahead whose gates still react.
    RootBonus* next = nullptr;
    float nextZ = 0;
    for (const auto& g : _groups) {
        RootBonus* group = g.Get();
        if (!group)
            continue;
        bool live = false;
        for (const auto& gate : group->Gates())
            live = live || (gate && gate->IsActive());
        if (!live)
            continue;
        // Gates face along their stretch of track: a group turned away is on another stretch
        // (seen across a bend, or while the crowd is still turning).
        if (glm::dot(group->GetTransform()->Forward(), root->Forward()) < 0.9f)
            continue;
        const engine::Vector3 local = root->InverseTransformPoint(group->GetTransform()->GetPosition());
        if (local.z < leadZ - 0.5f || std::fabs(local.x) > kStretchHalfWidth)
            continue;
        if (!next || local.z < nextZ) {
            next = group;
            nextZ = local.z;
        }
    }
    if (!next)
        return false;
    BonusBase* best = nullptr;
    int bestCount = -1;
    float bestX = 0;
    for (const auto& g : next->Gates()) {
        BonusBase* gate = g.Get();
        if (!gate || !gate->IsActive())
            continue;
        const int predicted = Predict(*gate, count);
        const float gx = root->InverseTransformPoint(gate->GetTransform()->GetPosition()).x;
        // The worse player ranks a gate by how few units it leaves, a wipe-out last.
        const int rank =
            pickWorse ? (predicted > 0 ? PlayerController::kMaxUnits - predicted : -1) : predicted;
        const int bestRank =
            pickWorse ? (bestCount > 0 ? PlayerController::kMaxUnits - bestCount : -1) : bestCount;
        if (!best || rank > bestRank ||
            (rank == bestRank && std::fabs(gx - leadX) < std::fabs(bestX - leadX))) {
            best = gate;
            bestCount = predicted;
            bestX = gx;
        }
    }
    if (!best)
        return false;
    if (_choices.empty() || _choices.back().group.Raw() != next) {
        Choice c{engine::Ref<RootBonus>(next), engine::Ref<BonusBase>(best), count, bestCount};
        _choices.push_back(c);
        if (onGateChosen)
            onGateChosen(c);
    }
    x = bestX;
    ahead = nextZ - leadZ;
    return true;
}

bool AutoPilot::CoinTarget(PlayerController& pc, float& x) const {
    engine::Transform* root = pc.GetRootMain();
    Main* main = pc.GetMain();
    if (!root || !main)
        return false;
    const float leadZ = main->GetTransform()->GetLocalPosition().z;
    const float limit = pc.GetLimitOfsetMove() - 0.05f;
    bool found = false;
    float nearest = 0;
    for (const auto& ref : _coins) {
        Coin* coin = Present(ref);
        if (!coin || coin->IsTaken())
            continue;
        const engine::Vector3 local = root->InverseTransformPoint(coin->GetTransform()->GetPosition());
        const float ahead = local.z - leadZ;
        if (ahead < 0.3f || ahead > 12.0f || std::fabs(local.x) > limit)
            continue;
        if (!found || ahead < nearest) {
            found = true;
            nearest = ahead;
            x = local.x;
        }
    }
    return found;
}

float AutoPilot::AvoidHazards(PlayerController& pc, float x) const {
    engine::Transform* root = pc.GetRootMain();
    Main* main = pc.GetMain();
    if (!root || !main)
        return x;
    const float leadZ = main->GetTransform()->GetLocalPosition().z;
    // The crowd trails its lead by one diameter a row.
    const float tail = static_cast<float>(pc.UnitsLines().size()) * pc.GetDiameter() + 1.0f;
    const float limit = pc.GetLimitOfsetMove() - 0.05f;
    for (const auto& ref : _hazards) {
        Obstacle* hazard = Present(ref);
        if (!hazard)
            continue;
        float lo = 0, hi = 0, nearZ = 0, farZ = 0;
        if (!HazardReach(*hazard, *root, lo, hi, nearZ, farZ))
            continue;
        if (nearZ > leadZ + 10.0f || farZ < leadZ - tail || hi < -kStretchHalfWidth - 2 ||
            lo > kStretchHalfWidth + 2)
            continue;
        lo -= kCrowdHalfWidth;
        hi += kCrowdHalfWidth;
        if (x <= lo || x >= hi)
            continue;
        // Out of reach on the nearer side that the road leaves room on.
        const bool leftFits = lo >= -limit, rightFits = hi <= limit;
        if (leftFits && (!rightFits || x - lo <= hi - x))
            x = lo;
        else if (rightFits)
            x = hi;
        else
            x = (lo + limit) > (limit - hi) ? -limit : limit;
    }
    return x;
}

float AutoPilot::TargetX(PlayerController& pc, float leadX) {
    // A gate group close ahead comes first, then the coins; the hazards overrule both.
    float gateX = 0, gateAhead = 0, coinX = 0;
    ScanTrack();
    const bool gate = GateTarget(pc, leadX, gateX, gateAhead);
    const bool coin = CoinTarget(pc, coinX);
    float x = 0;
    if (gate && (gateAhead < 8.0f || !coin))
        x = gateX;
    else if (coin)
        x = coinX;
    x = AvoidHazards(pc, x);
    const float limit = pc.GetLimitOfsetMove() - 0.05f;
    return std::clamp(x, -limit, limit);
}

void AutoPilot::Sample(long long, engine::InputFrame& state) {
    engine::World* world = engine::World::Current();
    state = engine::InputFrame{};
    if (!world)
        return;
    const int w = std::max(1, engine::Screen::Width());
    const int h = std::max(1, engine::Screen::Height());
    const engine::Vector2 centre(static_cast<float>(w) * 0.5f, static_cast<float>(h) * 0.3f);
    if (!_controller)
        FindScene();
    PlayerController* pc = _controller.Get();
    if (!pc) {
        _held = false;
        return;
    }
    ++_sceneFrame;
    const int count = pc->GetCountUnits();
    if (count != _lastCount) {
        _lastCount = count;
        if (onCountChanged)
            onCountChanged(count);
    }
    if (!_started) {
        if (_tapping) {
            // Second half of the tap; the start menu starts the crowd on the release.
            state.pointerPosition = _pointer;
            state.pointerReleasedSinceLast = true;
            _tapping = false;
            _started = true;
            return;
        }
        _pointer = centre;
        // The scene's first frames belong to its start-up; the menu shows one frame
        // later.
        if (_sceneFrame >= 3)
            Start(state);
        return;
    }
    Main* main = pc->GetMain();
    if (!main)
        return;
    const float leadX = main->GetTransform()->GetLocalPosition().x;
    // In the air the finger steers with the jump's sensitivity and must keep inside its limit: a
    // step that reaches it is dropped whole. The landing's middle is the target there.
    const bool flying = Flying(*pc);
    const float target = flying ? 0.0f : TargetX(*pc, leadX);
    float step = std::clamp(target - leadX, -maxStep, maxStep);
    if (flying) {
        const float limit = pc->GetLimitOfsetFly();
        if (!(-limit < leadX + step && leadX + step < limit))
            step = 0;
    }
    const float sensitivity = flying ? pc->GetSensitivityFly() : pc->GetSensitivityMove();
    const float pixels = step / std::max(1e-4f, sensitivity) * static_cast<float>(w);
    const engine::Vector2 next(_pointer.x + pixels, _pointer.y);
    if (!_held || next.x < 0 || next.x > static_cast<float>(w)) {
        // Put the finger down (again) near the middle: the frame of the touch moves
        // nothing.
        if (_held) {
            state.pointerReleasedSinceLast = true;
            state.pointerPosition = _pointer;
            _held = false;
            return;
        }
        _pointer = centre;
        state.pointerHeld = true;
        state.pointerPressedSinceLast = true;
        state.pointerPosition = _pointer;
        _held = true;
        return;
    }
    if (std::fabs(pixels) >= 0.5f)
        _pointer = next;
    state.pointerHeld = true;
    state.pointerPosition = _pointer;
}
