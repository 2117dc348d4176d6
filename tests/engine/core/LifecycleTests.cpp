/*
 * Checks the order in which the engine runs the steps of behaviours, and what becomes of objects
 * as they are loaded, cloned, switched, moved and destroyed. The tests make objects, often with a
 * Recorder, drive the world with Tick or Run, and compare the journal, or counters on small
 * scripts, with what is expected. The journal outlives a test, so the fixture empties it first,
 * and tests that care about later steps empty it again after their set-up. Starts, updates and the
 * end of a destruction come with a Tick, so the place of a check before or after one matters.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "CoreFixtures.h"
#include "engine/core/SceneLoader.h"

using namespace engine;
using namespace coretest;

namespace {

struct CoreTest : ::testing::Test {
    CoreTest() {
        Journal().clear();
        Log::SetEcho(false);
    }
    ~CoreTest() override { Log::SetEcho(true); }
    // Objects are created without naming a world, yet the searches through this member find them,
    // so it has to exist before a test creates anything.
    World world;
};

// The tag is set after AddComponent has returned, so a step that runs inside AddComponent is noted
// under the default tag "?". Tests that look at the tag of an early step deactivate the object
// first or load it from scene text.
GameObject* Make(const std::string& name, const std::string& tag, Transform* parent = nullptr) {
    GameObject* go = GameObject::Create(name, parent);
    go->AddComponent<Recorder>()->tag = tag;
    return go;
}

// Gives the size of the journal when the entry is missing. A missing first entry thus fails a
// less-than check, but a missing second one passes it, so the caller checks the full lists as
// well.
std::size_t IndexOf(const std::string& entry) {
    auto& j = Journal();
    return static_cast<std::size_t>(std::find(j.begin(), j.end(), entry) - j.begin());
}

// A has the child A1, and B refers to both by id: target wants an object, peer a Recorder, which
// has to be looked up on A1.
const char* kThreeObjects = R"({
  "objects": [
    {"id": "a", "name": "A", "components": [{"type": "coretest::Recorder", "fields": {"tag": "a"}}],
     "children": [
       {"id": "a1", "name": "A1", "components": [{"type": "coretest::Recorder", "fields": {"tag": "a1"}}]}
     ]},
    {"id": "b", "name": "B", "components": [
       {"type": "coretest::Recorder", "fields": {"tag": "b", "target": {"ref": "a"}, "peer": {"ref": "a1"}}}
    ]}
  ]
})";

}  // namespace

TEST_F(CoreTest, SceneLoadRunsEveryAwakeBeforeAnyStartInSceneOrder) {
    SceneLoader loader(world.GetAssets());
    ASSERT_TRUE(loader.LoadSceneText(kThreeObjects, "three.json", world.GetScene()));
    // Loading alone starts nothing; the Tick that follows does.
    EXPECT_TRUE(Steps("Start").empty());
    world.Tick(1.0f / 60);
    // Scene order goes down before it goes on: the child a1 comes before b, the next object at the
    // top.
    EXPECT_EQ(Steps("Awake"), (std::vector<std::string>{"Awake:a", "Awake:a1", "Awake:b"}));
    EXPECT_EQ(Steps("Start"), (std::vector<std::string>{"Start:a", "Start:a1", "Start:b"}));
    EXPECT_LT(IndexOf("Awake:b"), IndexOf("Start:a"));
    // References by id resolve to the object and to the first component of the wanted type.
    auto* b = world.Find("B")->GetComponent<Recorder>();
    EXPECT_EQ(b->target.Get(), world.Find("A"));
    EXPECT_EQ(b->peer.Get(), world.Find("A1")->GetComponent<Recorder>());
}

TEST_F(CoreTest, FrameRunsFixedThenUpdateThenLateAndStartFirst) {
    GameObject* go = Make("X", "x");
    go->GetComponent<Recorder>()->logUpdates = true;
    // Drops what was noted while the object was being made, so that the list compared below holds
    // one frame and nothing else.
    Journal().clear();
    // A frame of 0.02 seconds is long enough for one fixed step, and the expected list allows
    // exactly one.
    world.Tick(0.02f);
    std::vector<std::string> expected{"Start:x", "FixedUpdate:x", "Update:x", "LateUpdate:x"};
    EXPECT_EQ(Journal(), expected);
}

TEST_F(CoreTest, InstantiateAwakesBeforeReturningAndRepointsInnerReferences) {
    GameObject* root = Make("Root", "root");
    GameObject* child = Make("Child", "child", root->GetTransform());
    GameObject* outside = Make("Outside", "out");
    auto* rr = root->GetComponent<Recorder>();
    rr->target = child;                            // inside the tree
    rr->peer = outside->GetComponent<Recorder>();  // outside the tree
    rr->count = 7;
    // Lets the originals start, so that after the journal is emptied any Start in it must come
    // from the clone.
    world.Tick(1.0f / 60);
    Journal().clear();

    GameObject* clone = world.Instantiate(*root);
    EXPECT_EQ(Steps("Awake"), (std::vector<std::string>{"Awake:root", "Awake:child"}));
    EXPECT_TRUE(Steps("Start").empty());
    auto* cr = clone->GetComponent<Recorder>();
    EXPECT_EQ(cr->count, 7);
    // The target lay inside the copied tree, so the clone must point to its own child and not to
    // the original one.
    EXPECT_EQ(cr->target.Get(), clone->GetTransform()->GetChild(0)->GetGameObject());
    EXPECT_NE(cr->target.Get(), child);
    // The peer lay outside the tree, where there is no copy to point to, so the reference stays as
    // it was.
    EXPECT_EQ(cr->peer.Get(), outside->GetComponent<Recorder>());
    world.Tick(1.0f / 60);
    EXPECT_EQ(Steps("Start"), (std::vector<std::string>{"Start:root", "Start:child"}));
}

TEST_F(CoreTest, DestroyedObjectIsAliveUntilTheFrameEnds) {
    GameObject* go = Make("Doomed", "d");
    Ref<GameObject> ref(go);
    Ref<Recorder> comp(go->GetComponent<Recorder>());
    world.Tick(1.0f / 60);
    Destroy(go);
    // Destroy just marks the object: both references still hold and OnDestroy has not run until
    // the next Tick ends.
    EXPECT_TRUE(ref);
    EXPECT_TRUE(comp);
    EXPECT_TRUE(Steps("OnDestroy").empty());
    world.Tick(1.0f / 60);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(comp);
    // A reference to a destroyed object can be asked in three ways: it tests false, Get gives
    // null, and access through the arrow throws instead of following a dead pointer.
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(Steps("OnDestroy"), (std::vector<std::string>{"OnDestroy:d"}));
    EXPECT_THROW((void)ref->GetName(), MissingReferenceError);
}

TEST_F(CoreTest, DestroyingAComponentLeavesItsObject) {
    GameObject* go = Make("Host", "h");
    auto* other = go->AddComponent<Other>();
    Ref<Other> ref(other);
    Destroy(other);
    world.Tick(1.0f / 60);
    EXPECT_FALSE(ref);
    EXPECT_EQ(go->GetComponent<Other>(), nullptr);
    EXPECT_NE(go->GetComponent<Recorder>(), nullptr);
}

TEST_F(CoreTest, ActivationRunsAwakeOnFirstActivationAndEnableDisable) {
    GameObject* go = GameObject::Create("Later");
    // Deactivated before the component is added, which holds Awake back until the tag has been
    // set; that is why the journal can show "Awake:l".
    go->SetActive(false);
    go->AddComponent<Recorder>()->tag = "l";
    EXPECT_TRUE(Journal().empty());
    go->SetActive(true);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Awake:l", "OnEnable:l"}));
    go->SetActive(false);
    go->SetActive(true);
    // Over on, off, on, Awake runs once, OnDisable once and OnEnable twice: Awake belongs to the
    // first activation and not to each one.
    EXPECT_EQ(Steps("Awake").size(), 1u);
    EXPECT_EQ(Steps("OnDisable").size(), 1u);
    EXPECT_EQ(Steps("OnEnable").size(), 2u);
}

TEST_F(CoreTest, SearchOrdersAndInactiveChildren) {
    GameObject* root = Make("Root", "r");
    GameObject* a = Make("A", "a", root->GetTransform());
    GameObject* a1 = Make("A1", "a1", a->GetTransform());
    GameObject* b = Make("B", "b", root->GetTransform());
    b->SetActive(false);
    // A second Recorder on the same object shows that components come in the order they were
    // added, r before r2, and before those of the children.
    root->AddComponent<Recorder>()->tag = "r2";

    auto tags = [](const std::vector<Recorder*>& v) {
        std::vector<std::string> out;
        for (auto* r : v)
            out.push_back(r->tag);
        return out;
    };
    EXPECT_EQ(tags(root->GetComponentsInChildren<Recorder>()),
              (std::vector<std::string>{"r", "r2", "a", "a1"}));
    EXPECT_EQ(tags(root->GetComponentsInChildren<Recorder>(true)),
              (std::vector<std::string>{"r", "r2", "a", "a1", "b"}));
    // The search starts at an object that is itself inactive, so it finds nothing unless inactive
    // objects are asked for.
    EXPECT_EQ(b->GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(b->GetComponentInChildren<Recorder>(true)->tag, "b");
    EXPECT_EQ(a1->GetComponentInParent<Recorder>()->tag, "a1");
    // The search upwards begins at the object itself and goes from parent to parent, but within
    // one object the order is still that of adding: r, then r2.
    EXPECT_EQ(tags(a1->GetComponentsInParent<Recorder>()), (std::vector<std::string>{"a1", "a", "r", "r2"}));
    EXPECT_EQ(tags(world.FindObjectsOfType<Recorder>()), (std::vector<std::string>{"r", "r2", "a", "a1"}));
    EXPECT_EQ(root->GetComponent<Behaviour>(), root->GetComponent<Recorder>());  // base-type search
}

TEST_F(CoreTest, InvokeByNameReachesRegisteredMethods) {
    auto* r = Make("X", "x")->GetComponent<Recorder>();
    LogCapture log;
    EXPECT_TRUE(r->Invoke("Bump"));
    EXPECT_TRUE(r->Invoke("Add", 4));
    // Bump adds 1 and Add adds the 4 passed to it, so 0 becomes 5.
    EXPECT_EQ(r->count, 5);
    // An unknown name gives false and an error line holding that name; it does not throw.
    EXPECT_FALSE(r->Invoke("Missing"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Missing"));
}

TEST_F(CoreTest, FailingStepIsLoggedAndTheFrameGoesOn) {
    struct Thrower : Behaviour {
        void Update() override { throw std::runtime_error("boom in update"); }
    };
    // Created before the Recorder and so updated ahead of it, as the order test at the end shows;
    // the Recorder's one Update therefore proves that the frame went on after the exception.
    GameObject::Create("T")->AddComponent<Thrower>();
    auto* r = Make("R", "r")->GetComponent<Recorder>();
    r->logUpdates = true;
    LogCapture log;
    world.Tick(1.0f / 60);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "boom in update"));
    EXPECT_EQ(Steps("Update").size(), 1u);
}

namespace {
// Scripts that override one step each, directly or through a base; the counts show which steps
// reach them.
struct StepCounts {
    int update = 0, fixed = 0, late = 0;
};
class LateOnly : public Behaviour {
  public:
    StepCounts n;
    void LateUpdate() override { ++n.late; }
};
class UpdateOnly : public Behaviour {
  public:
    StepCounts n;
    void Update() override { ++n.update; }
};
// Overrides one step itself and inherits the other override, so both must be found although Update
// is not declared in this class.
class FromUpdateOnly : public UpdateOnly {
  public:
    void FixedUpdate() override { ++n.fixed; }
};
// The override is private, so its name cannot be used from outside the class, yet a virtual call
// through the base still reaches it.
class HiddenUpdate : public Behaviour {
  public:
    StepCounts n;

  private:
    void Update() override { ++n.update; }
};
}  // namespace

TEST_F(CoreTest, OnlyTheStepsAScriptOverridesAreCalled) {
    // Compared for equality, so a step that LateOnly does not override must not be reported
    // either.
    EXPECT_EQ(Component::StepsOverriddenBy<LateOnly>(), Component::kLateUpdate);
    EXPECT_EQ(Component::StepsOverriddenBy<FromUpdateOnly>(), Component::kUpdate | Component::kFixedUpdate);
    // A step overridden out of reach counts as overridden.
    EXPECT_EQ(Component::StepsOverriddenBy<HiddenUpdate>() & Component::kUpdate, Component::kUpdate);

    GameObject* go = GameObject::Create("Steps");
    auto* late = go->AddComponent<LateOnly>();
    auto* derived = go->AddComponent<FromUpdateOnly>();
    auto* hidden = go->AddComponent<HiddenUpdate>();
    // Three frames of 0.02 seconds give three calls of each overridden step, fixed ones included.
    world.Run(3, 0.02f);
    EXPECT_EQ(late->n.late, 3);
    EXPECT_EQ(derived->n.update, 3);
    EXPECT_EQ(derived->n.fixed, 3);
    EXPECT_EQ(hidden->n.update, 3);
    // Re-enabling enlists again, in the same steps only.
    late->SetEnabled(false);
    // A frame passes while the script is off, which must leave its count at 3; the frame after it
    // is switched on again brings it to 4.
    world.Tick(0.02f);
    late->SetEnabled(true);
    world.Tick(0.02f);
    EXPECT_EQ(late->n.late, 4);
    EXPECT_EQ(late->n.update + late->n.fixed, 0);
}

TEST_F(CoreTest, EnablingsCountOnlyExistingComponentsSwitchedOn) {
    GameObject* go = GameObject::Create("Switches");
    // The counter is not tied to one object or world, so the test compares it with its value at
    // the start and not with zero.
    const std::uint64_t start = Component::Enablings();
    auto* c = go->AddComponent<LateOnly>();
    auto* inactive = GameObject::Create("Off")->AddComponent<LateOnly>();
    inactive->GetGameObject()->SetActive(false);
    EXPECT_EQ(Component::Enablings(), start) << "a new component starts on without counting";
    // The component is already on, so this changes nothing and is not counted.
    c->SetEnabled(true);
    c->SetEnabled(false);
    c->SetEnabled(false);
    EXPECT_EQ(Component::Enablings(), start) << "switching off, or to the state it has, counts nothing";
    // The first real change from off to on, and so the first one counted.
    c->SetEnabled(true);
    EXPECT_EQ(Component::Enablings(), start + 1);
    // Switched on while its object is inactive (no OnEnable yet) still counts: it is on.
    inactive->SetEnabled(false);
    inactive->SetEnabled(true);
    EXPECT_EQ(Component::Enablings(), start + 2);
}

TEST_F(CoreTest, ActivityFollowsChangesAnywhereInADeepTree) {
    // Root -> A -> B -> C -> D, Root -> S (a sibling), and an inactive Off -> X. Every answer is
    // read (and so cached) before each change.
    GameObject* root = GameObject::Create("Root");
    std::vector<GameObject*> chain{root};
    for (const char* name : {"A", "B", "C", "D"})
        chain.push_back(GameObject::Create(name, chain.back()->GetTransform()));
    GameObject* sibling = GameObject::Create("S", root->GetTransform());
    GameObject* off = GameObject::Create("Off");
    GameObject* x = GameObject::Create("X", off->GetTransform());
    off->SetActive(false);
    // Writes one digit for each object, in the order Root, A, B, C, D, S, X. In "1111110" just X
    // is inactive, because its parent Off is.
    auto answers = [&] {
        std::string s;
        for (GameObject* g : chain)
            s += g->ActiveInHierarchy() ? '1' : '0';
        s += sibling->ActiveInHierarchy() ? '1' : '0';
        s += x->ActiveInHierarchy() ? '1' : '0';
        return s;
    };
    EXPECT_EQ(answers(), "1111110");
    // C moves under the inactive X: C and D go inactive, nothing else changes.
    chain[3]->GetTransform()->SetParent(x->GetTransform());
    EXPECT_EQ(answers(), "1110010");
    off->SetActive(true);
    EXPECT_EQ(answers(), "1111111");
    // Deactivating high up reaches the bottom of the moved branch too.
    off->SetActive(false);
    chain[1]->SetActive(false);
    // A is off and takes B with it, while C and D now hang under X and go off with Off. Root and S
    // are left.
    EXPECT_EQ(answers(), "1000010");
    chain[3]->GetTransform()->SetParent(root->GetTransform());
    // Moving C directly under Root brings C and D back, although A, their former ancestor, is
    // still off.
    EXPECT_EQ(answers(), "1001110");
    // A clone made under an inactive parent is inactive, and becomes active with it.
    GameObject* clone = world.Instantiate(*chain[3], x->GetTransform());
    GameObject* cloneChild = clone->GetTransform()->GetChild(0)->GetGameObject();
    EXPECT_FALSE(clone->ActiveInHierarchy());
    EXPECT_FALSE(cloneChild->ActiveInHierarchy());
    off->SetActive(true);
    EXPECT_TRUE(cloneChild->ActiveInHierarchy());
    // Destroying one branch leaves every other answer as it was.
    Destroy(chain[1]);
    world.Tick(0.02f);
    // The list still holds pointers to the destroyed A and B, which must not be read again.
    // Cutting it to Root leaves three answers: Root, S and X.
    chain.resize(1);
    EXPECT_EQ(answers(), "111");
    EXPECT_TRUE(cloneChild->ActiveInHierarchy());
}

TEST_F(CoreTest, MovesBetweenParentsOfTheSameActivityKeepEveryAnswerAndLaterChangesReachTheBranch) {
    // A branch B -> C (read and cached) moves between parents whose activity is the same: the
    // answers stay, and a change above the branch's new place still reaches all of it.
    struct Case {
        bool active;  // the activity both parents share
    };
    for (const Case c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.active);
        GameObject* p1 = GameObject::Create("P1");
        GameObject* p2 = GameObject::Create("P2");
        GameObject* b = GameObject::Create("B", p1->GetTransform());
        GameObject* child = GameObject::Create("C", b->GetTransform());
        p1->SetActive(c.active);
        p2->SetActive(c.active);
        // Reading the answer before the move makes sure there is a cached one that the move could
        // leave stale.
        EXPECT_EQ(child->ActiveInHierarchy(), c.active);
        b->GetTransform()->SetParent(p2->GetTransform());
        EXPECT_EQ(b->GetParent(), p2);
        EXPECT_EQ(b->ActiveInHierarchy(), c.active);
        EXPECT_EQ(child->ActiveInHierarchy(), c.active);
        // The change is made two levels above C and after the move, so it must travel from the new
        // parent through B to C.
        p2->SetActive(!c.active);
        EXPECT_EQ(b->ActiveInHierarchy(), !c.active);
        EXPECT_EQ(child->ActiveInHierarchy(), !c.active);
        // The old parent no longer reaches it.
        p1->SetActive(!c.active);
        // The two parents now differ: P1 has the opposite activity and P2 the original one. C
        // agreeing with P2 shows that it follows the new parent.
        p2->SetActive(c.active);
        EXPECT_EQ(child->ActiveInHierarchy(), c.active);
        EXPECT_EQ(p1->GetTransform()->ChildCount(), 0);
        EXPECT_EQ(p2->GetTransform()->ChildCount(), 1);
    }
    // To the top of the scene and back under an active parent: active all along.
    GameObject* p = GameObject::Create("P");
    GameObject* b = GameObject::Create("B", p->GetTransform());
    GameObject* child = GameObject::Create("C", b->GetTransform());
    EXPECT_TRUE(child->ActiveInHierarchy());
    // A null parent puts B at the top of the scene; it stays in the scene it was in.
    b->GetTransform()->SetParent(nullptr);
    EXPECT_TRUE(child->ActiveInHierarchy());
    EXPECT_EQ(b->GetScene(), p->GetScene());
    // P is no longer above B, so switching it off must not reach C.
    p->SetActive(false);
    EXPECT_TRUE(child->ActiveInHierarchy());
    // P is inactive by now, so going back under it turns C inactive at once.
    b->GetTransform()->SetParent(p->GetTransform());
    EXPECT_FALSE(child->ActiveInHierarchy());
}

TEST_F(CoreTest, RemovalsKeepTheOrderOfEveryStepWhetherOrNotTheListsAreClosedUp) {
    // Twenty scripts; one destroyed per frame, from the front, the middle and the back, so that
    // the lists hold holes for a while and are then closed up. Every frame, each survivor's
    // Update runs once, in creation order; a script enabled again joins at the end.
    std::vector<GameObject*> all;
    for (int i = 0; i < 20; ++i) {
        GameObject* go = Make("S" + std::to_string(i), std::to_string(i));
        go->GetComponent<Recorder>()->logUpdates = true;
        all.push_back(go);
    }
    // Gets the first frame, with the Starts in it, out of the way before orders are compared.
    world.Tick(0.02f);
    std::vector<std::string> order;
    for (int i = 0; i < 20; ++i)
        order.push_back(std::to_string(i));
    // Runs one more frame on an emptied journal and compares the updates with order, the test's
    // own list of survivors. The exact comparison catches a script that is skipped, run twice or
    // out of place.
    auto expectOrder = [&](const char* when) {
        Journal().clear();
        world.Tick(0.02f);
        std::vector<std::string> expected;
        for (const std::string& tag : order)
            expected.push_back("Update:" + tag);
        EXPECT_EQ(Steps("Update"), expected) << when;
    };
    // The numbers are places in all, which is never shortened, so they stay valid as scripts go.
    // Eight of the twenty are destroyed and twelve remain.
    for (int k : {0, 10, 19, 5, 1, 15, 2, 3}) {
        Destroy(all[std::size_t(k)]);
        std::erase(order, std::to_string(k));
        world.Tick(0.02f);  // the destruction completes at the end of this frame
        expectOrder("after a destruction");
    }
    // With 0 to 3 gone, script 4 is the first of the survivors, so switching it off and on must
    // move it from the very front to the very end.
    auto* moved = all[4]->GetComponent<Recorder>();
    moved->SetEnabled(false);
    moved->SetEnabled(true);
    std::erase(order, std::string("4"));
    order.push_back("4");
    expectOrder("after a script was enabled again");
}
