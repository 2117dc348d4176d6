#include "ServicesFixture.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/ScaleTween.h"
#include "engine/fx/Tween.h"

using namespace engine;
using namespace svctest;

using FxTest = ServicesTest;

TEST_F(FxTest, ScaleTweenReachesItsValueAndCallsCompletionOnce) {
    GameObject* go = GameObject::Create("Label");
    int done = 0;
    Tween::ScaleTo(*go->GetTransform(), Vector3(0), 0.5f, Ease::Linear).OnComplete([&] { ++done; });
    world.Run(15, 1 / 60.0f);  // 0.25 s
    EXPECT_NEAR(go->GetTransform()->GetLocalScale().x, 0.5f, 1e-3f);
    EXPECT_EQ(done, 0);
    world.Run(20, 1 / 60.0f);
    EXPECT_EQ(go->GetTransform()->GetLocalScale(), Vector3(0));
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(FxTest, TweenOfADestroyedObjectEndsSilently) {
    GameObject* go = GameObject::Create("Unit");
    int done = 0;
    Tween t = Tween::ScaleTo(*go->GetTransform(), Vector3(2), 0.2f).OnComplete([&] { ++done; });
    world.Run(3);
    Destroy(go);
    world.Run(30);
    EXPECT_EQ(done, 0);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(FxTest, CompletionMayStartTheNextTween) {
    // The level-up pop: out to 1.6, then settle to 1.3, chained from the completion call.
    GameObject* go = GameObject::Create("Unit");
    Transform* t = go->GetTransform();
    Tween::ScaleTo(*t, Vector3(1.6f), 0.2f).OnComplete([t] { Tween::ScaleTo(*t, Vector3(1.3f), 0.2f); });
    world.Run(12, 1 / 60.0f);
    EXPECT_NEAR(t->GetLocalScale().x, 1.6f, 0.01f);
    world.Run(30, 1 / 60.0f);
    EXPECT_FLOAT_EQ(t->GetLocalScale().x, 1.3f);
}

TEST_F(FxTest, ParticlesEmitSimulateDeterministicallyAndFollowActivity) {
    auto make = [](const char* name) {
        auto* p = GameObject::Create(name)->AddComponent<ParticleSystem>();
        p->playOnAwake = false;
        p->SetRandomSeed(7);
        p->Stop(true, true);  // it started playing when it was added
        p->startLifetime = {1, 1};
        p->gravityModifier = 1;
        return p;
    };
    ParticleSystem* a = make("A");
    ParticleSystem* b = make("B");
    a->Emit(5);
    b->Emit(5);
    EXPECT_EQ(a->ParticleCount(), 5);
    EXPECT_FALSE(a->IsPlaying());
    world.Run(30);
    ASSERT_EQ(b->ParticleCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a->Particles()[i].position, b->Particles()[i].position);
    EXPECT_LT(a->Particles()[0].velocity.y, 0.0f);  // gravity has turned every particle downwards
    world.Run(40);
    EXPECT_EQ(a->ParticleCount(), 0);  // lifetime 1 s

    a->rateOverTime = 60;
    a->Play();
    world.Run(30);
    EXPECT_TRUE(a->IsPlaying());
    EXPECT_NEAR(a->ParticleCount(), 30, 1);
    a->GetGameObject()->SetActive(false);
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_EQ(a->ParticleCount(), 0);
    a->Emit(3);  // an inactive system emits nothing
    EXPECT_EQ(a->ParticleCount(), 0);
}

TEST_F(FxTest, SceneScaleTweenRunsItsWiredCallAndRemovesItsObject) {
    Load(R"({"objects": [
      {"name": "Probe", "components": [{"type": "svctest::SvcProbe", "id": "p"}]},
      {"name": "Label", "components": [{"type": "engine::ScaleTween", "fields": {
         "to": [0, 0, 0], "duration": 0.25, "ease": "Linear", "destroyOnComplete": true,
         "onComplete": [{"target": {"ref": "p"}, "method": "Hit"}]}}]}]})");
    world.Run(10);
    ASSERT_NE(world.Find("Label"), nullptr);
    EXPECT_LT(world.Find("Label")->GetTransform()->GetLocalScale().x, 1.0f);
    world.Run(10);
    EXPECT_EQ(world.Find("Label"), nullptr);
    EXPECT_EQ(Find<SvcProbe>("Probe")->hits, 1);
}
