#pragma once
// Money amounts and durations as short display texts.
#include <string>

class StringUtils {
  public:
    StringUtils() = delete;

    /// The number culture of the money texts: always en-US, whatever the device's culture.
    struct Culture {
        const char* currencySymbol;
        char groupSeparator;
        char decimalPoint;
        const char* negativeSign;
    };
    /// Constant, so it is ready before any other static initialiser could format money.
    static constexpr Culture culture{"$", ',', '.', "-"};

    /// Money with a magnitude letter: $12, $1,2K, $1,2M, $2.5B, $0.5T ... (the K and M forms keep
    /// the group comma in place of a decimal point and cut the digit after it).
    static std::string ToKMB(float num);
    /// As above for whole amounts; switches to B at 1e9 exactly.
    static std::string ToKMB(int num);

    // Durations in seconds. Hours are taken modulo 24 (whole days are dropped); a negative
    // duration gives negative parts ("-01:-02").
    /// "HH:MM"
    static std::string ToDateFromSecondsOneLine(float num);
    /// "01H:02m": hours, "H:", minutes, "m"
    static std::string ToDateHourMinutes_Format1(float num);
    /// "HH:MM:SS"
    static std::string ToDateFromSecondsOneLineWithSeconds(float num);
    /// "HH Hours \n MM Minutes"
    static std::string ToDateFromSecondsTwoLines(float num);
    /// "1 minute" below one minute, else "{minutes} minutes" with the fractional minutes.
    static std::string ToDateMinutes_Format1(float num);
};
