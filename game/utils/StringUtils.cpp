#include "game/utils/StringUtils.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "game/utils/NumberText.h"

namespace {

struct Magnitude {
    float limit;    // the row applies beyond +-limit (strictly)
    int thousands;  // the format divides by 1000 this many times
    char letter;
};

// "$0,,,.0B" and its larger siblings: each comma before the point divides by a thousand.
constexpr std::array<Magnitude, 10> kFloatRows{{
    {1e35f, 12, 'W'},
    {1e32f, 11, 'E'},
    {1e29f, 10, 'Y'},
    {1e26f, 9, 'Z'},
    {1e23f, 8, 'L'},
    {1e20f, 7, 'A'},
    {1e17f, 6, 'P'},
    {1e14f, 5, 'Q'},
    {1e11f, 4, 'T'},
    {1e9f, 3, 'B'},
}};

// A custom "$0,,,.0X" format applied to a digit string: scale, keep one decimal (half away from
// zero), write the sign before the dollar sign.
std::string ScaledMoney(NumberText::Digits d, int thousands, char letter) {
    const auto& c = StringUtils::culture;
    if (!d.IsZero())
        d.scale -= 3 * thousands;
    NumberText::RoundAt(d, d.scale + 1);
    std::string out = d.negative && !d.IsZero() ? c.negativeSign : "";
    out += c.currencySymbol;
    const int n = static_cast<int>(d.digits.size());
    if (d.scale <= 0) {
        out += '0';
    } else {
        for (int i = 0; i < d.scale; ++i)
            out += i < n ? d.digits[i] : '0';
    }
    out += c.decimalPoint;
    out += d.scale >= 0 && d.scale < n ? d.digits[d.scale] : '0';
    out += letter;
    return out;
}

// en-US "C0": dollar sign, groups of three, no decimals, "-$" for negative amounts.
std::string CurrencyC0(std::int64_t whole) {
    const auto& c = StringUtils::culture;
    const std::uint64_t m =
        whole < 0 ? 0 - static_cast<std::uint64_t>(whole) : static_cast<std::uint64_t>(whole);
    std::string out = whole < 0 ? c.negativeSign : "";
    out += c.currencySymbol;
    // Grouped() of the magnitude; the sign is already written.
    out += NumberText::Grouped(static_cast<std::int64_t>(m), c.groupSeparator);
    return out;
}

// The K and M forms: the "C0" text with its last two (K) or six (M) characters cut off, so the group
// comma that stays reads as a decimal point and the digit after it is truncated.
std::string CutCurrency(std::int64_t whole, std::size_t cut, char letter) {
    std::string text = CurrencyC0(whole);
    text.erase(text.size() - cut);
    text += letter;
    return text;
}

// "C0" rounds a float to the nearest whole number, ties to the even neighbour. Exact for every
// float: the difference to the floor is computed without error.
std::int64_t RoundHalfEven(double v) {
    const double f = std::floor(v);
    const double diff = v - f;
    double r = f;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(f, 2.0) != 0))
        r = f + 1;
    return static_cast<std::int64_t>(r);
}

std::string PlainMoney(std::int64_t whole) {
    return std::string(StringUtils::culture.currencySymbol) + std::to_string(whole);
}

std::string FloatPlain(float num) {
    return PlainMoney(static_cast<std::int64_t>(std::floor(static_cast<double>(num))));
}

// Cutting the "C0" text only works while it has the digits of its form. An amount just above a
// row's limit can round below it (999.2 gives "$999", and the cut would show "$9K"); such an
// amount takes the form of its rounded value instead.
std::string FloatKForm(float num) {
    const std::int64_t whole = RoundHalfEven(num);
    if (std::llabs(whole) < 1000)
        return FloatPlain(num);
    return CutCurrency(whole, 2, 'K');
}

std::string FloatMForm(float num) {
    const std::int64_t whole = RoundHalfEven(num);
    if (std::llabs(whole) < 1000000)
        return CutCurrency(whole, 2, 'K');
    return CutCurrency(whole, 6, 'M');
}

bool Beyond(float num, float limit) {
    return num > limit || num < -limit;
}

// TimeSpan-like parts of a duration given in seconds, rounded to the nearest millisecond.
struct Duration {
    std::int64_t milliseconds = 0;
    int Hours() const { return static_cast<int>(milliseconds / 3600000 % 24); }
    int Minutes() const { return static_cast<int>(milliseconds / 60000 % 60); }
    int Seconds() const { return static_cast<int>(milliseconds / 1000 % 60); }
    double TotalMinutes() const { return static_cast<double>(milliseconds) / 60000.0; }
};

Duration FromSeconds(float seconds) {
    // The largest duration the clock texts represent (that of a 64-bit count of 100 ns ticks).
    // Longer ones and infinities saturate rather than overflow; not-a-number reads as zero.
    constexpr double kMaxMilliseconds = 922337203685477.0;
    const double ms = std::round(static_cast<double>(seconds) * 1000.0);
    if (std::isnan(ms))
        return {};
    if (ms >= kMaxMilliseconds)
        return {static_cast<std::int64_t>(kMaxMilliseconds)};
    if (ms <= -kMaxMilliseconds)
        return {-static_cast<std::int64_t>(kMaxMilliseconds)};
    return {static_cast<std::int64_t>(ms)};
}

// "{0:00}": at least two digits, the sign in front ("-05").
std::string TwoDigits(int v) {
    std::string digits = std::to_string(std::abs(v));
    if (digits.size() < 2)
        digits.insert(0, "0");
    return v < 0 ? "-" + digits : digits;
}

}  // namespace

std::string StringUtils::ToKMB(float num) {
    if (std::isnan(num))
        return NumberText::GeneralFloat(num);
    for (const Magnitude& row : kFloatRows) {
        if (Beyond(num, row.limit)) {
            if (std::isinf(num))
                return NumberText::GeneralFloat(num);
            return ScaledMoney(NumberText::FromDouble(num, 7), row.thousands, row.letter);
        }
    }
    if (Beyond(num, 999999.0f))
        return FloatMForm(num);
    if (Beyond(num, 999.0f))
        return FloatKForm(num);
    return FloatPlain(num);
}

std::string StringUtils::ToKMB(int num) {
    if (num < -999999999 || num > 999999999)
        return ScaledMoney(NumberText::FromInteger(num), 3, 'B');
    if (num < -999999 || num > 999999)
        return CutCurrency(num, 6, 'M');
    if (num < -999 || num > 999)
        return CutCurrency(num, 2, 'K');
    return PlainMoney(num);
}

std::string StringUtils::ToDateFromSecondsOneLine(float num) {
    const Duration d = FromSeconds(num);
    return TwoDigits(d.Hours()) + ":" + TwoDigits(d.Minutes());
}

std::string StringUtils::ToDateHourMinutes_Format1(float num) {
    const Duration d = FromSeconds(num);
    return TwoDigits(d.Hours()) + "H:" + TwoDigits(d.Minutes()) + "m";
}

std::string StringUtils::ToDateFromSecondsOneLineWithSeconds(float num) {
    const Duration d = FromSeconds(num);
    return TwoDigits(d.Hours()) + ":" + TwoDigits(d.Minutes()) + ":" + TwoDigits(d.Seconds());
}

std::string StringUtils::ToDateFromSecondsTwoLines(float num) {
    const Duration d = FromSeconds(num);
    return TwoDigits(d.Hours()) + " Hours \n " + TwoDigits(d.Minutes()) + " Minutes";
}

std::string StringUtils::ToDateMinutes_Format1(float num) {
    const double m = FromSeconds(num).TotalMinutes();
    if (m > 0 && m < 1)
        return "1 minute";
    return NumberText::GeneralDouble(m) + " minutes";
}
