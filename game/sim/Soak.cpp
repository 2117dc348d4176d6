/*
 * Steps one world through scene after scene at a fixed frame time, samples the process's memory as
 * each level starts, and prints the growth. The scene-loaded callback closes the last level's row,
 * resets the shared LevelEnd and opens the next row with a newly drawn bot. Between loads the tick
 * loop watches LevelEnd, which the signal bus fills in, while the pilot presses buttons and
 * steers. The loop loads a scene itself only when the flow has stalled. Once enough levels are
 * over, the rows become the summary and the optional CSV.
 */
#include "game/sim/Soak.h"

#include <fmt/format.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <CLI/CLI.hpp>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/OutputFile.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/platform/ServiceEventLog.h"
#include "game/crowd/Main.h"
#include "game/crowd/PlayerController.h"
#include "game/flow/FinishLevelHandler.h"
#include "game/flow/SceneProgression.h"
#include "game/flow/StartMenu.h"
#include "game/framework/MonoDI.h"
#include "game/framework/SignalBus.h"
#include "game/sim/Bots.h"
#include "game/sim/FlowPilot.h"
#include "game/sim/LevelRun.h"
#include "game/sim/Pool.h"

namespace sim {
namespace {

// Game time advances by this step however long a tick really takes, so the waits below are in game
// seconds and the run goes as fast as the machine allows.
constexpr float kFrame = 1.0f / 60.0f;

// What is known about the level being played. One object serves the whole soak and is reset by
// assignment, so its address, which the signal bus is given, stays the same from level to level.
struct LevelEnd {
    bool started = false;
    bool finished = false;
    bool win = false;
    double finishTime = 0;
    void OnStart(const StartMenu::OnStartLevel&) { started = true; }
    void OnFinish(const FinishLevelHandler::FinishSignal& s) {
        // The first finish decides. A second signal changes neither the result nor finishTime,
        // from which the 2.5 and 8 second waits are measured.
        if (finished)
            return;
        finished = true;
        win = s.IsWin;
        finishTime = engine::World::Get().GetTime().time;
    }
};

}  // namespace

long long ResidentBytes() {
    std::ifstream in("/proc/self/statm");
    long long size = 0, resident = 0;
    if (!(in >> size >> resident))
        return 0;
    // The second field of statm counts pages, not bytes: 25600 pages of 4096 bytes are 104857600
    // bytes, or 100 MiB.
    return resident * ::sysconf(_SC_PAGESIZE);
}

// Bytes the allocator has handed out and not had back: flat while resident memory climbs means the
// allocator keeps freed pages, not that the game keeps objects.
long long HeapInUseBytes() {
#if defined(__GLIBC__)
    // uordblks covers the blocks in use in the allocator's arenas, hblkhd the large ones it maps
    // separately; leaving out the second would miss big buffers.
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
#else
    // Zero stands for "not known", and the report then leaves out its heap line.
    return 0;
#endif
}

// Returns 0 when the requested number of levels was played, 2 for an unusable time limit or
// temporary folder, and 1 for other failures, among them a flow that stopped early. Parse errors
// return the code CLI11 gives them.
int SoakMain(int argc, char** argv, const std::string& defaultAssets) {
    CLI::App app{"Plays level after level in one process through the level flow and reports its memory.",
                 "swarmline soak"};
    int levels = 500;
    std::uint64_t seed = 1;
    std::string assets = defaultAssets;
    std::string csv;
    float maxSeconds = 300;
    app.add_option("--levels", levels, "Levels to play in a row")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    app.add_option("--seed", seed, "Seed of the world and of the bots")->capture_default_str();
    app.add_option("--assets", assets, "Asset folder")->check(CLI::ExistingDirectory);
    app.add_option("--csv", csv, "CSV file: level, scene, bot, outcome, resident bytes at its start");
    app.add_option("--max-seconds", maxSeconds, "Game seconds after which a level is given up and replayed")
        ->check(CLI::Range(1.0f, 3600.0f))
        ->capture_default_str();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help also arrives here as an exception; exit prints the help or the error and gives
        // the matching exit code.
        return app.exit(e);
    }

    // A range check lets NaN through (every comparison with it is false).
    if (!std::isfinite(maxSeconds)) {
        std::fprintf(stderr, "soak: --max-seconds must be a number of seconds from 1 to 3600\n");
        return 2;
    }
    // A fresh player: progress, money and analytics in a folder of the soak's own.
    std::string why;
    // Checked before temp_directory_path, whose overload used below throws when the folder does
    // not exist.
    if (!TemporaryFolderUsable(why)) {
        std::fprintf(stderr, "soak: %s\n", why.c_str());
        return 2;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "swarmline-soak-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so from here on pattern holds the real
    // folder name.
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "soak: no temporary folder: %s\n", std::strerror(errno));
        return 1;
    }
    engine::ServiceEventLog::SetFilePath(pattern + "/service-events.jsonl");
    // The directory has to be set before DeleteAll, which would otherwise act on the preferences
    // in use until then.
    engine::Prefs::SetDirectory(pattern);
    engine::Prefs::DeleteAll();
    engine::Log::SetEcho(false);
    engine::Input::Reset();
    engine::Screen::SetSize(1080, 1920);

    struct Row {
        int level;
        int scene;
        std::string bot;
        std::string outcome;
        long long rss;
        long long heap;
    };
    std::vector<Row> rows;
    // played counts level loads, replays included: --levels 500 means 500 rows, not 500 different
    // or won levels. nexts, replays and randomReplays sort the moves between levels, and
    // driverPresses counts the loads the loop asked for after a level stalled.
    int played = 0, nexts = 0, replays = 0, randomReplays = 0, givenUp = 0, driverPresses = 0;
    // The dice that pick bots have their own generator, seeded from --seed, so the same seed gives
    // the same sequence of bots.
    engine::Random botDice(seed * 7919 + 13);
    LevelEnd end;
    int sceneIndex = -1;
    double sceneStart = 0;
    // True from the moment the loop asks for a scene until that scene has loaded. Without it the
    // request would be repeated on each tick in between.
    bool pendingDriverLoad = false;
    std::unique_ptr<TrackEnd> trackEnd;
    bool hasEnd = true;
    const auto wallStart = std::chrono::steady_clock::now();
    {
        // This block ends the world's life before the wall time is taken and the temporary folder
        // is removed.
        engine::WorldSettings settings;
        settings.assetRoot = assets;
        settings.seed = seed;
        engine::World world(settings);
        if (!world.LoadSceneList())
            return 1;
        const int sceneCount = world.SceneCountInBuildSettings();
        bool lastWin = false;
        // The panels' buttons are pressed through the pointer, as a finger would; the level's bot steers.
        std::shared_ptr<FlowPilot> pilot = FlowPilot::Install();
        // Runs once a scene is in place. The order matters: the move is classified and the old row
        // closed while end and sceneIndex still describe the previous level, and only then are
        // they overwritten.
        auto onLoaded = [&](engine::Scene& scene) {
            const int index = scene.GetBuildIndex();
            // A move from level to level is judged by how the last one ended. After a loss or no
            // finish it is a replay; after winning scene 3, loading scene 4 is a next, while
            // loading scene 2 is a random replay.
            if (index >= 1 && sceneIndex >= 1) {
                if (!end.finished || !end.win)
                    ++replays;
                else if (index == sceneIndex + 1)
                    ++nexts;
                else
                    ++randomReplays;
            }
            if (!rows.empty() && index >= 1)
                rows.back().outcome = end.finished ? (end.win ? "win" : "loss") : "given up";
            lastWin = end.win;
            end = LevelEnd{};
            sceneIndex = index;
            sceneStart = engine::World::Get().GetTime().time;
            pendingDriverLoad = false;
            // The opening scene is no level: it gets no row, no bot and no subscriptions.
            if (index < 1)
                return;
            trackEnd = std::make_unique<TrackEnd>();
            hasEnd = engine::World::Get().FindObjectOfType<FinishLevelHandler>(true) != nullptr;
            ++played;
            // Mostly the good player, now and then a poor one, so that levels are also lost and replayed.
            const float dice = botDice.Value();
            // A draw of 0.6 gives "best", 0.8 gives "human" and 0.9 gives "random".
            const std::string bot = dice < 0.7f ? "best" : (dice < 0.85f ? "human" : "random");
            // Adding played gives each level's bot a different seed, even when the same scene is
            // replayed: with seed 1, the third level uses 1000006.
            pilot->SetPlayer(MakeBot(bot, seed * 1000003ull + static_cast<std::uint64_t>(played)));
            if (MonoDI* di = MonoDI::Instance()) {
                di->GetSignalBus().Sub(&end, &LevelEnd::OnStart);
                di->GetSignalBus().Sub(&end, &LevelEnd::OnFinish);
            }
            // Memory is read as the level starts, so a row shows what the levels before it left
            // behind. The outcome stays empty until the next load or the end of the loop fills it
            // in.
            rows.push_back(Row{played, index, bot, "", ResidentBytes(), HeapInUseBytes()});
            if (played % 50 == 0 || played == 1)
                std::fprintf(
                    stderr, "soak: level %d (scene %d, %s bot): resident %.1f MiB, heap in use %.1f MiB\n",
                    played, index, bot.c_str(), rows.back().rss / 1048576.0, rows.back().heap / 1048576.0);
        };
        world.onSceneLoaded = onLoaded;
        world.LoadSceneNow(world.SceneList()[0], 0);
        // Called by hand for the first scene, so that sceneIndex and sceneStart are set before the
        // loop reads them.
        onLoaded(world.GetScene());
        (void)lastWin;

        while (true) {
            world.Tick(kFrame);
            const double now = world.GetTime().time;
            if (sceneIndex < 1) {
                // A first scene that does not hand over by itself is handed over as the executable does.
                if (now - sceneStart > 5.0 && !pendingDriverLoad && sceneCount > 1) {
                    pendingDriverLoad = true;
                    world.LoadScene(1);
                }
                continue;
            }
            // Where a level has no start menu, nothing there can announce the start, so a pointer
            // release fires the signal in its place. It reaches LevelEnd through the same bus.
            const bool hasMenu = world.FindObjectOfType<StartMenu>(true) != nullptr;
            if (!end.started && !hasMenu && engine::Input::PointerUp())
                if (MonoDI* di = MonoDI::Instance())
                    di->GetSignalBus().Fire(StartMenu::OnStartLevel{});
            // A level without a level end is over where its track runs out.
            if (!hasEnd && end.started && !end.finished) {
                // No player or no units left is a loss; passing the end of the track with units is
                // a win. OnFinish is called directly rather than through the bus, so no other
                // subscriber hears of it.
                PlayerController* pc = world.FindObjectOfType<PlayerController>();
                Main* main = pc ? pc->GetMain() : nullptr;
                if (!pc || pc->GetCountUnits() == 0 ||
                    (main && trackEnd->Passed(main->GetTransform()->GetPosition(), now)))
                    end.OnFinish(FinishLevelHandler::FinishSignal(pc && pc->GetCountUnits() > 0, 0, false));
            }
            // The last level is left running for 2.5 game seconds after its finish before the soak
            // stops.
            if (end.finished && played >= levels && now - end.finishTime > 2.5) {
                rows.back().outcome = end.win ? "win" : "loss";
                break;
            }
            // The pilot presses the panels' buttons; where a level has none (or they do not answer), the
            // soak moves on after a while, through the level's own progression.
            const bool late = end.finished && now - end.finishTime > 8.0;
            // Counted from the scene's load, not from the level's start, so a level that never
            // gets going is given up too.
            const bool stuck = !end.finished && now - sceneStart > maxSeconds;
            if ((late || stuck) && !pendingDriverLoad) {
                SceneProgression* progression = world.FindObjectOfType<SceneProgression>(true);
                if (!progression)
                    break;
                pendingDriverLoad = true;
                ++driverPresses;
                givenUp += stuck ? 1 : 0;
                // Only a win moves forward. A loss or a stuck level reloads the same scene, which
                // the callback then counts as a replay.
                if (end.finished && end.win)
                    progression->LoadNextScene(true);
                else
                    progression->ReloadScene();
            }
        }
        // Clears the global input source while the pilot and the world still exist; both are
        // destroyed at the end of this block.
        engine::Input::SetSource(nullptr);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::error_code ec;
    // The overload with an error code does not throw, so a failed clean-up does not cost the
    // report.
    std::filesystem::remove_all(pattern, ec);

    if (rows.empty()) {
        std::printf("soak: no level was played\n");
        return 1;
    }
    // Takes a level number counted from 1 and clamps it to the last row, so rows must not be empty
    // here.
    auto rssAt = [&](int level) {
        return rows[static_cast<std::size_t>(std::min<int>(level, rows.size()) - 1)].rss;
    };
    const int last = static_cast<int>(rows.size());
    // Growth is measured from level 50, or from the last level in a shorter run, which then has no
    // growth line.
    const int from = std::min(50, last);
    const long long first = rssAt(1), at50 = rssAt(from), atEnd = rssAt(last);
    const long long heap50 = rows[static_cast<std::size_t>(from - 1)].heap, heapEnd = rows.back().heap;
    int wins = 0;
    for (const Row& r : rows)
        wins += r.outcome == "win" ? 1 : 0;
    std::printf(
        "soak: %d levels in %.1f s: %d won; %d next, %d replays, %d random replays; %d presses by the soak, "
        "%d given up\n",
        last, wall, wins, nexts, replays, randomReplays, driverPresses, givenUp);
    std::printf("soak: resident at level 1 %.1f MiB, at level %d %.1f MiB, at level %d %.1f MiB\n",
                first / 1048576.0, from, at50 / 1048576.0, last, atEnd / 1048576.0);
    if (last > from) {
        // Example: 200 MiB at level 50 and 209 MiB at level 500 print as +4.5% and, over 450
        // levels, +20.5 KiB a level.
        std::printf("soak: growth from level %d to %d: %+.1f%% (%+.1f KiB a level)\n", from, last,
                    100.0 * (atEnd - at50) / std::max<long long>(at50, 1),
                    (atEnd - at50) / 1024.0 / (last - from));
        if (heap50 > 0)
            std::printf("soak: heap in use at level %d %.1f MiB, at level %d %.1f MiB (%+.1f KiB a level)\n",
                        from, heap50 / 1048576.0, last, heapEnd / 1048576.0,
                        (heapEnd - heap50) / 1024.0 / (last - from));
    }
    if (!csv.empty()) {
        // The fields are numbers and fixed words without commas, so none needs quoting. A last
        // level cut short because no SceneProgression was found has an empty outcome.
        std::string text = "level,scene,bot,outcome,resident_bytes,heap_in_use_bytes\n";
        for (const Row& r : rows)
            text += fmt::format("{},{},{},{},{},{}\n", r.level, r.scene, r.bot, r.outcome, r.rss, r.heap);
        std::string why;
        if (!engine::WriteOutputFile(csv, text, why)) {
            std::fprintf(stderr, "soak: cannot write %s: %s\n", csv.c_str(), why.c_str());
            return 1;
        }
    }
    return played >= levels ? 0 : 1;
}

}  // namespace sim
