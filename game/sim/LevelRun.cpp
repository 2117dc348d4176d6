/*
 * Plays one level from load to end without a screen and measures it. PlayLevel sets up input,
 * preferences and a fresh world in that order, loads the scene, then ticks it at a fixed step
 * while the bot supplies the pointer. An Observer on the level's signal bus notes start, boss,
 * losses and finish, and TrackEnd decides the end where no boss is placed. The figures land in a
 * RunResult, which can be compared and turned into JSON and back.
 */
#include "game/sim/LevelRun.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/crowd/Main.h"
#include "game/crowd/Player.h"
#include "game/crowd/PlayerController.h"
#include "game/crowd/Unit.h"
#include "game/flow/FinishLevelHandler.h"
#include "game/flow/StartMenu.h"
#include "game/framework/HazardSignal.h"
#include "game/framework/MonoDI.h"
#include "game/framework/MutantSignal.h"
#include "game/framework/SignalBus.h"
#include "game/services/ShopSystem.h"
#include "game/sim/Bots.h"
#include "game/track/Mutant.h"

namespace sim {
namespace {

// A fixed step, independent of the real clock, so a slow machine plays the same frames as a fast
// one.
constexpr float kFrame = 1.0f / 60.0f;

// Listens on the level's bus for what decides a run.
struct Observer {
    bool started = false;
    double startTime = 0;
    bool finished = false;
    bool win = false;
    int points = 0;
    double finishTime = 0;
    bool bossEngaged = false;
    int crowdAtBoss = 0;
    int hazardLosses = 0;
    engine::Ref<PlayerController> controller;

    // A controller that is gone counts as an empty crowd, so the frame loop can ask at any time.
    int Count() const {
        const PlayerController* pc = controller.Get();
        return pc ? pc->GetCountUnits() : 0;
    }
    // Only the first start counts; a later signal would move the zero point of the duration and
    // the samples.
    void OnStart(const StartMenu::OnStartLevel&) {
        if (started)
            return;
        started = true;
        startTime = engine::World::Get().GetTime().time;
    }
    void OnFinish(const FinishLevelHandler::FinishSignal& s) {
        if (finished)
            return;  // like the level's own handler, only the first end counts
        finished = true;
        win = s.IsWin;
        points = s.AmountOfPoints;
        finishTime = engine::World::Get().GetTime().time;
    }
    // Losses before the start or after the finish are left out, as they have no part in the
    // result.
    void OnHazard(const HazardSignal&) {
        if (started && !finished)
            ++hazardLosses;
    }
    // The first signal that is not a death marks the boss fight, and the crowd is counted at that
    // moment. Later signals must not replace the figure with the crowd as the fight shrinks it.
    void OnMutant(const MutantSignal& s) {
        if (s.isDied || bossEngaged)
            return;
        bossEngaged = true;
        crowdAtBoss = Count();
    }
};

// Units still standing in a crowd's rows or on a platform (not dropped, not dead) but below the floor.
int UnitsBelowTheFloor(engine::World& world) {
    int below = 0;
    for (const Unit* u : world.FindObjectsOfType<Unit>())
        if (!u->IsDied() && u->GetTransform()->GetParent() && u->GetTransform()->GetPosition().y < -1.5f)
            ++below;
    return below;
}

}  // namespace

// Collects one axis-aligned world box for each mesh whose object name begins with "Track". It
// reads the world once, so it must be built after the scene has loaded, and it does not follow
// pieces that move later.
TrackEnd::TrackEnd() {
    for (engine::MeshRenderer* r : engine::World::Get().FindObjectsOfType<engine::MeshRenderer>()) {
        engine::GameObject* go = r->GetGameObject();
        if (go->GetName().rfind("Track", 0) != 0)
            continue;
        const engine::Transform* t = go->GetTransform();
        // Starts inside out, with the minimum at the largest float and the maximum at the lowest,
        // so the first corner sets both.
        Box b{engine::Vector3(std::numeric_limits<float>::max()),
              engine::Vector3(-std::numeric_limits<float>::max())};
        // The three low bits of i choose the sides of a unit cube: i = 5 has bits 0 and 2 set and
        // gives (0.5, -0.5, 0.5). All eight corners are needed because a turned piece can have its
        // extremes at any of them.
        for (int i = 0; i < 8; ++i) {
            const engine::Vector3 corner((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f,
                                         (i & 4) ? 0.5f : -0.5f);
            const engine::Vector3 p = t->TransformPoint(corner);
            b.min = glm::min(b.min, p);
            b.max = glm::max(b.max, p);
        }
        _boxes.push_back(b);
    }
}

// Call it every frame with rising time, since it remembers when the point left the track. Height
// is not looked at, so a jump over a piece still counts as on it. With no boxes at all, the point
// counts as on the track and the answer stays false.
bool TrackEnd::Passed(const engine::Vector3& p, double now) {
    constexpr float margin = 0.5f;
    bool on = _boxes.empty();
    for (const Box& b : _boxes)
        on = on || (p.x >= b.min.x - margin && p.x <= b.max.x + margin && p.z >= b.min.z - margin &&
                    p.z <= b.max.z + margin);
    if (on) {
        // Back on a piece, the wait starts afresh, so gaps crossed in under 3 s do not end the
        // run. Leaving at 40 s gives true from 43 s, but touching a piece at 42 s cancels that.
        _offSince = -1;
        return false;
    }
    if (_offSince < 0)
        _offSince = now;
    return now - _offSince >= 3.0;
}

// Compares everything except wallSeconds, which depends on the machine. Times are compared
// exactly, because two runs of one plan should match to the last bit.
bool RunResult::SameAs(const RunResult& o) const {
    return level == o.level && bot == o.bot && seed == o.seed && outcome == o.outcome && error == o.error &&
           reachedBoss == o.reachedBoss && crowdStart == o.crowdStart && crowdAtBoss == o.crowdAtBoss &&
           crowdPeak == o.crowdPeak && fellThrough == o.fellThrough && duration == o.duration &&
           coins == o.coins && money == o.money && points == o.points && hazardLosses == o.hazardLosses &&
           frames == o.frames && crowd == o.crowd;
}

// Problems in the setup come back as a result with outcome "error" and a reason, so one bad plan
// does not stop a batch. Level, bot and seed are filled in first, which lets such a result still
// be matched to its plan.
RunResult PlayLevel(const RunPlan& plan) {
    const auto wallStart = std::chrono::steady_clock::now();
    RunResult result;
    result.level = plan.level;
    result.bot = plan.bot;
    result.seed = plan.seed;
    auto fail = [&](std::string why) {
        result.outcome = "error";
        result.error = std::move(why);
        return result;
    };

    engine::Input::Reset();
    engine::Screen::SetSize(1080, 1920);  // a phone held upright
    // The level is mixed into the bot's seed so that one seed does not give the same finger on
    // every level. The product may wrap, which is well defined for unsigned numbers.
    auto bot = MakeBot(plan.bot, plan.seed * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(plan.level));
    if (!bot)
        return fail("unknown bot " + plan.bot);

    engine::WorldSettings settings;
    settings.assetRoot = plan.assets;
    settings.seed = plan.seed;
    engine::World world(settings);
    if (!world.LoadSceneList())
        return fail("no scene list in " + plan.assets);
    // Index 0 is refused, because levels start at 1.
    if (plan.level < 1 || plan.level >= world.SceneCountInBuildSettings())
        return fail("level " + std::to_string(plan.level) + " is not in the scene list");

    // The level as the player who reached it sees it.
    engine::Prefs::SetInt("CurrentScene", plan.level);
    engine::Prefs::SetInt("TotalFinishedScenes", plan.level);
    if (plan.money > 0)
        engine::Prefs::SetInt("PlayerMoney", plan.money);
    // Upgrades are stored only when at least one is set, and then all kinds are written, zeros
    // included.
    if (plan.upgrades != std::array<int, 3>{}) {
        ShopCore& shop = ShopSystem::Core();
        for (int k = 0; k < UpgradeKindCount; ++k)
            shop.Store().SaveInt(static_cast<std::uint16_t>(ShopCore::Ids::LevelBase + k),
                                 plan.upgrades[static_cast<std::size_t>(k)]);
    }
    // Read after the plan's money has been stored, so the difference taken at the end holds what
    // the run earned and not what it was given.
    const int moneyBefore = engine::Prefs::GetInt("PlayerMoney", 0);

    engine::Input::SetSource(bot);
    // A plan may bring its own scene, yet it is loaded under the plan's level number. This is how
    // a layout is tried before it stands in the scene list.
    const std::string& entry = plan.scene.empty() ? world.SceneList()[plan.level] : plan.scene;
    if (!world.LoadSceneNow(entry, plan.level))
        return fail("scene " + entry + " did not load: " +
                    (world.SceneLoadErrors().empty() ? std::string("no reason given")
                                                     : world.SceneLoadErrors().front()));
    bool sceneChanged = false;
    // Set after the first load, so the flag means that the level flow has loaded another scene.
    world.onSceneLoaded = [&](engine::Scene&) { sceneChanged = true; };

    Observer obs;
    obs.controller.Reset(world.FindObjectOfType<PlayerController>());
    if (!obs.controller)
        return fail("the level has no crowd");
    MonoDI* di = MonoDI::Instance();
    if (!di)
        return fail("the level has no container");
    // The bus belongs to the level's container, so subscribing has to wait for the load, and it
    // has to come before the first tick or an early signal would be missed.
    SignalBus& bus = di->GetSignalBus();
    bus.Sub(&obs, &Observer::OnStart);
    bus.Sub(&obs, &Observer::OnFinish);
    bus.Sub(&obs, &Observer::OnMutant);
    bus.Sub(&obs, &Observer::OnHazard);
    // A level ends by itself where a boss is placed; every level carries the level-end panels.
    const bool hasEnd = world.FindObjectOfType<Mutant>(true) != nullptr;
    const bool hasMenu = world.FindObjectOfType<StartMenu>(true) != nullptr;
    TrackEnd track;

    double nextSample = 0;
    bool trackEnded = false;
    // The time limit in frames, rounded up. It counts from the first tick, so time spent in the
    // start menu uses it up too.
    const long long maxFrames = static_cast<long long>(std::ceil(plan.maxSeconds / kFrame));
    for (long long frame = 0;; ++frame) {
        world.Tick(kFrame);
        result.frames = frame + 1;
        if (sceneChanged)
            break;  // the level flow moved on (a panel button); the run is over
        // Where a level has no start menu, the release of the first tap starts it, as the menu would.
        if (!obs.started && !hasMenu && engine::Input::PointerUp())
            bus.Fire(StartMenu::OnStartLevel{});
        const double now = world.GetTime().time;
        const int count = obs.Count();
        // Looks through all units, so it runs every 30th frame, half a second of game time, and
        // the worst count is kept.
        if (frame % 30 == 0)
            result.fellThrough = std::max(result.fellThrough, UnitsBelowTheFloor(world));
        if (!obs.started) {
            // Overwritten each frame until the start, which leaves the crowd as it was last seen
            // before the run began.
            result.crowdStart = count;
        } else {
            result.crowdPeak = std::max(result.crowdPeak, count);
            if (!obs.finished && !trackEnded) {
                // Samples are tied to game time and not to frames: with sampleEvery at 0.5 they
                // fall at 0, 0.5, 1.0 s and so on, and the loop catches up if a frame spans
                // several. The tiny slack keeps rounding from pushing a sample to the next frame.
                // sampleEvery must be above zero, or the loop would not end.
                while (now - obs.startTime + 1e-9 >= nextSample) {
                    result.crowd.push_back(count);
                    nextSample += plan.sampleEvery;
                }
            }
        }
        if (obs.finished || trackEnded) {
            // Play goes on for afterFinish seconds past the end, so coins and money read after the
            // loop include what arrives in that time. For a track end, the moment is rebuilt from
            // the duration plus the start time.
            const double since = now - (trackEnded ? result.duration + obs.startTime : obs.finishTime);
            if (since >= plan.afterFinish)
                break;
        } else if (obs.started && !hasEnd) {
            // No level end placed: the run ends where the track runs out (or with the crowd).
            const Main* main = obs.controller ? obs.controller->GetMain() : nullptr;
            // Without a Main there is no position to test, so only an empty crowd can end the run.
            const bool passed = main && track.Passed(main->GetTransform()->GetPosition(), now);
            if (count == 0 || passed) {
                trackEnded = true;
                result.duration = static_cast<float>(now - obs.startTime);
                // Reaching the end of the track with anyone left is a win. As there is no boss
                // here, the survivors stand in for the crowd at the boss.
                result.outcome = count > 0 ? "win" : "loss";
                result.crowdAtBoss = count;
                result.reachedBoss = count > 0;
            }
        }
        if (frame >= maxFrames)
            break;
    }
    // A finish signal outranks a track end, whose figures were filled in inside the loop. With
    // neither, the run is a "timeout", which also covers a scene change before any end. Judge
    // rejects a level with such a run.
    if (obs.finished) {
        result.outcome = obs.win ? "win" : "loss";
        result.points = obs.points;
        result.duration = static_cast<float>(obs.finishTime - obs.startTime);
        result.reachedBoss = obs.bossEngaged;
        result.crowdAtBoss = obs.bossEngaged ? obs.crowdAtBoss : 0;
    } else if (!trackEnded) {
        result.outcome = "timeout";
        result.duration = obs.started ? static_cast<float>(world.GetTime().time - obs.startTime) : 0.0f;
        result.reachedBoss = obs.bossEngaged;
        result.crowdAtBoss = obs.bossEngaged ? obs.crowdAtBoss : 0;
    }
    result.coins = Player::Coin;
    result.hazardLosses = obs.hazardLosses;
    result.money = engine::Prefs::GetInt("PlayerMoney", 0) - moneyBefore;
    engine::Input::SetSource(nullptr);
    result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return result;
}

// The key names must match those in RunResultFromJson. An "error" key is written just when there
// is an error, and the reader takes its absence as none.
void ToJson(nlohmann::json& j, const RunResult& r) {
    j = nlohmann::json{{"level", r.level},
                       {"bot", r.bot},
                       {"seed", r.seed},
                       {"outcome", r.outcome},
                       {"reached_boss", r.reachedBoss},
                       {"crowd_start", r.crowdStart},
                       {"crowd_at_boss", r.crowdAtBoss},
                       {"crowd_peak", r.crowdPeak},
                       {"fell_through", r.fellThrough},
                       {"duration_s", r.duration},
                       {"coins", r.coins},
                       {"money", r.money},
                       {"points", r.points},
                       {"hazard_losses", r.hazardLosses},
                       {"frames", r.frames},
                       {"wall_s", r.wallSeconds},
                       {"crowd", r.crowd}};
    if (!r.error.empty())
        j["error"] = r.error;
}

// A missing key gives the field's default, so older or shorter records still load. A key that
// holds the wrong type throws, and the caller has to deal with it.
RunResult RunResultFromJson(const nlohmann::json& j) {
    RunResult r;
    r.level = j.value("level", 0);
    r.bot = j.value("bot", "");
    r.seed = j.value("seed", std::uint64_t{0});
    r.outcome = j.value("outcome", "");
    r.error = j.value("error", "");
    r.reachedBoss = j.value("reached_boss", false);
    r.crowdStart = j.value("crowd_start", 0);
    r.crowdAtBoss = j.value("crowd_at_boss", 0);
    r.crowdPeak = j.value("crowd_peak", 0);
    r.fellThrough = j.value("fell_through", 0);
    r.duration = j.value("duration_s", 0.0f);
    r.coins = j.value("coins", 0);
    r.money = j.value("money", 0);
    r.points = j.value("points", 0);
    r.hazardLosses = j.value("hazard_losses", 0);
    r.frames = j.value("frames", 0LL);
    r.wallSeconds = j.value("wall_s", 0.0);
    r.crowd = j.value("crowd", std::vector<int>{});
    return r;
}

}  // namespace sim
