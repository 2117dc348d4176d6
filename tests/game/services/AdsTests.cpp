// The rewarded-ad gate and its provider.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "game/services/AdsSystem.h"
#include "game/services/FakeAdsProvider.h"

namespace {

// A provider that counts its set-up and can be told whether an ad is available.
struct CountingProvider : IAdsProvider {
    // Counts set-ups, so a provider that is initialised again for a later scene shows as 2.
    int inits = 0;
    bool available = true;
    int shown = 0;
    void Init() override { ++inits; }
    bool IsAvailable() override { return available; }
    // Calls back before returning, so tests can check the result without waiting.
    void ShowAds(std::function<void(bool)> onFinish) override {
        ++shown;
        onFinish(true);
    }
};

// An AdsSystem whose provider choice is visible to the test.
class CountingAdsSystem : public AdsSystem {
  public:
    static inline int initCalls = 0;
    // Static because the system creates its provider while the component is being added, before
    // the test has a pointer to it. It shares ownership, so the test can still read the counters
    // after the system's own pointer is reset.
    static inline std::shared_ptr<CountingProvider> provider;
    // The system's provider pointer is static too and outlives any one component, so it has to be
    // cleared by hand between tests.
    static void ForgetProvider() { _adsProvider.reset(); }

  protected:
    // Stores the same object in the test's handle and in the inherited pointer, so changing the
    // handle's fields changes what the system sees.
    void Init() override {
        ++initCalls;
        provider = std::make_shared<CountingProvider>();
        _adsProvider = provider;
        _adsProvider->Init();
    }
};

}  // namespace

SWL_TYPE(CountingAdsSystem, AdsSystem) {}

namespace {

class AdsTest : public testing::Test {
  protected:
    // Without this, a provider left from an earlier test would keep Init from running, and the
    // counts would carry over.
    void SetUp() override {
        CountingAdsSystem::ForgetProvider();
        CountingAdsSystem::initCalls = 0;
    }
    // Drops the provider at the end as well, so that tests outside this fixture do not inherit it.
    void TearDown() override { CountingAdsSystem::ForgetProvider(); }
    engine::World world;
};

TEST_F(AdsTest, FakeProviderCompletesBeforeShowAdsReturns) {
    auto* ads = engine::GameObject::Create("System")->AddComponent<AdsSystem>();
    EXPECT_TRUE(ads->IsAvailable());
    std::vector<bool> heard;
    // The callback writes to a local by reference and is checked on the next line, which holds
    // because the fake provider finishes before ShowAds returns.
    ads->ShowAds([&](bool ok) { heard.push_back(ok); });
    EXPECT_EQ(heard, std::vector<bool>{true});
    // Two calls in a row: each caller hears its own result; stopping the ended routine is harmless.
    std::vector<bool> second;
    ads->ShowAds([&](bool ok) { second.push_back(ok); });
    EXPECT_EQ(heard, std::vector<bool>{true});
    EXPECT_EQ(second, std::vector<bool>{true});
    ads->ShowAds(nullptr);  // no callback: skipped
}

TEST_F(AdsTest, NoAdAvailableIsHeardAsFalseAtOnce) {
    auto* ads = engine::GameObject::Create("System")->AddComponent<CountingAdsSystem>();
    // Can be set only after AddComponent, since that is when Init creates the provider.
    CountingAdsSystem::provider->available = false;
    EXPECT_FALSE(ads->IsAvailable());
    std::vector<bool> heard;
    ads->ShowAds([&](bool ok) { heard.push_back(ok); });
    EXPECT_EQ(heard, std::vector<bool>{false});
    // The false came from the system itself: the provider was never asked to show anything.
    EXPECT_EQ(CountingAdsSystem::provider->shown, 0);
    ads->ShowAds(nullptr);
}

TEST_F(AdsTest, LaterScenesKeepTheRunsProvider) {
    engine::GameObject::Create("System")->AddComponent<CountingAdsSystem>();
    // Keeps the first scene's provider for comparison, because a second Init would replace the
    // static handle with a new object.
    const auto provider = CountingAdsSystem::provider;
    world.NewScene("next");
    auto* later = engine::GameObject::Create("System")->AddComponent<CountingAdsSystem>();
    EXPECT_EQ(CountingAdsSystem::initCalls, 1);
    EXPECT_EQ(CountingAdsSystem::provider, provider);
    EXPECT_EQ(provider->inits, 1);
    std::vector<bool> heard;
    later->ShowAds([&](bool ok) { heard.push_back(ok); });
    EXPECT_EQ(heard, std::vector<bool>{true});
    // The later component's request reached the first scene's provider, which shows that it is
    // really in use and not merely kept.
    EXPECT_EQ(provider->shown, 1);
}

TEST_F(AdsTest, InactiveServiceAnswersFalse) {
    engine::GameObject* go = engine::GameObject::Create("System");
    auto* ads = go->AddComponent<AdsSystem>();
    go->SetActive(false);
    // The warning is expected here, so echo is switched off around the call while the capture
    // still records it.
    engine::Log::SetEcho(false);
    engine::LogCapture cap;
    std::vector<bool> heard;
    // The caller still gets an answer from an inactive service, so code waiting for the result is
    // not left hanging.
    ads->ShowAds([&](bool ok) { heard.push_back(ok); });
    engine::Log::SetEcho(true);
    EXPECT_EQ(heard, std::vector<bool>{false});
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Warning, "inactive"));
}

TEST(FakeAdsProvider, AlwaysAvailableAndCompleted) {
    FakeAdsProvider fake;
    fake.Init();
    EXPECT_TRUE(fake.IsAvailable());
    // Starts as false, so the check below passes only if the callback ran and reported true.
    bool heard = false;
    fake.ShowAds([&](bool ok) { heard = ok; });
    EXPECT_TRUE(heard);
    fake.ShowAds(nullptr);
}

}  // namespace
