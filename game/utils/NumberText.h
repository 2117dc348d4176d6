#pragma once
// Number-to-text conversions shared by the display formats of the utility layer. Their digit rules
// are not printf's: a float is first cut to 7 significant digits, then a format rounds that digit
// string half away from zero, so a value can be rounded twice (1249999872 kept to 7 digits is
// 1.250000e9, shown with one decimal it is 1.3, not 1.2). The texts players see depend on exactly
// this, so it is written out here rather than left to a library.
#include <cstdint>
#include <string>

class NumberText {
  public:
    NumberText() = delete;

    /// A decimal value as a digit string: value = 0.d1 d2 d3 ... * 10^scale. No leading or trailing
    /// zero digits; zero has no digits and scale 0.
    struct Digits {
        bool negative = false;
        std::string digits;
        int scale = 0;
        bool IsZero() const { return digits.empty(); }
    };

    /// The finite value v correctly rounded to `significant` digits (1 to 17).
    static Digits FromDouble(double v, int significant);
    /// The shortest digit string that reads back as exactly v (finite).
    static Digits Shortest(double v);
    static Digits FromInteger(std::int64_t v);

    /// Keeps the first `pos` digits, rounding half away from zero on the digit string (a digit of 5
    /// or more after the cut rounds up). pos may be zero or negative (everything is cut).
    static void RoundAt(Digits& d, int pos);

    /// The general number form: fixed point while the point stays within maxDigits digits of the
    /// first digit and no more than three zeros follow it, otherwise d.dddE+XX (two exponent digits
    /// at least). Trailing zeros never show.
    static std::string General(const Digits& d, int maxDigits, char decimalPoint);

    /// A float in the general form with up to 7 significant digits; a double with the shortest
    /// digits that read back exactly. Both use the decimal point of the current locale and write
    /// "NaN", "Infinity" and "-Infinity" for the special values.
    static std::string GeneralFloat(float v);
    static std::string GeneralDouble(double v);

    /// Whole number with a separator between groups of three digits ("-1,234,567").
    static std::string Grouped(std::int64_t v, char separator);

    /// Decimal point of the process's current locale (the device's culture).
    static char CurrentDecimalPoint();
};
