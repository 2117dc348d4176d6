#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/ObjectHeap.h"

namespace {

using engine::ObjectHeap;

template <std::size_t N>
struct Sized : engine::Object {
    char payload[N]{};
};

struct alignas(64) Wide : engine::Object {
    char payload[40]{};
};

std::uintptr_t Address(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

TEST(ObjectHeapTest, BlocksAreAlignedAndFreedOnesServeTheirOwnSizeClassFirst) {
    if (!ObjectHeap::kPooled)
        GTEST_SKIP() << "the sanitizers' builds use the global heap";
    const std::size_t before = ObjectHeap::Stats().bytesLive;
    // Sizes on both sides of class edges, and the largest pooled size.
    for (std::size_t bytes : {std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{17},
                              std::size_t{200}, std::size_t{1000}, ObjectHeap::kLargest}) {
        SCOPED_TRACE(bytes);
        void* a = ObjectHeap::Allocate(bytes);
        EXPECT_EQ(Address(a) % ObjectHeap::kAlignment, 0u);
        std::memset(a, 0xAB, bytes);
        ObjectHeap::Release(a, bytes);
        // Another size of the same class takes the block back; a size of the next class does not.
        const std::size_t sameClass =
            (bytes + ObjectHeap::kAlignment - 1) / ObjectHeap::kAlignment * ObjectHeap::kAlignment;
        void* b = ObjectHeap::Allocate(sameClass);
        EXPECT_EQ(b, a);
        ObjectHeap::Release(b, sameClass);
        if (sameClass + 1 <= ObjectHeap::kLargest) {
            void* c = ObjectHeap::Allocate(sameClass + 1);
            EXPECT_NE(c, a);
            ObjectHeap::Release(c, sameClass + 1);
        }
    }
    EXPECT_EQ(ObjectHeap::Stats().bytesLive, before);
}

TEST(ObjectHeapTest, ObjectsMadeInARowSitSideBySide) {
    if (!ObjectHeap::kPooled)
        GTEST_SKIP() << "the sanitizers' builds use the global heap";
    auto rounded = [](std::size_t bytes) {
        return (bytes + ObjectHeap::kAlignment - 1) / ObjectHeap::kAlignment * ObjectHeap::kAlignment;
    };
    const std::size_t before = ObjectHeap::Stats().bytesLive;
    // Sizes no other test frees, so that no freed block is reused. Should the three straddle the
    // end of a chunk, the second try lies wholly in the fresh one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::size_t chunks = ObjectHeap::Stats().chunks;
        std::vector<std::unique_ptr<engine::Object>> unit;
        unit.push_back(std::make_unique<Sized<1200>>());
        unit.push_back(std::make_unique<Sized<1300>>());
        unit.push_back(std::make_unique<Sized<1400>>());
        if (ObjectHeap::Stats().chunks != chunks && attempt == 0)
            continue;
        EXPECT_EQ(Address(unit[1].get()), Address(unit[0].get()) + rounded(sizeof(Sized<1200>)));
        EXPECT_EQ(Address(unit[2].get()), Address(unit[1].get()) + rounded(sizeof(Sized<1300>)));
        unit.clear();
        EXPECT_EQ(ObjectHeap::Stats().bytesLive, before);
        return;
    }
}

TEST(ObjectHeapTest, OverAlignedAndLargeObjectsComeFromTheGlobalHeapWithTheirAlignment) {
    const std::size_t before = ObjectHeap::Stats().bytesLive;
    std::vector<std::unique_ptr<engine::Object>> kept;
    for (int i = 0; i < 8; ++i) {
        kept.push_back(std::make_unique<Wide>());
        EXPECT_EQ(Address(kept.back().get()) % 64, 0u);
    }
    kept.push_back(std::make_unique<Sized<ObjectHeap::kLargest + 100>>());
    EXPECT_EQ(ObjectHeap::Stats().bytesLive, before);
    // Each still owns a slot and dies like any other object.
    engine::Object* big = kept.back().get();
    const auto slot = big->Slot();
    const auto gen = big->Generation();
    EXPECT_TRUE(engine::Object::IsAlive(slot, gen));
    kept.clear();
    EXPECT_FALSE(engine::Object::IsAlive(slot, gen));
}

}  // namespace
