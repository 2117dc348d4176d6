#pragma once
#include <cstdint>
#include <string>
#include <vector>

/// The contents of a save store: per value kind a count and two parallel arrays (ids, values), in the
/// order the entries were first added. The field order is the order of the sections in the file.
struct DataSource {
    std::uint16_t CountInts = 0;
    std::uint16_t CountUInts = 0;
    std::uint16_t CountLong = 0;
    std::uint16_t CountULong = 0;
    std::uint16_t CountFloat = 0;
    std::uint16_t CountDouble = 0;
    std::uint16_t CountString = 0;

    std::vector<std::uint16_t> IntIds;
    std::vector<std::int32_t> Ints;
    std::vector<std::uint16_t> UIntIds;
    std::vector<std::uint32_t> UInts;
    std::vector<std::uint16_t> LongIds;
    std::vector<std::int64_t> Longs;
    std::vector<std::uint16_t> ULongIds;
    std::vector<std::uint64_t> ULongs;
    std::vector<std::uint16_t> FloatIds;
    std::vector<float> Floats;
    std::vector<std::uint16_t> DoubleIds;
    std::vector<double> Doubles;
    std::vector<std::uint16_t> StringIds;
    std::vector<std::string> Strings;

    /// Field by field; floats compare as values (a stored NaN is never equal to itself).
    bool operator==(const DataSource&) const = default;
};
