/*
 * Exercises rotation conventions, parent and child poses, activity flags, seeded random draws and
 * pointer and key sampling. Objects are made by static calls that name no world, so each test that
 * needs them declares its World first. The hierarchy tests share one pattern: build a small tree,
 * read poses or versions so cached values exist, change something, then read again at once, with
 * no tick between. Input works the other way, since a press on the source is observed only after a
 * tick has sampled it.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <vector>

#include "support/TestSupport.h"

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/World.h"

using namespace engine;

namespace {
using testsupport::ExpectNear;
}  // namespace

TEST(Space, EulerConventionsOfTheHost) {
    // A positive turn about Y takes +Z toward +X.
    ExpectNear(math::Euler(0, 90, 0) * Vector3(0, 0, 1), Vector3(1, 0, 0));
    // z first, then x, then y about fixed axes: (90, 90, 0) takes +Z to -Y then leaves it.
    ExpectNear(math::Euler(90, 90, 0) * Vector3(0, 0, 1), Vector3(0, -1, 0));
    // Z acts first and takes +X to +Y, which the turn about Y leaves alone. With Y first, +X would
    // go to -Z and stay there.
    ExpectNear(math::Euler(0, 90, 90) * Vector3(1, 0, 0), Vector3(0, 1, 0));
    // ToEuler inverts Euler away from the poles.
    for (Vector3 e : {Vector3(10, 20, 30), Vector3(350, 100, 5), Vector3(45, 270, 180)}) {
        Quaternion q = math::Euler(e);
        // Rotations are compared rather than angle triples, because several triples describe the
        // same rotation.
        EXPECT_LT(math::Angle(q, math::Euler(math::ToEuler(q))), 0.01f);
    }
    // LookRotation points +Z along forward, keeps +Y up.
    Quaternion look = math::LookRotation(Vector3(1, 0, 1));
    // The forward given has length √2 while a rotated +Z keeps length 1, hence the normalized
    // expectation.
    ExpectNear(look * Vector3(0, 0, 1), glm::normalize(Vector3(1, 0, 1)));
    // Up stays exactly +Y only because this forward is horizontal; a sloping one would tilt it.
    ExpectNear(look * Vector3(0, 1, 0), Vector3(0, 1, 0));
}

TEST(Space, WorldPoseThroughParentsAndReparenting) {
    World world;
    GameObject* parent = GameObject::Create("P");
    parent->GetTransform()->SetPosition(Vector3(10, 0, 0));
    parent->GetTransform()->SetRotation(math::Euler(0, 90, 0));
    parent->GetTransform()->SetLocalScale(Vector3(2));
    GameObject* child = GameObject::Create("C", parent->GetTransform());
    child->GetTransform()->SetLocalPosition(Vector3(0, 0, 1));
    // Scale, then rotation, then translation: (0, 0, 1) doubles to (0, 0, 2), turns to (2, 0, 0)
    // and lands at (12, 0, 0).
    ExpectNear(child->GetTransform()->GetPosition(), Vector3(12, 0, 0));
    // The direction stays unit length although the parent scales by 2.
    ExpectNear(child->GetTransform()->Forward(), Vector3(1, 0, 0));

    // Moving the parent moves the child (cached world values are refreshed).
    parent->GetTransform()->SetPosition(Vector3(0, 5, 0));
    ExpectNear(child->GetTransform()->GetPosition(), Vector3(2, 5, 0));

    // Re-parenting keeps the world pose, or the local values when asked.
    child->GetTransform()->SetParent(nullptr);
    ExpectNear(child->GetTransform()->GetPosition(), Vector3(2, 5, 0));
    // The child's own scale was 1 under a parent scaled by 2, so as a root it must take on 2
    // itself to look unchanged.
    ExpectNear(child->GetTransform()->GetLossyScale(), Vector3(2));
    child->GetTransform()->SetParent(parent->GetTransform(), false);
    // As a root its local position equalled its world position, (2, 5, 0). Passing false keeps
    // those numbers, now read relative to the parent, so the child moves in the world.
    ExpectNear(child->GetTransform()->GetLocalPosition(), Vector3(2, 5, 0));
    EXPECT_EQ(parent->GetTransform()->Find("C"), child->GetTransform());
    EXPECT_EQ(child->GetTransform()->GetSiblingIndex(), 0);
}

TEST(Space, SiblingOrderIsEditable) {
    World world;
    GameObject* p = GameObject::Create("P");
    GameObject* a = GameObject::Create("A", p->GetTransform());
    GameObject* b = GameObject::Create("B", p->GetTransform());
    // B was created second and sits at index 1; moving it to the front pushes A from 0 to 1.
    b->GetTransform()->SetAsFirstSibling();
    EXPECT_EQ(p->GetTransform()->GetChild(0)->GetGameObject(), b);
    EXPECT_EQ(a->GetTransform()->GetSiblingIndex(), 1);
}

TEST(Randomness, SameSeedSameSequence) {
    Random a(42), b(42), c(43);
    // One draw from a different seed may well coincide among ten values, so a difference is only
    // required somewhere in the hundred.
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        int x = a.Range(0, 10);
        EXPECT_EQ(x, b.Range(0, 10));
        EXPECT_GE(x, 0);
        // The integer range excludes its upper bound, whereas the float range below may return it.
        EXPECT_LT(x, 10);
        differs |= x != c.Range(0, 10);
    }
    EXPECT_TRUE(differs);
    // An empty integer range yields its lower bound.
    EXPECT_EQ(a.Range(5, 5), 5);
    float f = a.Range(-1.0f, 1.0f);
    EXPECT_GE(f, -1.0f);
    EXPECT_LE(f, 1.0f);
}

TEST(InputSampling, PressAndReleaseAreSeenForOneFrameEvenWhenShorterThanAFrame) {
    World world;
    auto input = std::make_shared<ManualInput>();
    Input::SetSource(input);
    // The press waits in the source until the next tick samples it.
    input->Press({100, 200});
    world.Tick(1.0f / 60);
    EXPECT_TRUE(Input::PointerDown());
    EXPECT_TRUE(Input::PointerHeld());
    EXPECT_EQ(Input::PointerPosition(), Vector2(100, 200));
    world.Tick(1.0f / 60);
    // Down marks the change and lasts one tick; held describes the state and goes on until the
    // release.
    EXPECT_FALSE(Input::PointerDown());
    EXPECT_TRUE(Input::PointerHeld());
    // A tap that goes down and up between two samples.
    input->Release();
    world.Tick(1.0f / 60);
    EXPECT_TRUE(Input::PointerUp());
    // Both changes fall between two ticks, so comparing only the button's state at each sample
    // would find it up twice and lose the tap. Both edges must be reported while held stays false.
    input->Press({1, 1});
    input->Release();
    world.Tick(1.0f / 60);
    EXPECT_TRUE(Input::PointerDown());
    EXPECT_TRUE(Input::PointerUp());
    EXPECT_FALSE(Input::PointerHeld());
    input->next.keys[static_cast<int>(Key::A)] = true;
    world.Tick(1.0f / 60);
    EXPECT_TRUE(Input::GetKeyDown(Key::A));
    // Input is reached through static calls and is not tied to this World, so the test resets it
    // for those that follow.
    Input::Reset();
}

TEST(Space, ActivityFollowsReparentingAndFlagsAtOnce) {
    World world;
    GameObject* off = GameObject::Create("Off");
    GameObject* on = GameObject::Create("On");
    GameObject* child = GameObject::Create("Child", on->GetTransform());
    off->SetActive(false);
    EXPECT_TRUE(child->ActiveInHierarchy());
    child->GetTransform()->SetParent(off->GetTransform());
    // The child's own flag is still on; it is inactive only because its new parent is.
    EXPECT_FALSE(child->ActiveInHierarchy());
    off->SetActive(true);
    EXPECT_TRUE(child->ActiveInHierarchy());
    child->SetActive(false);
    EXPECT_FALSE(child->ActiveInHierarchy());
    // Switching a child off must not reach upward to its parent.
    EXPECT_TRUE(off->ActiveInHierarchy());
}

TEST(Space, WritingTheSameValueMarksNothing) {
    World world;
    Transform* t = GameObject::Create("T")->GetTransform();
    t->SetLocalPosition(Vector3(1, 2, 3));
    (void)t->GetPosition();
    // Taken after the pose has been read, so a cached value exists that the real change further
    // down must replace.
    auto v = t->Version();
    t->SetLocalPosition(Vector3(1, 2, 3));
    t->SetLocalRotation(t->GetLocalRotation());
    EXPECT_EQ(t->Version(), v);
    t->SetLocalPosition(Vector3(1, 2, 4));
    // Only a difference is required, not a step of a given size.
    EXPECT_NE(t->Version(), v);
    EXPECT_EQ(t->GetPosition(), Vector3(1, 2, 4));
}

TEST(Space, AChangeAboveShowsInEveryVersionAndPoseBelowAndNotInSiblings) {
    World world;
    // Root -> A -> A1 -> A11, and Root -> B, with poses read (cached) before every change.
    Transform* root = GameObject::Create("Root")->GetTransform();
    Transform* a = GameObject::Create("A", root)->GetTransform();
    Transform* a1 = GameObject::Create("A1", a)->GetTransform();
    Transform* a11 = GameObject::Create("A11", a1)->GetTransform();
    Transform* b = GameObject::Create("B", root)->GetTransform();
    a->SetLocalPosition(Vector3(1, 0, 0));
    a1->SetLocalPosition(Vector3(0, 1, 0));
    a11->SetLocalPosition(Vector3(0, 0, 1));
    b->SetLocalPosition(Vector3(-1, 0, 0));
    // The order must match the columns of Case::moved, which are compared by index.
    const std::vector<Transform*> all{root, a, a1, a11, b};
    auto versions = [&] {
        std::vector<std::uint32_t> v;
        for (Transform* t : all)
            v.push_back(t->Version());
        return v;
    };
    ExpectNear(a11->GetPosition(), Vector3(1, 1, 1));
    ExpectNear(b->GetPosition(), Vector3(-1, 0, 0));

    struct Case {
        const char* what;
        // Held as a function so that the change runs inside the loop, between the two version
        // readings.
        std::function<void()> change;
        std::vector<bool> moved;  // root, A, A1, A11, B
        Vector3 a11At;
    };
    // The cases run in order on one tree, so each a11At builds on the changes before it. When A1
    // goes under B, its world position (2, 11, 0) becomes local (4, 1, 0) against B at (-2, 10,
    // 0). Detached with local values kept, it stands at (4, 1, 0), and A11, one unit along its
    // turned +Z, at (5, 1, 0).
    const std::vector<Case> cases = {
        {"A moves",
         [&] { a->SetLocalPosition(Vector3(2, 0, 0)); },
         {false, true, true, true, false},
         {2, 1, 1}},
        {"A1 turns",
         [&] { a1->SetLocalRotation(math::Euler(0, 90, 0)); },
         {false, false, true, true, false},
         {3, 1, 0}},
        {"root moves",
         [&] { root->SetPosition(Vector3(0, 10, 0)); },
         {true, true, true, true, true},
         {3, 11, 0}},
        {"B moves",
         [&] { b->SetLocalPosition(Vector3(-2, 0, 0)); },
         {false, false, false, false, true},
         {3, 11, 0}},
        // Re-parenting that keeps the world pose still counts as a change below.
        {"A1 goes under B", [&] { a1->SetParent(b); }, {false, false, true, true, false}, {3, 11, 0}},
        {"B moves with A1 under it",
         [&] { b->SetLocalPosition(Vector3(-2, 0, 5)); },
         {false, false, true, true, true},
         {3, 11, 5}},
        {"A1 comes back as a root, local values kept",
         [&] { a1->SetParent(nullptr, false); },
         {false, false, true, true, false},
         {5, 1, 0}},
        {"the same value again",
         [&] { a->SetLocalPosition(Vector3(2, 0, 0)); },
         {false, false, false, false, false},
         {5, 1, 0}},
    };
    for (const Case& c : cases) {
        const auto before = versions();
        c.change();
        // Read before any pose is asked for, so a version must show the change without a pose read
        // to trigger it.
        const auto after = versions();
        for (std::size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(after[i] != before[i], c.moved[i])
                << c.what << ": " << all[i]->GetGameObject()->GetName();
        ExpectNear(a11->GetPosition(), c.a11At);
        // Column 3 of the matrix holds the translation, so matrix and position must agree.
        ExpectNear(Vector3(a11->LocalToWorld()[3]), c.a11At);
        ExpectNear(a11->InverseTransformPoint(c.a11At), Vector3(0));
    }
}

TEST(Space, CopiesAndLoadedObjectsTakeTheirPlaceAtOnce) {
    World world;
    Transform* parent = GameObject::Create("Parent")->GetTransform();
    parent->SetPosition(Vector3(0, 0, 10));
    GameObject* original = GameObject::Create("Original");
    original->GetTransform()->SetLocalPosition(Vector3(1, 0, 0));
    Transform* child = GameObject::Create("Child", original->GetTransform())->GetTransform();
    child->SetLocalPosition(Vector3(0, 1, 0));
    // Besides checking the start, this read fills the child's cache; a copy that carried the
    // cached value along would report (1, 1, 0) instead of (1, 1, 10).
    ExpectNear(child->GetPosition(), Vector3(1, 1, 0));
    // The copy's child has the original's cached values nowhere in its pose.
    GameObject* copy = world.Instantiate(*original, parent);
    ExpectNear(copy->GetTransform()->GetChild(0)->GetPosition(), Vector3(1, 1, 10));
    // Moving the parent again shows that the copy's child follows its new ancestors, while the
    // original stays put.
    parent->SetPosition(Vector3(0, 0, 20));
    ExpectNear(copy->GetTransform()->GetChild(0)->GetPosition(), Vector3(1, 1, 20));
    ExpectNear(child->GetPosition(), Vector3(1, 1, 0));
}

TEST(Space, AChildsWorldMatrixIsTheProductOfItsParentsAndItsOwnInEveryBit) {
    // Parents with zeros of both signs in their matrices (half and quarter turns, a mirror, a
    // flattened axis), and children that are offsets only or turned, scaled or written with a
    // negative zero: each child's world matrix is the 4x4 product, and its world rotation the product
    // of the rotations, signs of zero included.
    struct Pose {
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
    };
    const Quaternion turned = math::Euler(0, 180, 0), quarter = math::Euler(90, 0, 0);
    const std::vector<Pose> parents = {
        {Vector3(0), math::Identity(), Vector3(1)},
        {Vector3(-3, 0.5f, 7), turned, Vector3(1)},
        {Vector3(1, -0.0f, 2), quarter, Vector3(-1, 1, 2)},
        {Vector3(-0.0f), math::Euler(0, 90, 0), Vector3(0, 1, 1)},
        {Vector3(4, 5, -6), math::Euler(10, 20, 30), Vector3(0.5f)},
        {Vector3(1, 2, 3), Quaternion(0.6f, -0.0f, 0.8f, 0), Vector3(1)},
    };
    const std::vector<Pose> children = {
        {Vector3(0), math::Identity(), Vector3(1)},
        {Vector3(-0.0f, 0, -0.0f), math::Identity(), Vector3(1)},
        {Vector3(0.35f, 0, -1.2f), math::Identity(), Vector3(1)},
        {Vector3(-0.35f, 2, 0), math::Identity(), Vector3(1, 1, -1)},
        {Vector3(1, 0, 0), Quaternion(1, -0.0f, 0, 0), Vector3(1)},
        {Vector3(0, 1, 0), turned, Vector3(1)},
    };
    // Compares bit patterns because == treats 0.0 and -0.0 as equal.
    const auto sameBits = [](const Matrix4& a, const Matrix4& b) {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                if (std::bit_cast<std::uint32_t>(a[c][r]) != std::bit_cast<std::uint32_t>(b[c][r]))
                    return false;
        return true;
    };
    World world;
    for (std::size_t i = 0; i < parents.size(); ++i)
        for (std::size_t j = 0; j < children.size(); ++j) {
            Transform* parent = GameObject::Create("P")->GetTransform();
            parent->SetLocalPosition(parents[i].position);
            parent->SetLocalRotation(parents[i].rotation);
            parent->SetLocalScale(parents[i].scale);
            Transform* child = GameObject::Create("C", parent)->GetTransform();
            child->SetLocalPosition(children[j].position);
            child->SetLocalRotation(children[j].rotation);
            child->SetLocalScale(children[j].scale);
            // A third level makes the child's own computed matrix serve as a parent's, with a
            // negative zero in the offset.
            Transform* grandchild = GameObject::Create("G", child)->GetTransform();
            grandchild->SetLocalPosition(Vector3(0.5f, -0.0f, 0));
            // Built from the values read back, so the expectation rests on what the transform
            // holds rather than on the table.
            const Matrix4 own =
                math::TRS(child->GetLocalPosition(), child->GetLocalRotation(), child->GetLocalScale());
            EXPECT_TRUE(sameBits(child->LocalToWorld(), parent->LocalToWorld() * own)) << i << ", " << j;
            const Matrix4 below = math::TRS(grandchild->GetLocalPosition(), grandchild->GetLocalRotation(),
                                            grandchild->GetLocalScale());
            EXPECT_TRUE(sameBits(grandchild->LocalToWorld(), child->LocalToWorld() * below))
                << i << ", " << j;
            const auto sameTurn = [](const Quaternion& a, const Quaternion& b) {
                return std::bit_cast<std::array<std::uint32_t, 4>>(a) ==
                       std::bit_cast<std::array<std::uint32_t, 4>>(b);
            };
            // Operand order and normalization both affect the last bits, so the expected value
            // must repeat them: parent on the left, normalized once per level.
            EXPECT_TRUE(sameTurn(child->GetRotation(),
                                 glm::normalize(parent->GetRotation() * child->GetLocalRotation())))
                << i << ", " << j;
            EXPECT_TRUE(sameTurn(grandchild->GetRotation(),
                                 glm::normalize(child->GetRotation() * grandchild->GetLocalRotation())))
                << i << ", " << j;
        }
}
