#include <filesystem>
#include <fstream>

#include "ServicesFixture.h"
#include "engine/platform/Application.h"
#include "engine/platform/Attribution.h"
#include "engine/platform/FacebookSdk.h"
#include "engine/platform/GameAnalytics.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/Platform.h"
#include "engine/platform/PublisherAnalytics.h"
#include "engine/platform/ServiceEventLog.h"
#include "engine/platform/ServiceSettings.h"

using namespace engine;
using namespace svctest;

struct PlatformTest : ServicesTest {
    PlatformTest() {
        ServiceEventLog::SetFilePath(dir + "/service-events.jsonl");
        ServiceEventLog::Clear();
        GameAnalytics::Reset();
        FacebookSdk::Reset();
        PublisherAnalytics::Reset();
        AttributionAgent::Reset();
        ServiceSettings::ClearOverrides();
    }
    ~PlatformTest() override {
        ServiceEventLog::SetFilePath("");
        ServiceSettings::ClearOverrides();
        Platform::SetUrlOpener(nullptr);
    }
    std::vector<Json> FileLines() {
        std::ifstream in(ServiceEventLog::FilePath());
        std::vector<Json> out;
        for (std::string line; std::getline(in, line);)
            out.push_back(Json::parse(line));
        return out;
    }
};

TEST_F(PlatformTest, OnlyHttpAndHttpsAddressesAreOpened) {
    std::vector<std::string> opened;
    Platform::SetUrlOpener([&](const std::string& u) { opened.push_back(u); });
    LogCapture cap;
    EXPECT_FALSE(Platform::OpenURL("file:///etc/passwd"));
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "Refused to open the address 'file:///etc/passwd'"));
    const char* refused[] = {"",
                             "javascript:alert(1)",
                             "/home/user/page.html",
                             "https://",
                             "https://exa mple.com",
                             "https://user:secret@example.com/",
                             "https://example.com/\n--help",
                             "ftp://example.com/file",
                             "http:example.com"};
    for (const char* url : refused)
        EXPECT_FALSE(Platform::ValidateURL(url)) << url;
    EXPECT_TRUE(Platform::OpenURL("https://example.com/privacy?lang=en#top"));
    EXPECT_TRUE(Platform::OpenURL("HTTP://example.com:8080/"));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/privacy?lang=en#top",
                                                "HTTP://example.com:8080/"}));
}

TEST_F(PlatformTest, AddressesHoldOnlyWhatTheirPartsAllowAndShellCharactersAreEncoded) {
    const char* refused[] = {
        "https://example.com:-1/",  "https://example.com:0/",      "https://example.com:65536/",
        "https://example.com:80x/", "https://example.com:/",       "https://[::1/",
        "https://example.com/a\"b", "https://example.com/?q=`id`", "https://example.com/a|b",
        "https://example.com/a<b>", "https://example.com/a\\b",    "https://example.com/{x}",
        "https://example.com/100%", "https://example.com/%zz",     "https://example.com/#a#b",
    };
    for (const char* url : refused)
        EXPECT_FALSE(Platform::ValidateURL(url)) << url;
    std::vector<std::string> opened;
    Platform::SetUrlOpener([&](const std::string& u) { opened.push_back(u); });
    EXPECT_TRUE(Platform::OpenURL("https://example.com/a'b;$(reboot)!*?x=1&y=it's"));
    EXPECT_TRUE(Platform::OpenURL("https://[::1]:8443/p%20q?lang=en#top"));
    EXPECT_EQ(opened,
              (std::vector<std::string>{"https://example.com/a%27b%3B%24%28reboot%29%21%2A?x=1&y=it%27s",
                                        "https://[::1]:8443/p%20q?lang=en#top"}));
}

TEST_F(PlatformTest, SecretsAreMaskedWithoutAPartOrTheirLengthAndADamagedSettingsFileIsNotQuoted) {
    const std::string secret = "sk-0123456789abcdefXYZ";
    const std::string masked = ServiceSettings::Mask(secret);
    EXPECT_EQ(masked.find("sk-0"), std::string::npos) << masked;
    EXPECT_EQ(masked.find(std::to_string(secret.size())), std::string::npos) << masked;
    EXPECT_EQ(ServiceSettings::Mask("short"), ServiceSettings::Mask(secret));
    EXPECT_NE(ServiceSettings::Mask(""), masked);

    const std::string dir = testsupport::TempDir("services");
    ::setenv("SWL_DATA_DIR", dir.c_str(), 1);
    std::ofstream(dir + "/services.json") << R"({"facebook.appId": "sk-0123456789abcdefXYZ)";
    LogCapture cap;
    EXPECT_EQ(ServiceSettings::Get("facebook.appId"), "");
    ::unsetenv("SWL_DATA_DIR");
    ASSERT_TRUE(cap.Contains(LogLevel::Warning, "services.json"));
    EXPECT_TRUE(cap.Contains(LogLevel::Warning, "at byte"));
    for (const auto& e : cap.Entries())
        EXPECT_EQ(e.message.find("0123456789"), std::string::npos) << e.message;
}

TEST_F(PlatformTest, ASettingsFileThatCannotBeCheckedIsAMissingOne) {
    // A data folder behind a loop of links: checking for the file fails instead of saying no.
    const std::string dir = testsupport::TempDir("services-loop");
    std::filesystem::create_symlink("b", dir + "/a");
    std::filesystem::create_symlink("a", dir + "/b");
    const std::string data = dir + "/a/data";
    ::setenv("SWL_DATA_DIR", data.c_str(), 1);
    LogCapture cap;
    std::string got = "unset";
    EXPECT_NO_THROW(got = ServiceSettings::Get("facebook.appId"));
    ::unsetenv("SWL_DATA_DIR");
    EXPECT_EQ(got, "");
    EXPECT_TRUE(cap.Contains(LogLevel::Warning, "cannot check the settings file"));
}

TEST_F(PlatformTest, HapticPulsesAreCountedWithoutADevice) {
    Haptics::ResetCount();
    Haptics::LightImpact();
    Haptics::LightImpact();
    EXPECT_EQ(Haptics::PulseCount(), 2);
    EXPECT_FALSE(Haptics::HasDevice());  // SDL was never started here
}

TEST_F(PlatformTest, ServiceLayersRecordTheirCallsAndAppendTheEventLog) {
    ServiceSettings::SetOverride("attribution.appToken", "tok-1234567890abcdef");
    ServiceSettings::SetOverride("gameAnalytics.gameKey", "gamekey-0123456789");

    // The start-up sequence of the first scene, then a level played.
    FacebookSdk::Init();
    GameAnalytics::Initialize();
    PublisherAnalytics::GameStarted();
    PublisherAnalytics::HideDebugger();
    AttributionConfig config(ServiceSettings::Get("attribution.appToken"), AttributionEnvironment::Production,
                             true);
    config.SetLogLevel(AttributionLogLevel::Info);
    config.SetSendInBackground(true);
    auto* agent = GameObject::Create("Attribution")->AddComponent<AttributionAgent>();
    EXPECT_TRUE(agent->Begin(config));
    GameAnalytics::NewProgressionEvent(GAProgressionStatus::Start, "0003");
    GameAnalytics::NewDesignEvent("Restart_0003");
    FacebookSdk::LogAppEvent("level_start", 3.0f, {{"level", 3}});
    PublisherAnalytics::LevelStarted(3, 2);
    FacebookSdk::ActivateApp();

    const auto events = ServiceEventLog::Events();
    std::vector<std::string> seen;
    for (const auto& e : events)
        seen.push_back(e.service + "." + e.event);
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "Facebook.init", "GameAnalytics.initialize", "PublisherAnalytics.gameStarted",
                        "PublisherAnalytics.hideDebugger", "Attribution.start", "GameAnalytics.progression",
                        "GameAnalytics.design", "Facebook.appEvent", "PublisherAnalytics.levelStarted",
                        "Facebook.activateApp"}));
    EXPECT_EQ(events[5].data, (Json{{"status", "Start"}, {"progression01", "0003"}}));
    EXPECT_EQ(events[7].data["valueToSum"], 3.0);
    EXPECT_EQ(events[7].data["parameters"]["level"], 3);
    EXPECT_EQ(events[8].data, (Json{{"level", 3}, {"attempt", 2}}));
    EXPECT_EQ(events[4].data["environment"], "production");
    EXPECT_TRUE(events[4].data["sendInBackground"].get<bool>());

    const auto lines = FileLines();
    ASSERT_EQ(lines.size(), events.size());
    EXPECT_EQ(lines[5]["service"], "GameAnalytics");
    EXPECT_EQ(lines[5]["event"], "progression");
    EXPECT_EQ(lines[5]["data"]["progression01"], "0003");
    EXPECT_TRUE(lines[0].contains("time"));
    // Secrets appear in neither the records nor the file.
    std::ifstream in(ServiceEventLog::FilePath());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("tok-1234567890abcdef"), std::string::npos);
    EXPECT_EQ(text.find("gamekey-0123456789"), std::string::npos);
    EXPECT_NE(text.find("\"****\""), std::string::npos);
    EXPECT_EQ(text.find("tok-"), std::string::npos);
}

TEST_F(PlatformTest, LayersRefuseCallsTheServicesWouldRefuse) {
    LogCapture cap;
    GameAnalytics::NewDesignEvent("early");  // before initialisation
    FacebookSdk::LogAppEvent("early");
    auto* agent = GameObject::Create("Attribution")->AddComponent<AttributionAgent>();
    EXPECT_FALSE(agent->Begin(AttributionConfig("", AttributionEnvironment::Production, true)));
    EXPECT_TRUE(ServiceEventLog::Events().empty());
    EXPECT_FALSE(AttributionAgent::IsStarted());
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "without an app token"));
    // With nothing set anywhere, a setting reads empty.
    EXPECT_EQ(ServiceSettings::Get("attribution.appToken"), "");
    EXPECT_EQ(ServiceSettings::EnvironmentName("gameAnalytics.gameKey"), "SWL_GAMEANALYTICS_GAMEKEY");
}

TEST_F(PlatformTest, TargetFrameRateKeepsToItsRange) {
    Application::SetTargetFrameRate(60);
    EXPECT_DOUBLE_EQ(Application::TargetFrameTime(), 1.0 / 60);
    Application::SetTargetFrameRate(0);
    EXPECT_EQ(Application::GetTargetFrameRate(), -1);
    EXPECT_EQ(Application::TargetFrameTime(), 0.0);
    Application::SetTargetFrameRate(100000);
    EXPECT_EQ(Application::GetTargetFrameRate(), 1000);
    Application::SetTargetFrameRate(-1);
}

// A long session keeps only the latest events in memory; the file still gets every line.
TEST_F(PlatformTest, TheEventsInMemoryAreTheLatestOnes) {
    const std::size_t total = ServiceEventLog::kKeptInMemory + 5;
    for (std::size_t i = 0; i < total; ++i)
        ServiceEventLog::Record("Test", "tick", Json{{"i", i}});
    const auto events = ServiceEventLog::Events();
    ASSERT_EQ(events.size(), ServiceEventLog::kKeptInMemory);
    EXPECT_EQ(events.front().data["i"], 5);
    EXPECT_EQ(events.back().data["i"], total - 1);
    EXPECT_EQ(FileLines().size(), total);
}
