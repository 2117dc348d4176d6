// The preference store against damaged files, values JSON cannot hold, a second running copy of
// the game and a writer killed at random moments.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "support/TestSupport.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

using testsupport::ReadAll;

struct QuietLog {
    QuietLog() { Log::SetEcho(false); }
    ~QuietLog() { Log::SetEcho(true); }
    LogCapture log;
};

}  // namespace

TEST(PrefsDamage, EachBadEntryIsDroppedOnItsOwnAndTheRestKept) {
    const std::string dir = testsupport::TempDir("prefs-entries");
    std::ofstream(dir + "/prefs.json") << R"({
        "Money": {"t": "i", "v": 120},
        "Huge": {"t": "i", "v": 1e30},
        "Big": {"t": "i", "v": 2147483648},
        "Negative": {"t": "i", "v": -2147483648},
        "Volume": {"t": "f", "v": 0.5},
        "Wide": {"t": "f", "v": 1e300},
        "Old": {"t": "f", "v": null},
        "Name": {"t": "s", "v": 7},
        "Odd": {"t": "x", "v": 1},
        "Flat": 3,
        "Haptic": {"t": "i", "v": 1}
    })";
    QuietLog q;
    Prefs::SetDirectory(dir);
    EXPECT_EQ(Prefs::GetInt("Money", 0), 120);
    EXPECT_EQ(Prefs::GetInt("Haptic", 0), 1);
    EXPECT_EQ(Prefs::GetInt("Negative", 0), std::numeric_limits<int>::min());
    EXPECT_FLOAT_EQ(Prefs::GetFloat("Volume", 1), 0.5f);
    for (const char* dropped : {"Huge", "Big", "Wide", "Old", "Name", "Odd", "Flat"}) {
        EXPECT_FALSE(Prefs::HasKey(dropped)) << dropped;
        EXPECT_TRUE(q.log.Contains(LogLevel::Warning, std::string("entry '") + dropped + "'")) << dropped;
    }
    // The file as it was is kept, and the store no longer holds the bad entries.
    EXPECT_NE(ReadAll(dir + "/prefs.json.damaged").find("1e30"), std::string::npos);
    Prefs::SetInt("Money", 130);
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("Money", 0), 130);
    EXPECT_EQ(Prefs::GetInt("Haptic", 0), 1);
}

TEST(PrefsDamage, EveryDamagedCopyIsKeptUnderItsOwnName) {
    const std::string dir = testsupport::TempDir("prefs-copies");
    QuietLog q;
    for (int round = 0; round < 3; ++round) {
        std::ofstream(dir + "/prefs.json") << "{\"Money\": {\"t\": \"i\", \"v\": " << round;  // cut short
        Prefs::SetDirectory(dir);
        EXPECT_EQ(Prefs::GetInt("Money", -1), -1);
        EXPECT_TRUE(q.log.Contains(LogLevel::Warning, "damaged"));
    }
    EXPECT_EQ(ReadAll(dir + "/prefs.json.damaged"), "{\"Money\": {\"t\": \"i\", \"v\": 0");
    EXPECT_EQ(ReadAll(dir + "/prefs.json.damaged.2"), "{\"Money\": {\"t\": \"i\", \"v\": 1");
    EXPECT_EQ(ReadAll(dir + "/prefs.json.damaged.3"), "{\"Money\": {\"t\": \"i\", \"v\": 2");
}

TEST(PrefsDamage, FloatsJsonNumbersCannotHoldReadBackAndKeepTheOtherValues) {
    const std::string dir = testsupport::TempDir("prefs-nonfinite");
    QuietLog q;
    Prefs::SetDirectory(dir);
    Prefs::SetInt("Money", 55);
    Prefs::SetInt("Haptic", 1);
    Prefs::SetFloat("Nan", std::numeric_limits<float>::quiet_NaN());
    Prefs::SetFloat("Up", std::numeric_limits<float>::infinity());
    Prefs::SetFloat("Down", -std::numeric_limits<float>::infinity());
    Prefs::SetFloat("Max", std::numeric_limits<float>::max());
    Prefs::Reload();  // the next start
    EXPECT_TRUE(std::isnan(Prefs::GetFloat("Nan", 0)));
    EXPECT_EQ(Prefs::GetFloat("Up", 0), std::numeric_limits<float>::infinity());
    EXPECT_EQ(Prefs::GetFloat("Down", 0), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(Prefs::GetFloat("Max", 0), std::numeric_limits<float>::max());
    EXPECT_EQ(Prefs::GetInt("Money", 0), 55);
    EXPECT_EQ(Prefs::GetInt("Haptic", 0), 1);
    EXPECT_FALSE(q.log.Contains(LogLevel::Warning, "damaged"));
    EXPECT_FALSE(fs::exists(dir + "/prefs.json.damaged"));
}

TEST(PrefsDamage, TextsThatAreNoUtf8AreStoredInsteadOfStoppingTheWrite) {
    const std::string dir = testsupport::TempDir("prefs-utf8");
    QuietLog q;
    Prefs::SetDirectory(dir);
    Prefs::SetInt("Money", 9);
    Prefs::SetString("Name", std::string("a\xff") + "b");
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("Money", 0), 9);
    EXPECT_EQ(Prefs::GetString("Name"),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(PrefsDamage, AByteThatIsNoUtf8DropsOnlyTheEntryItStandsIn) {
    const std::string dir = testsupport::TempDir("prefs-bad-utf8");
    std::ofstream(dir + "/prefs.json", std::ios::binary)
        << "{\"Money\": {\"t\": \"i\", \"v\": 120},\n"
           " \"Name\": {\"t\": \"s\", \"v\": \"a\xff\"},\n"
           " \"K\xc3\x28y\": {\"t\": \"i\", \"v\": 1},\n"
           " \"Over\": {\"t\": \"s\", \"v\": \"\xc0\xaf\"},\n"
           " \"Word\": {\"t\": \"s\", \"v\": \"gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x8e\xae\"}}";
    QuietLog q;
    Prefs::SetDirectory(dir);
    EXPECT_EQ(Prefs::GetInt("Money", 0), 120);
    EXPECT_EQ(Prefs::GetString("Word"), "gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x8e\xae");
    EXPECT_FALSE(Prefs::HasKey("Name"));
    EXPECT_FALSE(Prefs::HasKey("Over"));
    EXPECT_TRUE(q.log.Contains(LogLevel::Warning, "entry 'Name': holds bytes that are no UTF-8"));
    EXPECT_TRUE(q.log.Contains(LogLevel::Warning, "entry 'K?(y'"));
}

TEST(PrefsLock, ALockThatIsNoFileMakesTheStoreReadOnlyAndSaysSo) {
    const std::string dir = testsupport::TempDir("prefs-lock-dir");
    fs::create_directory(dir + "/prefs.lock");
    QuietLog q;
    Prefs::SetDirectory(dir);
    Prefs::SetInt("Money", 7);
    EXPECT_TRUE(Prefs::ReadOnly());
    EXPECT_EQ(Prefs::GetInt("Money", 0), 7);
    EXPECT_TRUE(q.log.Contains(LogLevel::Warning, "prefs.lock is not a file"));
    EXPECT_FALSE(fs::exists(dir + "/prefs.json"));
}

// The second copy takes the store over once the first has ended, laying its own changes over
// what the first copy wrote meanwhile.
TEST(PrefsTwoCopies, TheSecondCopyTakesOverWhenTheFirstEnds) {
    const std::string dir = testsupport::TempDir("prefs-takeover");
    int toChild[2], toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Log::SetEcho(false);
        Prefs::SetDirectory(dir);
        Prefs::SetInt("Money", 100);
        Prefs::SetInt("Sound", 1);
        char c = 'w';
        (void)!::write(toParent[1], &c, 1);
        (void)!::read(toChild[0], &c, 1);  // the second copy has read the store and played
        Prefs::SetInt("Level", 3);         // a change the second copy never read
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    QuietLog q;
    Prefs::SetDirectory(dir);
    EXPECT_EQ(Prefs::GetInt("Money", 0), 100);
    Prefs::SetInt("Money", 140);  // won a level while the first copy still ran
    Prefs::DeleteKey("Sound");
    EXPECT_TRUE(Prefs::ReadOnly());
    ASSERT_EQ(::write(toChild[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    Prefs::SetInt("Haptic", 0);  // the first write after the first copy ended takes the store over
    EXPECT_FALSE(Prefs::ReadOnly());
    EXPECT_TRUE(q.log.Contains(LogLevel::Info, "this copy now saves the preferences"));
    std::map<std::string, PrefValue> stored;
    std::vector<std::string> problems;
    ASSERT_TRUE(ParsePrefsText(ReadAll(dir + "/prefs.json"), stored, problems));
    EXPECT_EQ(std::get<int>(stored.at("Money")), 140);
    EXPECT_EQ(std::get<int>(stored.at("Level")), 3);
    EXPECT_EQ(std::get<int>(stored.at("Haptic")), 0);
    EXPECT_EQ(stored.count("Sound"), 0u);
    EXPECT_EQ(Prefs::GetInt("Level", 0), 3);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
        ::close(fd);
}

// A second running copy reads the store but never overwrites the first copy's writes.
TEST(PrefsTwoCopies, TheSecondCopyReadsButKeepsItsChangesInMemory) {
    const std::string dir = testsupport::TempDir("prefs-two");
    int toChild[2], toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Log::SetEcho(false);
        Prefs::SetDirectory(dir);
        Prefs::SetInt("Money", 100);
        char c = Prefs::ReadOnly() ? 'r' : 'w';
        (void)!::write(toParent[1], &c, 1);
        (void)!::read(toChild[0], &c, 1);  // the other copy has played
        Prefs::SetInt("Level", 3);         // the first copy goes on writing
        (void)!::write(toParent[1], &c, 1);
        (void)!::read(toChild[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    EXPECT_EQ(c, 'w') << "the first copy holds the store";

    QuietLog q;
    Prefs::SetDirectory(dir);
    EXPECT_EQ(Prefs::GetInt("Money", 0), 100);
    EXPECT_TRUE(Prefs::ReadOnly());
    EXPECT_TRUE(q.log.Contains(LogLevel::Warning, "another running copy"));
    Prefs::SetInt("Money", 5);
    EXPECT_EQ(Prefs::GetInt("Money", 0), 5);  // this copy sees its own change
    ASSERT_EQ(::write(toChild[1], &c, 1), 1);
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    ASSERT_EQ(::write(toChild[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    // The first copy's writes are all on disk, none overwritten by the second copy.
    std::map<std::string, PrefValue> stored;
    std::vector<std::string> problems;
    ASSERT_TRUE(ParsePrefsText(ReadAll(dir + "/prefs.json"), stored, problems));
    EXPECT_EQ(std::get<int>(stored.at("Money")), 100);
    EXPECT_EQ(std::get<int>(stored.at("Level")), 3);

    // Once the first copy has ended, the next start holds the store again.
    Prefs::SetDirectory(dir);
    EXPECT_FALSE(Prefs::ReadOnly());
    Prefs::SetInt("Money", 101);
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("Money", 0), 101);
    EXPECT_EQ(Prefs::GetInt("Level", 0), 3);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
        ::close(fd);
}

// A writer killed at random moments leaves the old or the new file, never a torn or empty one.
TEST(PrefsKill, AWriterKilledMidwayLeavesACompleteFile) {
    const std::string dir = testsupport::TempDir("prefs-kill");
    const std::string path = dir + "/prefs.json";
    std::mt19937 random(4321);
    std::uniform_int_distribution<int> delay(2, 30);
    int last = -1;
    for (int round = 0; round < 40; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Log::SetEcho(false);
            Prefs::SetDirectory(dir);
            int k = Prefs::GetInt("k", 0);
            for (;;) {
                ++k;
                // Sizes vary with k, so that a torn write shows as a text that does not fit its k.
                Prefs::SetString("pad", std::to_string(k) + std::string((k * 131) % 20000, 'p'));
                Prefs::SetInt("k", k);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer died on its own";
        if (!fs::exists(path))
            continue;  // killed before its first write
        const std::string text = ReadAll(path);
        std::map<std::string, PrefValue> stored;
        std::vector<std::string> problems;
        ASSERT_TRUE(ParsePrefsText(text, stored, problems)) << "torn file after round " << round;
        ASSERT_TRUE(problems.empty()) << problems.front();
        const int k = stored.count("k") ? std::get<int>(stored.at("k")) : 0;  // cut after the first text
        const std::string& pad = std::get<std::string>(stored.at("pad"));
        // The text is written just before its k, so it belongs to k or to the write after it.
        const bool fits = pad == std::to_string(k) + std::string((k * 131) % 20000, 'p') ||
                          pad == std::to_string(k + 1) + std::string(((k + 1) * 131) % 20000, 'p');
        EXPECT_TRUE(fits) << "round " << round << ": k " << k;
        EXPECT_GE(k, last);
        last = k;
    }
    EXPECT_GT(last, 0) << "no write ever completed";
    // Temporaries of killed writers are swept by the next process that holds the store.
    Prefs::SetDirectory(dir);
    EXPECT_GE(Prefs::GetInt("k", 0), last);
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}
