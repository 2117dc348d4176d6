#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/save/IByteReader.h"

/// The operations on one value kind of a store: its count, its id array and its value array, which
/// stay parallel and of the count's length. Entries keep the order in which they were first added.
class SavableAPIUtils {
  public:
    /// A kind's count is 16 bits in the file, so this is the most entries a kind can hold.
    static constexpr std::size_t MaxEntries = 65535;

    /// Reads one section's `count` values.
    template <class T>
    static std::vector<T> Create(std::uint16_t count, IByteReader<T>& reader) {
        std::vector<T> array;
        array.reserve(count);
        for (std::uint16_t i = 0; i < count; ++i) {
            // A reader that cannot start a value consumes nothing, so every later read would give
            // the same empty value: a short file with a large count need not ask count times.
            if (!reader.IsAbleToRead()) {
                array.resize(count);
                break;
            }
            array.push_back(reader.Read());
        }
        return array;
    }

    /// Overwrites the value of the first entry with `id`, or appends a new entry. Returns false and
    /// changes nothing when a new entry would exceed `MaxEntries`.
    template <class T>
    static bool Update(std::uint16_t& count, std::vector<std::uint16_t>& ids, std::vector<T>& array,
                       std::uint16_t id, const T& value) {
        const std::size_t n = Length(count, ids, array);
        for (std::size_t i = 0; i < n; ++i) {
            if (ids[i] == id) {
                array[i] = value;
                return true;
            }
        }
        if (n >= MaxEntries)
            return false;
        ids.resize(n);
        array.resize(n);
        ids.push_back(id);
        array.push_back(value);
        count = static_cast<std::uint16_t>(n + 1);
        return true;
    }

    /// Removes the last entry with `id` (the one a file holding it twice would have added last);
    /// no change when there is none.
    template <class T>
    static void Delete(std::vector<std::uint16_t>& ids, std::vector<T>& array, std::uint16_t& countArray,
                       std::uint16_t id) {
        const std::size_t n = Length(countArray, ids, array);
        std::size_t found = n;
        for (std::size_t i = 0; i < n; ++i) {
            if (ids[i] == id)
                found = i;
        }
        if (found == n)
            return;
        ids.resize(n);
        array.resize(n);
        ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(found));
        array.erase(array.begin() + static_cast<std::ptrdiff_t>(found));
        countArray = static_cast<std::uint16_t>(n - 1);
    }

    /// The value of the first entry with `id`; on no match, registers `defaultValue` under `id` (as
    /// Update does) and returns it. `refused` is set when the kind was full and nothing was registered.
    template <class T>
    static T GetValue(std::uint16_t& count, std::vector<std::uint16_t>& ids, std::vector<T>& array,
                      std::uint16_t id, const T& defaultValue, bool* refused = nullptr) {
        const std::size_t n = Length(count, ids, array);
        for (std::size_t i = 0; i < n; ++i) {
            if (ids[i] == id)
                return array[i];
        }
        const bool added = Update(count, ids, array, id, defaultValue);
        if (refused != nullptr)
            *refused = !added;
        return defaultValue;
    }

  private:
    // The three agree in every store; taking the smallest keeps a record assembled by hand from
    // sending any loop past the end of an array.
    template <class T>
    static std::size_t Length(std::uint16_t count, const std::vector<std::uint16_t>& ids,
                              const std::vector<T>& array) {
        std::size_t n = count;
        if (ids.size() < n)
            n = ids.size();
        if (array.size() < n)
            n = array.size();
        return n;
    }
};
