/*
 * Checks the list, vector and queue helpers on small inputs whose results can be worked out by
 * hand. The shuffle and the random picks draw from a generator shared through the World, so those
 * tests first build one with a fixed seed. Moves and nearest-point searches run from parameter
 * tables, the rest as plain tests. Where bad input is expected to be refused, echo is switched
 * off, a LogCapture counts the errors, and the return value and the list are checked as well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <queue>
#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "game/utils/ListExtensionMethods.h"
#include "game/utils/QueueExtensionMethods.h"
#include "game/utils/VectorExtensionMethods.h"

using engine::Vector3;

namespace {

using Letters = std::vector<std::string>;

struct MoveCase {
    int oldIndex;
    // An insertion point counted before the element is taken out, so 0 up to and including the
    // list size is valid. An element moving towards the end therefore lands at newIndex - 1.
    int newIndex;
    Letters expected;
};

class ListMove : public testing::TestWithParam<MoveCase> {};

// Each case starts from a fresh list of four, so the rows do not depend on one another.
TEST_P(ListMove, LandsInFrontOfTheElementThatStoodAtNewIndex) {
    Letters list{"A", "B", "C", "D"};
    EXPECT_TRUE(ListExtensionMethods::Move(list, GetParam().oldIndex, GetParam().newIndex));
    EXPECT_EQ(list, GetParam().expected);
}

// Moving 0 to 2 puts A in front of C and gives B, A, C, D. Moving 1 to 1 or 1 to 2 both leave the
// list as it was, since B already stands in front of C. An index of 4 means the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListMove,
    testing::Values(MoveCase{0, 2, {"B", "A", "C", "D"}}, MoveCase{3, 1, {"A", "D", "B", "C"}},
                    MoveCase{1, 1, {"A", "B", "C", "D"}}, MoveCase{1, 2, {"A", "B", "C", "D"}},
                    MoveCase{0, 4, {"B", "C", "D", "A"}}, MoveCase{3, 0, {"D", "A", "B", "C"}}));

TEST(ListMove, ByItemAndOutOfRange) {
    Letters list{"A", "B", "C", "B"};
    EXPECT_TRUE(ListExtensionMethods::Move(list, std::string("B"), 0));  // the first B
    EXPECT_EQ(list, (Letters{"B", "A", "C", "B"}));

    engine::Log::SetEcho(false);
    engine::LogCapture cap;
    // The first values past each limit for a list of four: the old index may be at most 3 and the
    // new one at most 4. An item that is not in the list is refused in the same way.
    EXPECT_FALSE(ListExtensionMethods::Move(list, 4, 0));
    EXPECT_FALSE(ListExtensionMethods::Move(list, 0, 5));
    EXPECT_FALSE(ListExtensionMethods::Move(list, -1, 0));
    EXPECT_FALSE(ListExtensionMethods::Move(list, std::string("Z"), 0));
    engine::Log::SetEcho(true);
    // A refused move leaves the list untouched and logs one error per call.
    EXPECT_EQ(list, (Letters{"B", "A", "C", "B"}));
    EXPECT_EQ(cap.Count(engine::LogLevel::Error), 4);
}

TEST(ListExtensionMethods, ShuffleIsAPermutationDrawnFromTheSharedGenerator) {
    std::vector<int> original(50);
    for (int i = 0; i < 50; ++i)
        original[i] = i;

    // Each call builds its own World, which restarts the generator from the given seed. The World
    // is gone again when the lambda returns, so no two exist at once.
    auto shuffled = [&](std::uint64_t seed) {
        engine::World world(engine::WorldSettings{"", seed});
        std::vector<int> list = original;
        ListExtensionMethods::ShuffleList(list);
        return list;
    };
    const std::vector<int> a = shuffled(7);
    EXPECT_EQ(a, shuffled(7));  // same seed, same order
    // Equal orders of 50 elements from different seeds would be an extreme coincidence, and the
    // fixed seeds keep the outcome the same in every run.
    EXPECT_NE(a, shuffled(8));
    EXPECT_NE(a, original);
    // Sorting back to 0 to 49 proves that nothing was lost or doubled.
    std::vector<int> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, original);

    // With one element or none there is nothing to swap; both calls must simply return.
    std::vector<int> one{5}, none;
    ListExtensionMethods::ShuffleList(one);
    ListExtensionMethods::ShuffleList(none);
    EXPECT_EQ(one, std::vector<int>{5});
}

TEST(ListExtensionMethods, RandomItems) {
    engine::World world(engine::WorldSettings{"", 3});
    engine::List<int> list{1, 2, 3, 4};
    // Picking does not remove: the list must still hold all four values when the next loop starts.
    for (int i = 0; i < 20; ++i) {
        const int item = ListExtensionMethods::GetRandomItem(list);
        EXPECT_TRUE(item >= 1 && item <= 4);
    }
    // The loop ends only because each call shortens the list. The sorted result shows that each
    // value was handed out once.
    std::vector<int> removed;
    while (!list.empty())
        removed.push_back(ListExtensionMethods::RemoveRandomItem(list));
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<int>{1, 2, 3, 4}));

    engine::Log::SetEcho(false);
    engine::LogCapture cap;
    // On an empty list both helpers log an error and return 0, a value the list never held.
    EXPECT_EQ(ListExtensionMethods::GetRandomItem(list), 0);
    EXPECT_EQ(ListExtensionMethods::RemoveRandomItem(list), 0);
    engine::Log::SetEcho(true);
    EXPECT_EQ(cap.Count(engine::LogLevel::Error), 2);
}

TEST(ListExtensionMethods, SortListV3IsStableByOneAxis) {
    // Each axis has a tie or a distinct order to show: x is 3 twice and y is 2 twice, and tied
    // points must keep their input order. The input is const, so the sorted points come back as a
    // new list.
    const std::vector<Vector3> points{{3, 1, 0}, {1, 2, 9}, {3, 0, 5}, {-1, 2, 1}};
    EXPECT_EQ(ListExtensionMethods::SortListV3X(points),
              (std::vector<Vector3>{{-1, 2, 1}, {1, 2, 9}, {3, 1, 0}, {3, 0, 5}}));
    EXPECT_EQ(ListExtensionMethods::SortListV3Y(points),
              (std::vector<Vector3>{{3, 0, 5}, {3, 1, 0}, {1, 2, 9}, {-1, 2, 1}}));
    EXPECT_EQ(ListExtensionMethods::SortListV3Z(points),
              (std::vector<Vector3>{{3, 1, 0}, {-1, 2, 1}, {3, 0, 5}, {1, 2, 9}}));
    const std::vector<Vector3> one{{4, 5, 6}};
    EXPECT_EQ(ListExtensionMethods::SortListV3X(one), one);
    // A not-a-number key does not break the sort: it orders first.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A plain less-than calls not-a-number equivalent to every value, which breaks the ordering
    // that standard sorts require. Giving it a fixed place in front keeps the other keys sorted.
    auto withNan = ListExtensionMethods::SortListV3X({{2, 0, 0}, {nan, 0, 0}, {1, 0, 0}});
    EXPECT_TRUE(std::isnan(withNan[0].x));
    EXPECT_EQ(withNan[1].x, 1);
    EXPECT_EQ(withNan[2].x, 2);
}

struct ClosestCase {
    Vector3 position;
    std::vector<Vector3> others;
    Vector3 expected;
};

class GetClosest : public testing::TestWithParam<ClosestCase> {};

TEST_P(GetClosest, FirstOfTheNearest) {
    EXPECT_EQ(VectorExtensionMethods::GetClosest(GetParam().position, GetParam().others),
              GetParam().expected);
}

// The first two rows hold the same two points in swapped order: both are at distance 1, and the
// one listed first wins. In the third row the squared distances are 75, 1 and 4.
INSTANTIATE_TEST_SUITE_P(Cases, GetClosest,
                         testing::Values(ClosestCase{{0, 0, 0}, {{1, 0, 0}, {-1, 0, 0}}, {1, 0, 0}},
                                         ClosestCase{{0, 0, 0}, {{-1, 0, 0}, {1, 0, 0}}, {-1, 0, 0}},
                                         ClosestCase{{5, 5, 5}, {{0, 0, 0}, {4, 5, 5}, {5, 5, 7}}, {4, 5, 5}},
                                         // None: the zero vector, even far from the origin.
                                         ClosestCase{{9, 9, 9}, {}, {0, 0, 0}}));

TEST(VectorExtensionMethods, ComponentHelpers) {
    using V = VectorExtensionMethods;
    EXPECT_EQ(V::GetMidPoint({0, 2, 4}, {2, 4, 8}), Vector3(1, 3, 6));
    EXPECT_FLOAT_EQ(V::GetDistanceTo({0, 0, 0}, {3, 4, 0}), 5);
    EXPECT_EQ(V::ToVector2({1, 2, 3}), engine::Vector2(1, 2));
    EXPECT_EQ(V::ToVector3(engine::Vector2(1, 2), 7), Vector3(1, 2, 7));
    // The setters and adders are given temporaries here, so their effect is visible only in the
    // returned vector.
    EXPECT_EQ(V::SetX(Vector3(1, 2, 3), 9), Vector3(9, 2, 3));
    EXPECT_EQ(V::SetY(Vector3(1, 2, 3), 9), Vector3(1, 9, 3));
    EXPECT_EQ(V::SetZ(Vector3(1, 2, 3), 9), Vector3(1, 2, 9));
    EXPECT_EQ(V::SetX(engine::Vector2(1, 2), 9), engine::Vector2(9, 2));
    EXPECT_EQ(V::SetY(engine::Vector2(1, 2), 9), engine::Vector2(1, 9));
    // Setting z on a two-component vector yields a Vector3, unlike SetX and SetY, which stay
    // two-dimensional.
    EXPECT_EQ(V::SetZ(engine::Vector2(1, 2), 9), Vector3(1, 2, 9));
    EXPECT_EQ(V::AddX(Vector3(1, 2, 3), 1), Vector3(2, 2, 3));
    EXPECT_EQ(V::AddY(Vector3(1, 2, 3), 1), Vector3(1, 3, 3));
    EXPECT_EQ(V::AddZ(Vector3(1, 2, 3), 1), Vector3(1, 2, 4));
    EXPECT_EQ(V::AddX(engine::Vector2(1, 2), 1), engine::Vector2(2, 2));
    EXPECT_EQ(V::AddY(engine::Vector2(1, 2), 1), engine::Vector2(1, 3));
}

TEST(QueueExtensionMethods, EnqueuesBehindWhatIsThere) {
    std::queue<int> q;
    q.push(1);
    QueueExtensionMethods::ToQueue(q, std::vector<int>{2, 3});
    std::vector<int> out;
    // std::queue cannot be iterated, so it is emptied to read its order; front has to come before
    // pop, which returns nothing.
    while (!q.empty()) {
        out.push_back(q.front());
        q.pop();
    }
    EXPECT_EQ(out, (std::vector<int>{1, 2, 3}));
}

}  // namespace
