/*
 * Checks the signal bus by subscribing small listeners, firing records and comparing the journal
 * with an exact list of lines. A Listener writes its line first and then runs an optional action,
 * through which a test makes a handler throw, change its record or call back into the bus while a
 * delivery is under way. Most cases share the bus and the three listeners of the fixture. The last
 * two use Probe components and array-carrying records to cover destroyed receivers and deep
 * copies.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "FrameworkFixtures.h"
#include "game/framework/FlySignal.h"
#include "game/framework/TargetGroupControllerSignal.h"

using namespace engine;
using namespace fwtest;
using Strings = std::vector<std::string>;

namespace {

struct Other : ISignal {};

/// A plain receiver whose handlers take the record in each of the ways a handler can.
struct Listener {
    // Two listeners may carry the same name; their lines then look alike, though the bus tells
    // them apart by address.
    std::string name;
    SignalBus* bus = nullptr;
    std::function<void(Listener&, Ping&)> action;

    void ByRef(Ping& p) { Run("ref", p); }
    void ByValue(Ping p) { Run("value", p); }
    void ByConstRef(const Ping& p) {
        // Run needs a record it can change, so the const handler works on a copy and an action's
        // changes end there.
        Ping copy = p;
        Run("const", copy);
    }
    void OnOther(Other) { Note("other:" + name); }

  private:
    // The line is written before the action runs, so it is present even when the action throws,
    // and it precedes the lines of any firing the action starts.
    void Run(const char* how, Ping& p) {
        Note(name + ":" + how + ":" + std::to_string(p.value));
        if (action)
            action(*this, p);
    }
};

struct SignalBusTest : WorldTest, ::testing::Test {
    // Declared before the listeners because their initialisers take its address. The empty braces
    // leave a listener without an action, so it only journals.
    SignalBus bus;
    Listener a{"a", &bus, {}}, b{"b", &bus, {}}, c{"c", &bus, {}};
};

TEST_F(SignalBusTest, EachHandlerGetsItsOwnCopyInSubscriptionOrder) {
    // With one shared record the second listener would see 101 and the third 201; the expected
    // value of 1 in every line proves separate copies, even for the handler that takes a
    // reference.
    auto bump = [](Listener&, Ping& p) { p.value += 100; };
    a.action = bump;
    b.action = bump;
    bus.Sub(&a, &Listener::ByRef).Sub(&b, &Listener::ByValue).Sub(&c, &Listener::ByConstRef);
    bus.Fire(Ping(1));
    EXPECT_EQ(Journal(), (Strings{"a:ref:1", "b:value:1", "c:const:1"}));
}

TEST_F(SignalBusTest, DoubleSubscriptionCallsTwiceAndOneUnSubRemovesBoth) {
    Listener a2{"a", &bus, {}};
    // The list becomes a, b, a, a2, then a with its const handler. The removal below takes both
    // entries of a with ByValue and leaves three: b, a2 and a's const handler. The "a:value:2"
    // line that remains therefore comes from a2.
    bus.Sub(&a, &Listener::ByValue).Sub(&b, &Listener::ByValue).Sub(&a, &Listener::ByValue);
    bus.Sub(&a2, &Listener::ByValue).Sub(&a, &Listener::ByConstRef);
    bus.Fire(Ping(1));
    EXPECT_EQ(Journal(), (Strings{"a:value:1", "b:value:1", "a:value:1", "a:value:1", "a:const:1"}));

    // Same receiver and same method only: another receiver of the class and another method stay.
    Journal().clear();
    bus.UnSub(typeid(Ping), &a, &Listener::ByValue);
    EXPECT_EQ(bus.Count(typeid(Ping)), 3u);
    bus.Sub(&c, &Listener::ByValue);
    bus.Fire(Ping(2));
    EXPECT_EQ(Journal(), (Strings{"b:value:2", "a:value:2", "a:const:2", "c:value:2"}));
}

TEST_F(SignalBusTest, NeighboursLeftByARemovalKeepTheirOwnHandlers) {
    // Receivers of one handler next to each other are delivered as one run; removals change who
    // is next to whom, and no receiver may end up called through its neighbour's handler.
    Listener d{"d", &bus, {}};
    bus.Sub(&a, &Listener::ByConstRef).Sub(&b, &Listener::ByValue).Sub(&c, &Listener::ByValue);
    bus.Sub(&d, &Listener::ByConstRef);
    bus.UnSub(typeid(Ping), &b, &Listener::ByValue);
    bus.Fire(Ping(1));
    EXPECT_EQ(Journal(), (Strings{"a:const:1", "c:value:1", "d:const:1"}));

    Journal().clear();
    // With b and c gone, a and d become neighbours with the same handler, and b rejoins at the end
    // with a different one.
    bus.UnSub(typeid(Ping), &c, &Listener::ByValue);
    bus.Sub(&b, &Listener::ByRef);
    bus.Fire(Ping(2));
    EXPECT_EQ(Journal(), (Strings{"a:const:2", "d:const:2", "b:ref:2"}));
}

TEST_F(SignalBusTest, FiringAnUnknownTypeLeavesAnEmptyListAndKeysAreExact) {
    EXPECT_FALSE(bus.HasList(typeid(Other)));
    bus.Fire(Other{});
    EXPECT_TRUE(bus.HasList(typeid(Other)));
    EXPECT_EQ(bus.Count(typeid(Other)), 0u);
    // Other and Ping share the base ISignal, yet a subscription to one is not reached by firing
    // the other.
    bus.Sub(&a, &Listener::OnOther);
    bus.Fire(Ping(1));
    EXPECT_TRUE(Journal().empty());
}

TEST_F(SignalBusTest, AFailingHandlerIsLoggedAndDeliveryGoesOn) {
    LogCapture log;
    // The exception stays inside Fire: it becomes one logged error, and b, next in the list, still
    // gets its call.
    a.action = [](Listener&, Ping&) { throw std::runtime_error("handler a broke"); };
    bus.Sub(&a, &Listener::ByValue).Sub(&b, &Listener::ByValue);
    EXPECT_NO_THROW(bus.Fire(Ping(1)));
    EXPECT_EQ(Journal(), (Strings{"a:value:1", "b:value:1"}));
    ASSERT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "handler a broke"));
}

TEST_F(SignalBusTest, ChangingTheListUnderItsDeliveryIsRaisedToTheFirer) {
    // One row per change made from inside a handler. Where raises is set, the journal ends at a's
    // line because delivery stops at the change and b is not called.
    struct Case {
        const char* name;
        std::function<void(Listener&, Ping&)> action;
        bool raises;
        Strings journal;
    };
    const Case cases[] = {
        {"subscribe same type",
         [](Listener& l, Ping&) { l.bus->Sub(&l, &Listener::ByConstRef); },
         true,
         {"a:value:1"}},
        {"unsubscribe removing an entry",
         [](Listener& l, Ping&) { l.bus->UnSub(typeid(Ping), &l, &Listener::ByValue); },
         true,
         {"a:value:1"}},
        {"unsubscribe removing nothing",
         [](Listener& l, Ping&) { l.bus->UnSub(typeid(Ping), &l, &Listener::ByConstRef); },
         false,
         {"a:value:1", "b:value:1"}},
        {"another type's list",
         [](Listener& l, Ping&) { l.bus->Sub(&l, &Listener::OnOther); },
         false,
         {"a:value:1", "b:value:1"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each row gets its own bus, so subscriptions left by an earlier row cannot affect the
        // next. The actions reach it through the listener's bus pointer.
        SignalBus local;
        Journal().clear();
        Listener x{"a", &local, k.action}, y{"b", &local, {}};
        // Listener x has only its ByValue entry, which is why removing ByConstRef in the third row
        // changes nothing and raises nothing.
        local.Sub(&x, &Listener::ByValue).Sub(&y, &Listener::ByValue);
        if (k.raises)
            EXPECT_THROW(local.Fire(Ping(1)), SignalListChangedError);
        else
            EXPECT_NO_THROW(local.Fire(Ping(1)));
        EXPECT_EQ(Journal(), k.journal);
    }
}

TEST_F(SignalBusTest, ReentrantFiringCompletesTheInnerDeliveryFirst) {
    a.action = [](Listener& l, Ping& p) {
        // The test on 1 ends the recursion: the inner Ping(2) reaches this action again and must
        // not fire once more.
        if (p.value == 1)
            l.bus->Fire(Ping(2));
    };
    bus.Sub(&a, &Listener::ByValue).Sub(&b, &Listener::ByValue);
    bus.Fire(Ping(1));
    EXPECT_EQ(Journal(), (Strings{"a:value:1", "a:value:2", "b:value:2", "b:value:1"}));
}

TEST_F(SignalBusTest, ClearDuringADeliveryFinishesOverTheListItStartedWith) {
    // Unlike Sub or UnSub of the type being delivered, Clear raises nothing: b still gets the
    // running signal, and only the next firing finds no receivers.
    a.action = [](Listener& l, Ping&) { l.bus->Clear(); };
    bus.Sub(&a, &Listener::ByValue).Sub(&b, &Listener::ByValue);
    EXPECT_NO_THROW(bus.Fire(Ping(1)));
    EXPECT_EQ(Journal(), (Strings{"a:value:1", "b:value:1"}));
    EXPECT_FALSE(bus.HasList(typeid(Ping)));
    Journal().clear();
    bus.Fire(Ping(2));
    EXPECT_TRUE(Journal().empty());
}

TEST_F(SignalBusTest, DestroyedReceiversAreSkippedAndNullReceiversNeverCalled) {
    auto* p = GameObject::Create("P")->AddComponent<Probe>();
    auto* q = GameObject::Create("Q")->AddComponent<Probe>();
    p->tag = "p";
    q->tag = "q";
    // The null receiver is accepted here and leaves no line in either firing.
    bus.Sub(p, &Probe::OnPing)
        .Sub(q, &Probe::OnPing)
        .Sub(static_cast<Listener*>(nullptr), &Listener::ByValue);
    Destroy(p);
    bus.Fire(Ping(1));  // destruction completes at the end of the frame: p still hears it
    world.Tick(WorldTest::kFrame);
    bus.Fire(Ping(2));
    EXPECT_EQ(Journal(), (Strings{"ping:p:1", "ping:q:1", "ping:q:2"}));
}

// Records that carry arrays: each handler's copy is its own, arrays included.
struct PathListener {
    std::vector<std::size_t> seen;
    void Trim(FlySignal s) {
        seen.push_back(s.position.size());
        s.position.clear();
    }
    void Keep(const FlySignal& s) { seen.push_back(s.position.size()); }
    void Targets(TargetGroupControllerSignal& s) {
        // Packs both members into one number: two targets with isAdd set give 102. The handler
        // then empties the record, so a second receiver sharing it would note 0.
        seen.push_back(s.targets.size() + (s.isAdd ? 100 : 0));
        s.targets.clear();
        s.isAdd = false;
    }
};

TEST_F(SignalBusTest, RecordsWithArraysAreCopiedWholeForEachHandler) {
    PathListener x, y;
    bus.Sub(&x, &PathListener::Trim).Sub(&y, &PathListener::Keep);
    bus.Sub(&x, &PathListener::Targets).Sub(&y, &PathListener::Targets);
    bus.Fire(FlySignal({{0, 0, 0}, {0, 1, 2}, {0, 0, 4}}, 1.5f));
    auto* t = GameObject::Create("T")->GetTransform();
    bus.Fire(TargetGroupControllerSignal({Ref<Transform>(t), Ref<Transform>(t)}, true));
    EXPECT_EQ(x.seen, (std::vector<std::size_t>{3, 102}));
    EXPECT_EQ(y.seen, (std::vector<std::size_t>{3, 102}));
}

}  // namespace
