// The haptics switch on the preference store, and the pulse that honours it.
#include <gtest/gtest.h>

#include "engine/core/Prefs.h"
#include "engine/platform/Haptics.h"
#include "game/ui/HapticHandler.h"
#include "game/ui/SettingsHandler.h"
#include "support/TestSupport.h"

namespace {

// Runs the haptics switch against a preference store in a temporary folder, with the pulse counter
// set to zero before each test. The tests set the switch through SettingsHandler or write the
// store directly, then call SmallHaptic and read the counter to see whether a pulse got through.
// The stored value is inverted: 1 means off, and a missing entry means on.
class HapticSwitch : public testing::Test {
  protected:
    void SetUp() override {
        dir = testsupport::TempDir("haptic");
        engine::Prefs::SetDirectory(dir);
        engine::Haptics::ResetCount();
    }
    std::string dir;
};

TEST_F(HapticSwitch, FreshInstallHasHapticsOn) {
    EXPECT_EQ(SettingsHandler::HapticId, "Haptic");
    EXPECT_TRUE(SettingsHandler::IsHaptic());
    HapticHandler::SmallHaptic();
    EXPECT_EQ(engine::Haptics::PulseCount(), 1);
}

TEST_F(HapticSwitch, OffSurvivesARestartAndSilencesThePulse) {
    SettingsHandler::IsHaptic(false);
    // The default of -1 tells a missing entry from a stored one, so this proves that switching off
    // really wrote a 1.
    EXPECT_EQ(engine::Prefs::GetInt("Haptic", -1), 1);
    HapticHandler::SmallHaptic();
    EXPECT_EQ(engine::Haptics::PulseCount(), 0);

    engine::Prefs::Reload();  // as a new run would
    engine::Prefs::SetDirectory(dir);
    EXPECT_FALSE(SettingsHandler::IsHaptic());
    HapticHandler::SmallHaptic();
    EXPECT_EQ(engine::Haptics::PulseCount(), 0);

    SettingsHandler::IsHaptic(true);
    EXPECT_EQ(engine::Prefs::GetInt("Haptic", -1), 0);
    EXPECT_TRUE(SettingsHandler::IsHaptic());
    HapticHandler::SmallHaptic();
    // The counter is not reset within the test, so exactly 1 means that both earlier calls stayed
    // silent and only this last one pulsed.
    EXPECT_EQ(engine::Haptics::PulseCount(), 1);
}

struct StoredCase {
    int stored;
    bool on;
};

class StoredHaptic : public HapticSwitch, public testing::WithParamInterface<StoredCase> {};

TEST_P(StoredHaptic, OnlyOneMeansOff) {
    engine::Prefs::SetInt(SettingsHandler::HapticId, GetParam().stored);
    engine::Prefs::Reload();
    EXPECT_EQ(SettingsHandler::IsHaptic(), GetParam().on);
    HapticHandler::SmallHaptic();
    EXPECT_EQ(engine::Haptics::PulseCount(), GetParam().on ? 1 : 0);
}

// The values 2 and -1 are there to catch a switch that treats any non-zero number as off; only an
// exact 1 may silence the pulse.
INSTANTIATE_TEST_SUITE_P(Values, StoredHaptic,
                         testing::Values(StoredCase{0, true}, StoredCase{1, false}, StoredCase{2, true},
                                         StoredCase{-1, true}));

TEST_F(HapticSwitch, EveryReadAsksTheStore) {
    EXPECT_TRUE(SettingsHandler::IsHaptic());
    // This write goes past SettingsHandler, so a value remembered from the read above would still
    // say on and fail the next check.
    engine::Prefs::SetInt("Haptic", 1);  // written by someone else
    EXPECT_FALSE(SettingsHandler::IsHaptic());
}

}  // namespace
