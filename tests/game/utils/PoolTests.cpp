/*
 * Checks two object pools: a plain one per type and one split into buckets by key. Objects go in
 * with SetInPool() and come out of GetFromPool() in the same order, with OnEnterPool() and
 * OnExitPool() called on the way. When nothing is waiting, the plain pool takes a new object from
 * its callback, while the keyed pool expects the callback to fill the bucket. The pools are static
 * and hold bare pointers, so they must be cleared around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "game/utils/Pool.h"
#include "game/utils/PoolWithSO.h"

namespace {

// Records what it was told, in one log shared by the objects of a test.
class Pooled : public IPoolObject {
  public:
    // Keeps a reference to the log, so the vector must outlive the object; the fixture's member
    // outlives the locals of a test body.
    Pooled(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void OnEnterPool() override { log_.push_back(name_ + ".enter"); }
    void OnExitPool() override { log_.push_back(name_ + ".exit"); }

  private:
    std::string name_;
    std::vector<std::string>& log_;
};

class PoolTest : public testing::Test {
  protected:
    void SetUp() override {
        Pool<Pooled>::ForceClearAll();
        PoolWithSO<std::string, Pooled>::ForceClearAll();
    }
    // The pooled objects are locals of the test body and are already gone here, so their pointers
    // must not stay in the static pools for the next test.
    void TearDown() override { SetUp(); }
    std::vector<std::string> log;
};

TEST_F(PoolTest, FirstInFirstOutAndNoDuplicates) {
    Pooled a("a", log), b("b", log), made("made", log);
    Pool<Pooled>::SetInPool(&a);
    Pool<Pooled>::SetInPool(&b);
    // Pooling a second time calls OnEnterPool() again but adds no second entry: the queue stays a,
    // b, and the third request below finds it empty.
    Pool<Pooled>::SetInPool(&a);
    EXPECT_EQ(log, (std::vector<std::string>{"a.enter", "b.enter", "a.enter"}));

    log.clear();
    int created = 0;
    auto make = [&] {
        ++created;
        return &made;
    };
    EXPECT_EQ(Pool<Pooled>::GetFromPool(make), &a);
    EXPECT_EQ(Pool<Pooled>::GetFromPool(make), &b);
    EXPECT_EQ(created, 0);
    // Empty: the new object is handed out as it is, without OnExitPool().
    EXPECT_EQ(Pool<Pooled>::GetFromPool(make), &made);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a.exit", "b.exit"}));
}

TEST_F(PoolTest, ForceClearAllForgetsWithoutTelling) {
    Pooled a("a", log), made("made", log);
    Pool<Pooled>::SetInPool(&a);
    // Drops the "a.enter" entry so that the check below sees only what clearing does.
    log.clear();
    Pool<Pooled>::ForceClearAll();
    EXPECT_TRUE(log.empty());
    // Had the pool still held a, it would have come out instead of the new object.
    EXPECT_EQ(Pool<Pooled>::GetFromPool([&] { return &made; }), &made);
}

TEST_F(PoolTest, KeyedPoolHandsOutWhatOnMissingPooled) {
    using Keyed = PoolWithSO<std::string, Pooled>;
    const std::string key = "enemy";
    Pooled a("a", log), b("b", log);
    int calls = 0;
    // Missing bucket: onMissing creates it with one object, which is then handed out like any
    // pooled object (entered, then exited); onMissing ran once.
    EXPECT_EQ(Keyed::GetFromPool(&key,
                                 [&] {
                                     ++calls;
                                     // The callback returns nothing; it has to pool an object
                                     // under the same key for the request to succeed.
                                     Keyed::SetInPool(&key, &a);
                                 }),
              &a);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a.enter", "a.exit"}));

    // The bucket exists but is empty: onMissing runs once more.
    log.clear();
    EXPECT_EQ(Keyed::GetFromPool(&key,
                                 [&] {
                                     ++calls;
                                     Keyed::SetInPool(&key, &b);
                                 }),
              &b);
    EXPECT_EQ(calls, 2);

    // First in, first out within a bucket, and no duplicates.
    Keyed::SetInPool(&key, &a);
    Keyed::SetInPool(&key, &b);
    Keyed::SetInPool(&key, &a);
    // A null callback is enough while the bucket still holds something.
    EXPECT_EQ(Keyed::GetFromPool(&key, nullptr), &a);
    EXPECT_EQ(Keyed::GetFromPool(&key, nullptr), &b);
}

TEST_F(PoolTest, KeyedPoolMatchesKeysByIdentity) {
    using Keyed = PoolWithSO<std::string, Pooled>;
    const std::string first = "same";
    const std::string second = "same";  // equal, but another object
    Pooled a("a", log), b("b", log);
    Keyed::SetInPool(&first, &a);
    Keyed::SetInPool(&second, &b);
    // Keys are compared by address. If contents counted, both objects would share one bucket and
    // this request would return a, which went in first.
    EXPECT_EQ(Keyed::GetFromPool(&second, nullptr), &b);
    EXPECT_EQ(Keyed::GetFromPool(&first, nullptr), &a);
}

TEST_F(PoolTest, KeyedPoolWithNothingToHandOutIsAnErrorNotACrash) {
    using Keyed = PoolWithSO<std::string, Pooled>;
    const std::string key = "k";
    // Silences the error this test provokes; the capture still receives it. Echo goes back on
    // before the later checks.
    engine::Log::SetEcho(false);
    engine::LogCapture cap;
    int calls = 0;
    // The callback pools nothing, so the request gives null and logs an error after a single try,
    // without looping.
    EXPECT_EQ(Keyed::GetFromPool(&key, [&] { ++calls; }), nullptr);
    engine::Log::SetEcho(true);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "PoolWithSO"));
}

TEST_F(PoolTest, KeyedPoolForceClearAllDropsEveryBucket) {
    using Keyed = PoolWithSO<std::string, Pooled>;
    const std::string key = "k";
    Pooled a("a", log), b("b", log);
    Keyed::SetInPool(&key, &a);
    Keyed::ForceClearAll();
    int calls = 0;
    EXPECT_EQ(Keyed::GetFromPool(&key,
                                 [&] {
                                     ++calls;
                                     Keyed::SetInPool(&key, &b);
                                 }),
              &b);
    // One call shows that a was dropped; a surviving bucket would have returned a without running
    // the callback.
    EXPECT_EQ(calls, 1);
}

// A pooled scene behaviour: the pool must not hand it out once the engine has destroyed it.
class PooledBehaviour : public engine::Behaviour, public IPoolObject {
  public:
    // Pooling switches off the whole game object, not just this component, and leaving the pool
    // switches it on again.
    void OnEnterPool() override { GetGameObject()->SetActive(false); }
    void OnExitPool() override { GetGameObject()->SetActive(true); }
};

}  // namespace

SWL_TYPE(PooledBehaviour, engine::Behaviour) {}

namespace {

TEST(PoolOfComponents, SkipsObjectsDestroyedWhilePooled) {
    engine::World world;
    // This test does not use the fixture, so it clears the static pool itself, before and after.
    Pool<PooledBehaviour>::ForceClearAll();
    auto* first = engine::GameObject::Create("first")->AddComponent<PooledBehaviour>();
    auto* second = engine::GameObject::Create("second")->AddComponent<PooledBehaviour>();
    Pool<PooledBehaviour>::SetInPool(first);
    Pool<PooledBehaviour>::SetInPool(second);
    EXPECT_FALSE(first->GetGameObject()->ActiveSelf());
    engine::Destroy(first->GetGameObject());
    // Lets the engine carry out the destruction. From here on first may only be compared, not
    // dereferenced.
    world.Tick(1.0f / 60);

    // First is at the front of the queue, so getting second proves that the destroyed entry was
    // skipped. No callback is needed because a live object remains.
    PooledBehaviour* got = Pool<PooledBehaviour>::GetFromPool(nullptr);
    EXPECT_EQ(got, second);
    EXPECT_TRUE(second->GetGameObject()->ActiveSelf());
    // Runs while the world still exists, so the pool keeps no pointers to its components.
    Pool<PooledBehaviour>::ForceClearAll();
}

}  // namespace
