#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "game/utils/StringUtils.h"

namespace {

struct FloatCase {
    float num;
    const char* expected;
};

class ToKMBFloat : public testing::TestWithParam<FloatCase> {};

TEST_P(ToKMBFloat, Formats) {
    EXPECT_EQ(StringUtils::ToKMB(GetParam().num), GetParam().expected) << "num = " << GetParam().num;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ToKMBFloat,
    testing::Values(
        // Plain row: floor as a whole number.
        FloatCase{0.0f, "$0"}, FloatCase{12.7f, "$12"}, FloatCase{-3.2f, "$-4"}, FloatCase{999.0f, "$999"},
        FloatCase{-999.0f, "$-999"},
        // K row: strictly above 999, the two last characters of "C0" cut.
        FloatCase{999.5f, "$1,0K"}, FloatCase{1234.0f, "$1,2K"}, FloatCase{12345.0f, "$12,3K"},
        FloatCase{999999.0f, "$999,9K"}, FloatCase{-1234.0f, "-$1,2K"},
        // Rounding in "C0" happens before the cut: 1999.5 is $2,000.
        FloatCase{1999.5f, "$2,0K"},
        // Just beyond a limit but rounding back below it: the form of the rounded value, not a
        // cut of too short a text ("$9K", "$9M").
        FloatCase{999.2f, "$999"}, FloatCase{-999.2f, "$-1000"}, FloatCase{999999.0625f, "$999,9K"},
        // M row.
        FloatCase{1234567.0f, "$1,2M"}, FloatCase{1e9f, "$1,000,0M"} /* "$1,000,000,000" less six */,
        FloatCase{-1234567.0f, "-$1,2M"},
        // B row: beyond 1e9, one decimal rounded half away from zero.
        FloatCase{2.5e9f, "$2.5B"}, FloatCase{2.25e9f, "$2.3B"}, FloatCase{-2.5e9f, "-$2.5B"},
        // Kept to 7 digits first, then rounded: 2449999872 -> 2.450000e9 -> 2.5, 1249999872 -> 1.3.
        FloatCase{2.45e9f, "$2.5B"}, FloatCase{1249999872.0f, "$1.3B"},
        // 1e11f itself is not beyond the T limit.
        FloatCase{1e11f, "$100.0B"},
        // T and larger rows: the mantissa is below 1 just past each limit.
        FloatCase{5e11f, "$0.5T"}, FloatCase{2e14f, "$0.2Q"}, FloatCase{3e17f, "$0.3P"},
        FloatCase{5e32f, "$0.5E"}, FloatCase{5e35f, "$0.5W"}, FloatCase{-5e11f, "-$0.5T"},
        FloatCase{std::numeric_limits<float>::max(), "$340.3W"},
        // Values no amount should have: readable, never undefined.
        FloatCase{std::numeric_limits<float>::infinity(), "Infinity"},
        FloatCase{-std::numeric_limits<float>::infinity(), "-Infinity"},
        FloatCase{std::numeric_limits<float>::quiet_NaN(), "NaN"}));

struct IntCase {
    int num;
    const char* expected;
};

class ToKMBInt : public testing::TestWithParam<IntCase> {};

TEST_P(ToKMBInt, Formats) {
    EXPECT_EQ(StringUtils::ToKMB(GetParam().num), GetParam().expected) << "num = " << GetParam().num;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ToKMBInt,
    testing::Values(IntCase{0, "$0"}, IntCase{999, "$999"}, IntCase{-999, "$-999"}, IntCase{1000, "$1,0K"},
                    IntCase{-1000, "-$1,0K"}, IntCase{-1200, "-$1,2K"}, IntCase{999999, "$999,9K"},
                    IntCase{1000000, "$1,0M"}, IntCase{-1000000, "-$1,0M"}, IntCase{999999999, "$999,9M"},
                    IntCase{-999999999, "-$999,9M"},
                    // B from exactly 1e9, where the float form still shows the M form.
                    IntCase{1000000000, "$1.0B"}, IntCase{1500000000, "$1.5B"},
                    IntCase{-1000000000, "-$1.0B"},
                    // Integers are exact: no rounding to 7 digits first; halves away from zero.
                    IntCase{1949999999, "$1.9B"}, IntCase{1050000000, "$1.1B"},
                    IntCase{std::numeric_limits<int>::max(), "$2.1B"},
                    IntCase{std::numeric_limits<int>::min(), "-$2.1B"}));

TEST(ToKMB, FloatAndIntFormsDifferOnlyAtTheBillionBoundary) {
    EXPECT_EQ(StringUtils::ToKMB(1e9f), "$1,000,0M");
    EXPECT_EQ(StringUtils::ToKMB(1000000000), "$1.0B");
    EXPECT_EQ(StringUtils::ToKMB(1234.0f), StringUtils::ToKMB(1234));
    EXPECT_EQ(StringUtils::ToKMB(-1234567.0f), StringUtils::ToKMB(-1234567));
}

TEST(StringUtils, CultureIsEnUs) {
    EXPECT_EQ(std::string(StringUtils::culture.currencySymbol), "$");
    EXPECT_EQ(StringUtils::culture.groupSeparator, ',');
    EXPECT_EQ(StringUtils::culture.decimalPoint, '.');
}

struct DurationCase {
    float seconds;
    const char* oneLine;
    const char* withSeconds;
    const char* hourMinutes;
};

class Durations : public testing::TestWithParam<DurationCase> {};

TEST_P(Durations, ClockForms) {
    const DurationCase& c = GetParam();
    EXPECT_EQ(StringUtils::ToDateFromSecondsOneLine(c.seconds), c.oneLine);
    EXPECT_EQ(StringUtils::ToDateFromSecondsOneLineWithSeconds(c.seconds), c.withSeconds);
    EXPECT_EQ(StringUtils::ToDateHourMinutes_Format1(c.seconds), c.hourMinutes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Durations,
    testing::Values(DurationCase{3725, "01:02", "01:02:05", "01H:02m"},
                    DurationCase{0, "00:00", "00:00:00", "00H:00m"},
                    // Whole days are dropped.
                    DurationCase{25 * 3600, "01:00", "01:00:00", "01H:00m"},
                    DurationCase{23 * 3600 + 59 * 60 + 59, "23:59", "23:59:59", "23H:59m"},
                    // Rounded to the nearest millisecond before the parts are taken.
                    DurationCase{59.9996f, "00:01", "00:01:00", "00H:01m"},
                    DurationCase{59.9994f, "00:00", "00:00:59", "00H:00m"},
                    // Negative durations have negative parts, each with its own sign.
                    DurationCase{-3725, "-01:-02", "-01:-02:-05", "-01H:-02m"},
                    DurationCase{-5, "00:00", "00:00:-05", "00H:00m"},
                    // Beyond the clock's range: saturated, not undefined.
                    DurationCase{1e30f, "02:48", "02:48:05", "02H:48m"},
                    DurationCase{std::numeric_limits<float>::quiet_NaN(), "00:00", "00:00:00", "00H:00m"}));

TEST(Durations, TwoLines) {
    EXPECT_EQ(StringUtils::ToDateFromSecondsTwoLines(3725), "01 Hours \n 02 Minutes");
    EXPECT_EQ(StringUtils::ToDateFromSecondsTwoLines(123 * 60), "02 Hours \n 03 Minutes");
}

struct MinutesCase {
    float seconds;
    const char* expected;
};

class MinutesFormat : public testing::TestWithParam<MinutesCase> {};

TEST_P(MinutesFormat, Worded) {
    EXPECT_EQ(StringUtils::ToDateMinutes_Format1(GetParam().seconds), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MinutesFormat,
                         testing::Values(MinutesCase{30, "1 minute"}, MinutesCase{0.001f, "1 minute"},
                                         MinutesCase{59.9, "1 minute"}, MinutesCase{90, "1.5 minutes"},
                                         MinutesCase{60, "1 minutes"}, MinutesCase{0, "0 minutes"},
                                         // Below half a millisecond the duration is zero.
                                         MinutesCase{0.0004f, "0 minutes"}, MinutesCase{-30, "-0.5 minutes"},
                                         MinutesCase{7200, "120 minutes"},
                                         // The general number form switches to an exponent for tiny
                                         // magnitudes.
                                         MinutesCase{-0.001f, "-1.6666666666666667E-05 minutes"},
                                         MinutesCase{1e30f, "15372286728.091284 minutes"}));

}  // namespace
