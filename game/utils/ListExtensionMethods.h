#pragma once
// Operations on lists (std::vector and engine::List, which derives from it); see ExtensionMethods.h
// for how the groups are written. Random picks use the world's shared random generator, so a seeded
// run picks the same items every time.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "game/utils/ElementAccess.h"

class ListExtensionMethods {
  public:
    ListExtensionMethods() = delete;

    /// A new list of the scene objects (or components) ordered by ascending distance from
    /// mesureFrom to their positions; equal distances keep their order. Missing entries go last.
    template <class E>
    static std::vector<E> SortByDistance(const std::vector<E>& objects, const engine::Vector3& mesureFrom) {
        struct Keyed {
            float distance;
            bool missing;
            const E* item;
        };
        std::vector<Keyed> keyed;
        keyed.reserve(objects.size());
        for (const E& o : objects) {
            const engine::Transform* t = ElementAccess::TransformOf(o);
            keyed.push_back(
                {t ? engine::math::Distance(mesureFrom, t->GetPosition()) : 0.0f, t == nullptr, &o});
        }
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
            if (a.missing != b.missing)
                return b.missing;
            return NaNFirstLess(a.distance, b.distance);
        });
        std::vector<E> sorted;
        sorted.reserve(objects.size());
        for (const Keyed& k : keyed)
            sorted.push_back(*k.item);
        return sorted;
    }

    /// Points ordered by ascending x (y, z), equal keys in input order. Lists are values here, so
    /// a list of fewer than two points comes back as an equal copy.
    static std::vector<engine::Vector3> SortListV3X(const std::vector<engine::Vector3>& data) {
        return SortBy(data, 0);
    }
    static std::vector<engine::Vector3> SortListV3Y(const std::vector<engine::Vector3>& data) {
        return SortBy(data, 1);
    }
    static std::vector<engine::Vector3> SortListV3Z(const std::vector<engine::Vector3>& data) {
        return SortBy(data, 2);
    }

    /// The element at a random index in [0, count). An empty list gives a default value and an
    /// error line.
    template <class T>
    static T GetRandomItem(const std::vector<T>& list) {
        if (list.empty()) {
            engine::Log::Error("GetRandomItem: the list is empty");
            return T{};
        }
        return list[RandomIndex(list.size())];
    }
    /// Removes and returns the element at a random index in [0, count) (as GetRandomItem when empty).
    template <class T>
    static T RemoveRandomItem(std::vector<T>& list) {
        if (list.empty()) {
            engine::Log::Error("RemoveRandomItem: the list is empty");
            return T{};
        }
        const std::size_t i = RandomIndex(list.size());
        T item = std::move(list[i]);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        return item;
    }

    /// Moves the element at oldIndex so that it lands just in front of the element that stood at
    /// newIndex before the move (newIndex may be the count: to the end). (A, B, C, D) with 0 -> 2
    /// gives (B, A, C, D); 3 -> 1 gives (A, D, B, C). Indices out of range change nothing and log
    /// an error. Returns whether the list was changed.
    template <class T>
    static bool Move(std::vector<T>& list, int oldIndex, int newIndex) {
        const int count = static_cast<int>(list.size());
        if (oldIndex < 0 || oldIndex >= count || newIndex < 0 || newIndex > count) {
            engine::Log::Errorf("Move: index {} or {} is outside a list of {}", oldIndex, newIndex, count);
            return false;
        }
        T item = std::move(list[oldIndex]);
        list.erase(list.begin() + oldIndex);
        const int at = oldIndex < newIndex ? newIndex - 1 : newIndex;
        list.insert(list.begin() + at, std::move(item));
        return true;
    }
    /// As above with oldIndex = the index of the first occurrence of item.
    template <class T>
    static bool Move(std::vector<T>& list, const T& item, int newIndex) {
        const auto it = std::find(list.begin(), list.end(), item);
        if (it == list.end()) {
            engine::Log::Error("Move: the item is not in the list");
            return false;
        }
        return Move(list, static_cast<int>(it - list.begin()), newIndex);
    }

    /// Shuffles in place: while n > 1, swap the element at a random k in [0, n) with the one at
    /// n - 1 and shrink n.
    template <class T>
    static void ShuffleList(std::vector<T>& list) {
        std::size_t n = list.size();
        while (n > 1) {
            const std::size_t k = RandomIndex(n);
            --n;
            std::swap(list[k], list[n]);
        }
    }

  private:
    static std::size_t RandomIndex(std::size_t count);
    static bool NaNFirstLess(float a, float b);
    static std::vector<engine::Vector3> SortBy(const std::vector<engine::Vector3>& data, int axis);
};
