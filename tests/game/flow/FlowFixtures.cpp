/*
 * Sets up and clears away the small game worlds that the flow tests run in. The constructor fills
 * a folder with the assets a scene needs and puts the static services back to a known state.
 * MakeWorld then writes the scenes and their list and builds the world on them, and Enter loads
 * one of them, so MakeWorld has to come first. Sent reads back what the game reported to the event
 * log.
 */
#include "FlowFixtures.h"

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/platform/Application.h"
#include "engine/platform/Attribution.h"
#include "engine/platform/FacebookSdk.h"
#include "engine/platform/GameAnalytics.h"
#include "engine/platform/PublisherAnalytics.h"
#include "engine/platform/ServiceSettings.h"
#include "game/services/GameAnalyticsProvider.h"
#include "support/TestSupport.h"

namespace flowtest {

namespace fs = std::filesystem;

// The extra objects are joined on with a comma, so they must come without a leading one. When
// there are none the comma is left out too, as JSON allows no trailing comma.
std::string ServicesScene(const std::string& extra) {
    return R"({"objects": [{"id": "system", "prefab": "prefabs/System.json", "name": "System"})" +
           (extra.empty() ? std::string() : "," + extra) + "]}";
}

FlowTest::FlowTest() {
    dir = testsupport::TempDir("flow");
    assets = dir + "/assets";
    fs::create_directories(assets + "/scenes");
    // Copied, not linked: the asset folder refuses links that lead out of it.
    for (const char* sub : {"prefabs", "materials", "animations"})
        fs::copy(testsupport::SourcePath(std::string("assets/") + sub), assets + "/" + sub,
                 fs::copy_options::recursive);
    // The shop's numbers: without them it has nothing to sell.
    fs::copy(testsupport::SourcePath("assets/economy.json"), assets + "/economy.json");
    // Preferences, event log and services are reached through static calls, so whatever an earlier
    // test left in them would show up in this one.
    engine::Prefs::SetDirectory(dir + "/prefs");
    engine::ServiceEventLog::SetFilePath(dir + "/service-events.jsonl");
    engine::ServiceEventLog::Clear();
    engine::GameAnalytics::Reset();
    engine::FacebookSdk::Reset();
    engine::PublisherAnalytics::Reset();
    engine::AttributionAgent::Reset();
    engine::ServiceSettings::ClearOverrides();
    GameAnalyticsProvider::ResetForTests();
    engine::Log::SetEcho(false);
    engine::Input::Reset();
    engine::Input::SetSource(input);
    engine::Screen::SetSize(720, 1280);
}

FlowTest::~FlowTest() {
    // The world goes first, while the input source and the log path of this test are still set for
    // anything its objects do on their way out.
    world.reset();
    engine::Input::SetSource(nullptr);
    engine::Input::Reset();
    engine::ServiceEventLog::SetFilePath("");
    engine::ServiceSettings::ClearOverrides();
    engine::Application::SetTargetFrameRate(-1);
    engine::Log::SetEcho(true);
}

void FlowTest::MakeWorld(const std::vector<std::string>& scenes, std::uint64_t seed) {
    nlohmann::json list = {{"scenes", nlohmann::json::array()}};
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        const std::string name = "scenes/S" + std::to_string(i) + ".json";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the world reads it. Two scenes become S0.json and S1.json, listed in that order.
        std::ofstream(assets + "/" + name) << scenes[i];
        list["scenes"].push_back(name);
    }
    std::ofstream(assets + "/scenes.json") << list.dump();
    // The old world is destroyed before the new one is built; assigning alone would have both
    // alive for a moment.
    world.reset();
    world = std::make_unique<engine::World>(engine::WorldSettings{assets, seed});
    ASSERT_TRUE(world->LoadSceneList());
}

void FlowTest::Enter(int index) {
    ASSERT_TRUE(world->LoadSceneNow(world->SceneList().at(static_cast<std::size_t>(index)), index));
    Frame();
}

std::vector<std::string> FlowTest::Sent() {
    std::vector<std::string> out;
    for (const auto& e : engine::ServiceEventLog::EventsOf("GameAnalytics")) {
        if (e.event == "progression")
            out.push_back(e.data["status"].get<std::string>() + ":" +
                          e.data["progression01"].get<std::string>());
        else if (e.event == "design")
            out.push_back("design:" + e.data["eventId"].get<std::string>());
    }
    return out;
}

}  // namespace flowtest
