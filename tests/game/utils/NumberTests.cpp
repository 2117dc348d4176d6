/*
 * Pins down the edge cases of the number helpers: wrapping angles and fractions, rounding,
 * clamping, tests against zero and conversions of bool. Most of it is tables of input and expected
 * output, run through one small parameter class per helper, with the input printed when a row
 * fails. The helpers get plain values only, so no World is set up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/utils/BoolExtensionMethods.h"
#include "game/utils/FloatExtensionMethods.h"
#include "game/utils/MathUtils.h"

namespace {

// Shared by the five wrapping and fraction suites. Results are compared with EXPECT_FLOAT_EQ,
// which allows a few units in the last place.
struct WrapCase {
    float in;
    float out;
};

// Empty, but needed: a table is bound to its class, so suites with the same row type still need
// separate ones.
class Wrap180 : public testing::TestWithParam<WrapCase> {};
TEST_P(Wrap180, Wraps) {
    EXPECT_FLOAT_EQ(FloatExtensionMethods::Wrap180(GetParam().in), GetParam().out) << GetParam().in;
}
// Both ends, 180 and -180, are kept, and inputs further out reach the end on their own side: 540
// gives 180, -540 gives -180. For -725, adding two full turns gives -5.
INSTANTIATE_TEST_SUITE_P(Cases, Wrap180,
                         testing::Values(WrapCase{190, -170}, WrapCase{-190, 170}, WrapCase{540, 180},
                                         WrapCase{-540, -180}, WrapCase{180, 180}, WrapCase{-180, -180},
                                         WrapCase{360, 0}, WrapCase{45.5f, 45.5f}, WrapCase{-725, -5}));

class Wrap1 : public testing::TestWithParam<WrapCase> {};
TEST_P(Wrap1, Wraps) {
    EXPECT_FLOAT_EQ(FloatExtensionMethods::Wrap1(GetParam().in), GetParam().out) << GetParam().in;
}
// The result starts at 0 and stays below 1, so whole numbers give 0. For -2.75 the floor is -3,
// which leaves 0.25.
INSTANTIATE_TEST_SUITE_P(Cases, Wrap1,
                         testing::Values(WrapCase{-0.25f, 0.75f}, WrapCase{1.25f, 0.25f},
                                         WrapCase{0.5f, 0.5f}, WrapCase{-2.75f, 0.25f}, WrapCase{3, 0}));

class GetFraction : public testing::TestWithParam<WrapCase> {};
TEST_P(GetFraction, IsDistanceToTheFloor) {
    EXPECT_FLOAT_EQ(FloatExtensionMethods::GetFraction(GetParam().in), GetParam().out) << GetParam().in;
}
// Measured from the floor and not from zero: -1.25 lies 0.75 above -2, where cutting off the whole
// part would give -0.25.
INSTANTIATE_TEST_SUITE_P(Cases, GetFraction,
                         testing::Values(WrapCase{-1.25f, 0.75f}, WrapCase{1.25f, 0.25f}, WrapCase{2, 0},
                                         WrapCase{-3, 0}));

class WrapAngle : public testing::TestWithParam<WrapCase> {};
TEST_P(WrapAngle, Wraps) {
    EXPECT_FLOAT_EQ(MathUtils::WrapAngle(GetParam().in), GetParam().out) << GetParam().in;
}
// Only values above 180 are brought down, after whole turns are removed: 270 gives -90 and 540
// gives 180. Negative angles are not brought up, so -270 stays, unlike in Wrap180.
INSTANTIATE_TEST_SUITE_P(Cases, WrapAngle,
                         testing::Values(WrapCase{270, -90}, WrapCase{180, 180}, WrapCase{-270, -270},
                                         WrapCase{540, 180}, WrapCase{181, -179}, WrapCase{-90, -90},
                                         WrapCase{720, 0}));

class UnwrapAngle : public testing::TestWithParam<WrapCase> {};
TEST_P(UnwrapAngle, Unwraps) {
    EXPECT_FLOAT_EQ(MathUtils::UnwrapAngle(GetParam().in), GetParam().out) << GetParam().in;
}
// Negative angles become positive: -450 is 90 past a full turn, and 360 - 90 is 270. A whole
// negative turn gives 360 and not 0, and positive input such as 400 is not reduced.
INSTANTIATE_TEST_SUITE_P(Cases, UnwrapAngle,
                         testing::Values(WrapCase{-90, 270}, WrapCase{-360, 360}, WrapCase{30, 30},
                                         WrapCase{-450, 270}, WrapCase{0, 0}, WrapCase{400, 400}));

struct RoundCase {
    float in;
    int out;
};
class RoundToInt : public testing::TestWithParam<RoundCase> {};
TEST_P(RoundToInt, NearestWithHalvesToEven) {
    EXPECT_EQ(FloatExtensionMethods::RoundToInt(GetParam().in), GetParam().out) << GetParam().in;
}
// The direct float neighbours of 2.5 must go to 2 and 3, while 2.5 itself goes to the even 2. At
// 8388609 floats have no fraction left, and rounding by adding 0.5 would wrongly give 8388610.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoundToInt,
    testing::Values(RoundCase{2.5f, 2}, RoundCase{3.5f, 4}, RoundCase{-2.5f, -2}, RoundCase{-3.5f, -4},
                    RoundCase{0.5f, 0}, RoundCase{-0.5f, 0}, RoundCase{1.5f, 2}, RoundCase{2.4999998f, 2},
                    RoundCase{2.5000002f, 3}, RoundCase{-7.6f, -8}, RoundCase{8388609.0f, 8388609},
                    // Outside the int range: the nearest end, never undefined.
                    RoundCase{1e10f, std::numeric_limits<int>::max()},
                    RoundCase{-1e10f, std::numeric_limits<int>::min()},
                    RoundCase{std::numeric_limits<float>::infinity(), std::numeric_limits<int>::max()},
                    RoundCase{std::numeric_limits<float>::quiet_NaN(), 0}));

TEST(FloatExtensionMethods, ClampAndZeroTests) {
    EXPECT_EQ(FloatExtensionMethods::Clamp(5, 0, 3), 3);
    EXPECT_EQ(FloatExtensionMethods::Clamp(-1, 0, 3), 0);
    EXPECT_EQ(FloatExtensionMethods::Clamp(2, 0, 3), 2);
    // min is tested first: with min above max the result is min.
    EXPECT_EQ(FloatExtensionMethods::Clamp(0, 2, 1), 2);
    EXPECT_EQ(FloatExtensionMethods::Clamp01(1.5f), 1);
    EXPECT_EQ(FloatExtensionMethods::Abs(-2.5f), 2.5f);

    // The smallest positive float, the nearest a value can come to zero without being zero.
    const float tiny = std::numeric_limits<float>::denorm_min();
    EXPECT_TRUE(FloatExtensionMethods::IsEqualToZero(0.0f));
    EXPECT_TRUE(FloatExtensionMethods::IsEqualToZero(-0.0f));
    // Together with the check further down this shows that the two functions are not opposites:
    // for this value both return false.
    EXPECT_FALSE(FloatExtensionMethods::IsEqualToZero(tiny));
    EXPECT_FALSE(FloatExtensionMethods::NotEqualToZero(0.0f));
    // Neither below nor above the constant: the smallest float itself is neither.
    EXPECT_FALSE(FloatExtensionMethods::NotEqualToZero(tiny));
    // Two steps below zero is the first negative value past the constant, so here the test does
    // report a difference.
    EXPECT_TRUE(FloatExtensionMethods::NotEqualToZero(-2 * tiny));
}

TEST(BoolExtensionMethods, InvertAndToInt) {
    EXPECT_FALSE(BoolExtensionMethods::Invert(true));
    EXPECT_TRUE(BoolExtensionMethods::Invert(false));
    EXPECT_EQ(BoolExtensionMethods::ToInt(true), 1);
    EXPECT_EQ(BoolExtensionMethods::ToInt(false), 0);
}

}  // namespace
