/*
 * Turns numbers into text by way of a decimal form: a sign, digits without trailing zeros, and a
 * scale, worth 0.digits times ten to the scale. FromDouble, Shortest and FromInteger build that
 * form, RoundAt shortens it and General lays it out. Grouped works straight from the integer.
 */
#include "game/utils/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <locale>
#include <system_error>

namespace {

// Parses the scientific text of std::to_chars ("-d.ddde+XX") into a digit string.
NumberText::Digits FromScientific(const char* begin, const char* end) {
    NumberText::Digits d;
    const char* p = begin;
    if (p != end && *p == '-') {
        d.negative = true;
        ++p;
    }
    std::string digits;
    for (; p != end && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            digits.push_back(*p);
    }
    int exponent = 0;
    if (p != end) {
        ++p;  // 'e'
        // std::from_chars accepts a minus sign but not a plus, so the plus is skipped by hand.
        if (p != end && *p == '+')
            ++p;
        std::from_chars(p, end, exponent);
    }
    const auto last = digits.find_last_not_of('0');
    // Zero is stored as no digits with scale 0, and its sign is kept.
    if (last == std::string::npos)
        return NumberText::Digits{d.negative, "", 0};
    digits.erase(last + 1);
    d.digits = std::move(digits);
    // The text has one digit before its point and the scale counts from in front of it: 1.5e+02
    // gives digits 15 and scale 3, that is 0.15 x 1000.
    d.scale = exponent + 1;
    return d;
}

std::string SpecialText(double v) {
    if (std::isnan(v))
        return "NaN";
    return v < 0 ? "-Infinity" : "Infinity";
}

}  // namespace

NumberText::Digits NumberText::FromDouble(double v, int significant) {
    significant = std::clamp(significant, 1, 17);
    char buf[64];
    // The precision counts digits after the point, so it is one less than the significant digits.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, significant - 1);
    return FromScientific(buf, r.ptr);
}

NumberText::Digits NumberText::Shortest(double v) {
    char buf[64];
    // Without a precision, std::to_chars writes the fewest digits that read back as the same
    // double.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    return FromScientific(buf, r.ptr);
}

NumberText::Digits NumberText::FromInteger(std::int64_t v) {
    Digits d;
    d.negative = v < 0;
    // Through the unsigned magnitude so that the lowest value has a magnitude too.
    std::uint64_t m = d.negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    std::string s = std::to_string(m);
    if (m == 0)
        return Digits{d.negative, "", 0};
    // The scale is taken before the zeros are trimmed: 1200 gives digits 12 and scale 4.
    d.scale = static_cast<int>(s.size());
    const auto last = s.find_last_not_of('0');
    s.erase(last + 1);
    d.digits = std::move(s);
    return d;
}

// Keeps the first pos digits and rounds on the next one alone, with 5 going away from zero.
void NumberText::RoundAt(Digits& d, int pos) {
    if (pos < 0) {
        d.digits.clear();
        d.scale = 0;
        return;
    }
    if (static_cast<std::size_t>(pos) >= d.digits.size())
        return;
    const bool up = d.digits[pos] >= '5';
    d.digits.erase(pos);
    if (up) {
        int i = pos;
        // A carry passes over trailing nines: 1996 cut to three digits is 199, then 2 with the
        // scale unchanged. If all are nines, as in 996 cut to two, the digits become 1 and the
        // scale grows by one.
        while (i > 0 && d.digits[i - 1] == '9')
            --i;
        if (i == 0) {
            d.digits = "1";
            d.scale += 1;
        } else {
            d.digits.erase(i);
            d.digits[i - 1] = static_cast<char>(d.digits[i - 1] + 1);
        }
    }
    const auto last = d.digits.find_last_not_of('0');
    if (last == std::string::npos) {
        d.digits.clear();
        d.scale = 0;
    } else {
        d.digits.erase(last + 1);
    }
}

std::string NumberText::General(const Digits& d, int maxDigits, char decimalPoint) {
    std::string out = d.negative ? "-" : "";
    if (d.IsZero())
        return out + "0";
    const int n = static_cast<int>(d.digits.size());
    // With seven digits, 12345678 has scale 8 and becomes 1.234568E+07. 0.0001 has scale -3 and
    // stays plain, while 0.00001 becomes 1E-05. Taking the larger of maxDigits and n keeps a whole
    // number plain when all its digits are significant.
    if (d.scale > std::max(maxDigits, n) || d.scale < -3) {
        out += d.digits[0];
        if (n > 1) {
            out += decimalPoint;
            out.append(d.digits, 1, std::string::npos);
        }
        const int exponent = d.scale - 1;
        out += exponent < 0 ? "E-" : "E+";
        const std::string e = std::to_string(std::abs(exponent));
        if (e.size() < 2)
            out += '0';
        return out + e;
    }
    if (d.scale <= 0) {
        out += '0';
        out += decimalPoint;
        // 0.05 has digits 5 and scale -1, so one zero follows the point.
        out.append(static_cast<std::size_t>(-d.scale), '0');
        return out + d.digits;
    }
    // No fraction is left, so the trimmed zeros are put back: 12 with scale 4 gives 1200.
    if (n <= d.scale)
        return out + d.digits + std::string(static_cast<std::size_t>(d.scale - n), '0');
    out.append(d.digits, 0, static_cast<std::size_t>(d.scale));
    out += decimalPoint;
    out.append(d.digits, static_cast<std::size_t>(d.scale), std::string::npos);
    return out;
}

std::string NumberText::GeneralFloat(float v) {
    if (!std::isfinite(v))
        return SpecialText(v);
    // Seven digits hide the noise of the widening to double, so 0.1f reads 0.1.
    return General(FromDouble(v, 7), 7, CurrentDecimalPoint());
}

std::string NumberText::GeneralDouble(double v) {
    if (!std::isfinite(v))
        return SpecialText(v);
    return General(Shortest(v), 15, CurrentDecimalPoint());
}

std::string NumberText::Grouped(std::int64_t v, char separator) {
    const bool negative = v < 0;
    const std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    const std::string digits = std::to_string(m);
    std::string out = negative ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in wherever a multiple of three digits remains: 1234567 is split before
        // the 2 and the 5.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

char NumberText::CurrentDecimalPoint() {
    // A default-constructed std::locale is a copy of the current global one, so a change of that
    // locale affects the next number written.
    return std::use_facet<std::numpunct<char>>(std::locale()).decimal_point();
}
