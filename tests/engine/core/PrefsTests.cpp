/*
 * Writes preferences, makes the store read its file again with Reload and checks what comes back.
 * The store is static, so each test first points it at a temporary directory of its own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "support/TestSupport.h"

using namespace engine;

TEST(Prefs, ValuesSurviveARestartOfTheStore) {
    std::string dir = testsupport::TempDir("prefs");
    Prefs::SetDirectory(dir);
    EXPECT_EQ(Prefs::GetInt("CurrentScene", 1), 1);
    Prefs::SetInt("CurrentScene", 4);
    Prefs::SetFloat("Volume", 0.25f);
    // The quote has to be escaped in the JSON file and come back as it was.
    Prefs::SetString("Name", "ab\"c");
    Prefs::Reload();  // as a new process would
    EXPECT_EQ(Prefs::GetInt("CurrentScene", 1), 4);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("Volume", 1), 0.25f);
    EXPECT_EQ(Prefs::GetString("Name"), "ab\"c");
    EXPECT_EQ(Prefs::GetInt("Volume", 7), 7);  // a value of another kind reads as the default
    Prefs::DeleteKey("CurrentScene");
    Prefs::Reload();
    EXPECT_FALSE(Prefs::HasKey("CurrentScene"));
    EXPECT_FALSE(std::filesystem::exists(Prefs::FilePath() + ".tmp"));
}

TEST(Prefs, DamagedFileReadsAsEmptyWithAWarningAndIsKept) {
    std::string dir = testsupport::TempDir("prefs-bad");
    std::ofstream(dir + "/prefs.json") << "{\"Haptic\": {\"t\": \"i\", \"v\": 1";
    Prefs::SetDirectory(dir);
    Log::SetEcho(false);
    // The capture starts after SetDirectory and still gets the warning, because the file is read
    // at the first lookup.
    LogCapture log;
    // The closing braces are missing, so the readable 1 is not used and the default 0 comes back.
    EXPECT_EQ(Prefs::GetInt("Haptic", 0), 0);
    Log::SetEcho(true);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "damaged"));
    EXPECT_TRUE(std::filesystem::exists(dir + "/prefs.json.damaged"));
    Prefs::SetInt("Haptic", 1);
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("Haptic", 0), 1);
}
