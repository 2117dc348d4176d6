#include <gtest/gtest.h>

#include "FrameworkFixtures.h"
#include "engine/core/SceneLoader.h"

using namespace engine;
using namespace fwtest;
using Strings = std::vector<std::string>;

namespace {

struct ContainerTest : WorldTest, ::testing::Test {
    // The system object: the container and its services, made before any injectable behaviour,
    // as a scene load does.
    GameObject* MakeSystem() {
        GameObject* sys = GameObject::Create("System");
        container = sys->AddComponent<MonoDI>();
        return sys;
    }
    template <class T>
    T* Add(const std::string& name, Transform* parent = nullptr) {
        return GameObject::Create(name, parent)->AddComponent<T>();
    }
    Probe* MakeProbe(const std::string& tag) {
        // Inactive while its tag is set, so that its creation step sees it.
        GameObject* go = GameObject::Create("Probe " + tag);
        go->SetActive(false);
        auto* p = go->AddComponent<Probe>();
        p->tag = tag;
        go->SetActive(true);
        return p;
    }
    MonoDI* container = nullptr;
};

TEST_F(ContainerTest, InMatchesTheExactRunTimeTypeInListOrder) {
    GameObject* sys = MakeSystem();
    auto* a1 = sys->AddComponent<ServiceA>();
    GameObject* sub = GameObject::Create("Sub", sys->GetTransform());
    auto* b1 = sub->AddComponent<ServiceB>();
    auto* a2 = sub->AddComponent<ServiceA>();
    GameObject* off = GameObject::Create("Off", sys->GetTransform());
    off->AddComponent<ServiceA>();
    off->SetActive(false);

    GameObject* go = GameObject::Create("P");
    go->SetActive(false);
    auto* own = go->AddComponent<ServiceA>();
    auto* p = go->AddComponent<Probe>();
    go->SetActive(true);

    // System behaviours in hierarchy order (inactive descendants left out), then the bus.
    const auto& list = container->InjectionList();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].component.Get(), container);
    EXPECT_EQ(list[1].component.Get(), a1);
    EXPECT_EQ(list[2].component.Get(), b1);
    EXPECT_EQ(list[3].component.Get(), a2);
    EXPECT_EQ(list[4].plain, &container->GetSignalBus());

    EXPECT_EQ(p->serviceA.Get(), a1);  // first of two, not the derived ServiceB before a2
    EXPECT_EQ(p->serviceB.Get(), b1);
    EXPECT_EQ(p->inAndGet.Get(), a1);  // In wins over Get: not the ServiceA on its own object
    EXPECT_NE(p->inAndGet.Get(), own);
    EXPECT_EQ(p->Bus(), &container->GetSignalBus());
}

TEST_F(ContainerTest, InWithABaseClassOfTheServiceReceivesNothing) {
    GameObject* sys = MakeSystem();
    sys->AddComponent<ServiceB>();
    auto* elsewhere = Add<ServiceA>("Elsewhere");

    GameObject* go = GameObject::Create("P");
    go->SetActive(false);
    auto* p = go->AddComponent<Probe>();
    p->serviceA.Reset(elsewhere);  // as set in the editor
    go->SetActive(true);

    EXPECT_EQ(p->serviceA.Get(), elsewhere);  // left as it was
    EXPECT_TRUE(p->serviceB);
}

TEST_F(ContainerTest, GetGetChildAndFindFollowTheirInclusionRules) {
    MakeSystem();
    auto* far = Add<Marker>("Far");
    far->tag = "far";
    GameObject* hidden = GameObject::Create("Hidden");
    hidden->AddComponent<Marker>()->tag = "hidden";
    hidden->SetActive(false);

    GameObject* go = GameObject::Create("P");
    go->SetActive(false);
    GameObject* c1 = GameObject::Create("C1", go->GetTransform());
    c1->AddComponent<Marker>()->tag = "c1";
    c1->SetActive(false);
    GameObject* c2 = GameObject::Create("C2", go->GetTransform());
    c2->AddComponent<Marker>()->tag = "c2";
    auto* p = go->AddComponent<Probe>();
    p->got.Reset(far);  // as set in the editor: Get overwrites it
    p->gotAll = {Ref<Marker>(far)};
    go->SetActive(true);

    EXPECT_FALSE(p->got);
    EXPECT_EQ(p->got.Raw(), nullptr);
    EXPECT_TRUE(p->gotAll.empty());
    // A single GetChild looks through the inactive child; the array takes active ones only.
    ASSERT_TRUE(p->child);
    EXPECT_EQ(p->child->tag, "c1");
    ASSERT_EQ(p->children.size(), 1u);
    EXPECT_EQ(p->children[0]->tag, "c2");
    // Find: active objects of the scene, in search order.
    ASSERT_TRUE(p->found);
    EXPECT_EQ(p->found->tag, "far");
    ASSERT_EQ(p->foundAll.size(), 2u);
    EXPECT_EQ(p->foundAll[0]->tag, "far");
    EXPECT_EQ(p->foundAll[1]->tag, "c2");
}

TEST_F(ContainerTest, ListFieldsAreRefusedOwnClassFirstAndFillingGoesOn) {
    MakeSystem();
    LogCapture log;
    GameObject* go = GameObject::Create("L");
    go->AddComponent<Marker>();
    auto* d = go->AddComponent<ListDerived>();
    EXPECT_EQ(log.Messages(LogLevel::Error),
              (Strings{"No support for list", "No support for list", "Not support for list"}));
    EXPECT_TRUE(d->ownList.empty());
    EXPECT_TRUE(d->baseList.empty());
    // The walk went on to the root class.
    EXPECT_NE(d->Bus(), nullptr);
}

TEST_F(ContainerTest, MarkedMethodsOfTheOwnClassAnyVisibilityAndNonPrivateInherited) {
    MakeSystem();
    LogCapture log;
    GameObject::Create("D")->AddComponent<ListDerived>();
    auto* base = GameObject::Create("B")->AddComponent<ListBase>();
    base->Bus()->Fire(Ping(1));
    EXPECT_EQ(Journal(), (Strings{"base-protected:1", "base-protected:1", "base-private:1"}));
}

TEST_F(ContainerTest, SingleMonoJoinsTheListAfterTheSystemAndIsAnErrorOnIt) {
    const char* scene = R"({"objects": [
      {"name": "System", "components": [{"type": "MonoDI"}, {"type": "fwtest::SingleProbe"}]},
      {"name": "Camera", "components": [{"type": "fwtest::SingleProbe"}]},
      {"name": "Off", "active": false, "components": [{"type": "fwtest::SingleProbe"}]},
      {"name": "W", "components": [{"type": "fwtest::WantsSingle"}]}
    ]})";
    LogCapture log;
    SceneLoader loader(world.GetAssets());
    ASSERT_TRUE(loader.LoadSceneText(scene, "single.json", world.GetScene()));
    container = MonoDI::Instance();
    ASSERT_NE(container, nullptr);
    auto* onSystem = world.Find("System")->GetComponent<SingleProbe>();
    auto* single = world.Find("Camera")->GetComponent<SingleProbe>();

    EXPECT_TRUE(
        log.Contains(LogLevel::Error,
                     "SingleMono should not be put in System.blueprint, please use regular SceneScript!"));
    const auto& list = container->InjectionList();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[1].component.Get(), onSystem);
    EXPECT_EQ(list[2].component.Get(), onSystem);  // once as a system behaviour, once as single
    EXPECT_EQ(list[3].component.Get(), single);
    EXPECT_EQ(world.Find("W")->GetComponent<WantsSingle>()->single.Get(), onSystem);

    // The list is built once: a single behaviour created later is never received.
    world.Tick(kFrame);
    Add<SingleProbe>("Later");
    EXPECT_EQ(container->InjectionList().size(), 5u);
}

TEST_F(ContainerTest, StartUpRunsEveryOnSyncStartThenAfterStartWithItsRoutine) {
    MakeSystem();
    Probe* a = MakeProbe("a");
    MakeProbe("b");
    Probe* d = MakeProbe("d");
    // Deactivated between registration and start-up: hooks run, the last-call routine does not.
    d->GetGameObject()->SetActive(false);
    EXPECT_TRUE(Journal().empty());

    LogCapture log;
    world.Tick(kFrame);
    EXPECT_EQ(Journal(), (Strings{"OnSyncStart:a", "OnSyncStart:b", "OnSyncStart:d", "OnSyncAfterStart:a",
                                  "Last:a", "OnSyncAfterStart:b", "Last:b", "OnSyncAfterStart:d"}));
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_TRUE(container->WasStart());

    // Created after start-up: the whole sequence runs inside the call that creates it.
    Journal().clear();
    auto* late = world.Instantiate(*a);
    EXPECT_EQ(Journal(), (Strings{"OnSyncStart:a", "OnSyncAfterStart:a", "Last:a"}));
    EXPECT_EQ(late->Bus(), a->Bus());

    Journal().clear();
    world.Tick(kFrame);
    EXPECT_EQ(Lines("LastDone"), (Strings{"LastDone:a", "LastDone:b", "LastDone:a"}));
}

TEST_F(ContainerTest, AFailingHookEndsTheStartUpAndLaterBehavioursOnlyQueue) {
    MakeSystem();
    MakeProbe("a");
    MakeProbe("x")->throwInSyncStart = true;
    MakeProbe("b");
    LogCapture log;
    world.Tick(kFrame);
    EXPECT_EQ(Journal(), (Strings{"OnSyncStart:a", "OnSyncStart:x"}));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "OnSyncStart of x failed"));
    EXPECT_FALSE(container->WasStart());
    MakeProbe("late");
    world.Tick(kFrame);
    EXPECT_EQ(Journal().size(), 2u);
}

TEST_F(ContainerTest, WithoutAContainerNothingIsFilledOrStarted) {
    Add<ServiceA>("S");
    Probe* p = MakeProbe("a");
    world.Run(3, kFrame);
    EXPECT_EQ(p->Bus(), nullptr);
    EXPECT_FALSE(p->serviceA);
    EXPECT_TRUE(Journal().empty());
}

TEST_F(ContainerTest, DestructionRemovesMarkedHandlersAndSilencesTypedOnes) {
    MakeSystem();
    Probe* p = MakeProbe("a");
    Probe* q = MakeProbe("b");
    world.Tick(kFrame);
    SignalBus& bus = container->GetSignalBus();
    const std::type_index finish = typeid(FinishLevelHandler::FinishSignal);
    EXPECT_EQ(bus.Count(finish), 4u);  // marked a, marked b, typed a, typed b

    Destroy(p);
    EXPECT_EQ(bus.Count(finish), 4u);  // destruction completes at the end of the frame
    world.Tick(kFrame);
    EXPECT_EQ(bus.Count(finish), 3u);
    EXPECT_EQ(bus.Count(typeid(Ping)), 1u);

    Journal().clear();
    q->Bus()->Fire(FinishLevelHandler::FinishSignal(true, 3, true));
    EXPECT_EQ(Journal(), (Strings{"marked:b:win", "typed:b:win"}));
}

}  // namespace
