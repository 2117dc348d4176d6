// The pool sample: the space key takes a cube from the pool, which gets it back 2 s later and
// hands the oldest one out again; the pool is emptied when the sample goes away.
#include <gtest/gtest.h>

#include <algorithm>

#include "SamplesFixture.h"
#include "engine/core/GameObject.h"
#include "game/samples/pool/PoolController.h"
#include "game/samples/pool/PoolObjectMono.h"
#include "game/utils/Pool.h"

namespace {

using samples::pool::PoolObjectMono;

class PoolSample : public samplestest::SampleSceneTest {
  protected:
    void TapSpace() {
        Hold(engine::Key::Space, true);
        Tick();
        Hold(engine::Key::Space, false);
        Tick();
    }
    std::vector<PoolObjectMono*> All() { return world->FindObjectsOfType<PoolObjectMono>(true); }
    std::vector<PoolObjectMono*> Shown() { return world->FindObjectsOfType<PoolObjectMono>(); }
};

TEST_F(PoolSample, ReleasingSpaceTakesACubeThatReturnsAfterTwoSecondsAndIsReusedOldestFirst) {
    Open("Pool");
    Tick();
    // Holding the key does nothing; its release takes a cube.
    Hold(engine::Key::Space, true);
    Tick(10);
    EXPECT_TRUE(All().empty());
    Hold(engine::Key::Space, false);
    Tick();
    ASSERT_EQ(All().size(), 1u);
    PoolObjectMono* first = All()[0];
    EXPECT_TRUE(first->GetGameObject()->ActiveSelf());

    // A second one within the 2 s finds the pool empty and makes another.
    Tick(30);
    TapSpace();
    ASSERT_EQ(All().size(), 2u);
    PoolObjectMono* second = All()[0] == first ? All()[1] : All()[0];
    EXPECT_EQ(Shown().size(), 2u);

    // The first goes back after 2 s of game time, the second half a second later.
    Tick(120 - 32 - 1);
    EXPECT_TRUE(first->GetGameObject()->ActiveSelf());
    Tick(2);
    EXPECT_FALSE(first->GetGameObject()->ActiveSelf());
    EXPECT_TRUE(second->GetGameObject()->ActiveSelf());
    Tick(40);
    EXPECT_TRUE(Shown().empty());

    // Reuse, first in first out: nothing new is made.
    TapSpace();
    EXPECT_EQ(All().size(), 2u);
    EXPECT_EQ(Shown(), std::vector<PoolObjectMono*>{first});
    TapSpace();
    EXPECT_EQ(All().size(), 2u);
    EXPECT_EQ(Shown().size(), 2u);
    TapSpace();
    EXPECT_EQ(All().size(), 3u);
}

TEST_F(PoolSample, DestroyingTheControllerEmptiesThePool) {
    Open("Pool");
    Tick();
    TapSpace();
    Tick(130);
    ASSERT_EQ(All().size(), 1u);
    ASSERT_TRUE(Shown().empty());  // pooled

    world->Destroy(Object("PoolController"));
    Tick();
    bool made = false;
    PoolObjectMono* got = Pool<PoolObjectMono>::GetFromPool([&]() -> PoolObjectMono* {
        made = true;
        return nullptr;
    });
    EXPECT_TRUE(made);
    EXPECT_EQ(got, nullptr);
    // The pooled cube was forgotten, not shown.
    EXPECT_TRUE(Shown().empty());
}

TEST_F(PoolSample, ASceneChangeLeavesNoPooledCubeOfTheOldScene) {
    Open("Pool");
    Tick();
    TapSpace();
    Tick(130);
    Open("Pool");
    Tick();
    TapSpace();
    // The old scene's cube is gone with its scene: the new scene makes its own.
    ASSERT_EQ(All().size(), 1u);
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
}

}  // namespace
