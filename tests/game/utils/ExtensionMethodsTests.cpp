/*
 * Runs the game's helpers for transforms, components, scene objects, lists, colours, materials,
 * shaders and renderers on real engine objects and checks the state they leave behind. Tests on
 * the TransformExtensions fixture build small hierarchies inside the World it owns; the later
 * tests create their own World, or only a Material where no scene is needed. The marker components
 * give the component lookups types with no data or behaviour of their own. Many inputs are chosen
 * so that the world and local reading of a helper give different numbers, which makes the expected
 * values say which of the two is meant.
 */
#include <gtest/gtest.h>

#include "support/TestSupport.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/cameras/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/utils/ColorExtensionMethods.h"
#include "game/utils/ComponentExtensionMethods.h"
#include "game/utils/ExtensionMethods.h"
#include "game/utils/LayerNames.h"
#include "game/utils/ListExtensionMethods.h"
#include "game/utils/MaterialExtensionMethods.h"
#include "game/utils/RendererExtensionMethods.h"
#include "game/utils/SceneObjectExtensionMethods.h"
#include "game/utils/SceneObjectUtils.h"
#include "game/utils/ShaderExtensionMethods.h"
#include "game/utils/VectorExtensionMethods.h"

using engine::GameObject;
using engine::Transform;
using engine::Vector3;

namespace {

using testsupport::ExpectNear;

// Empty on purpose: the tests observe only whether a component is there, how many there are and
// which instance is returned.
class Marker : public engine::Behaviour {};
class OtherMarker : public engine::Behaviour {};
// Neither a Behaviour nor registered with SWL_TYPE, so a search for it can only succeed through a
// component that also inherits it.
struct ITagged {
    virtual ~ITagged() = default;
};
// Its registration below names only engine::Behaviour as the base; the link to ITagged exists in
// the C++ inheritance alone.
class TaggedMarker : public engine::Behaviour, public ITagged {};

}  // namespace

// The unnamed namespace is closed around these registrations and reopened after them. The marker
// types stay reachable by plain name because everything is in one translation unit.
SWL_TYPE(Marker, engine::Behaviour) {}
SWL_TYPE(OtherMarker, engine::Behaviour) {}
SWL_TYPE(TaggedMarker, engine::Behaviour) {}

namespace {

// googletest constructs a new fixture for each test, so no test sees objects another one made. The
// exact lists and child counts expected below rely on that.
class TransformExtensions : public testing::Test {
  protected:
    // Not handed to GameObject::Create; as a fixture member it is alive before the test body
    // starts and until after it ends.
    engine::World world;
    // Without a parent the object is created with a null parent transform, which makes it a root.
    // The tests use the returned pointer but never delete it.
    GameObject* Make(const std::string& name, GameObject* parent = nullptr) {
        return GameObject::Create(name, parent ? parent->GetTransform() : nullptr);
    }
};

TEST_F(TransformExtensions, DistancesAndDirections) {
    Transform& a = *Make("a")->GetTransform();
    Transform& b = *Make("b")->GetTransform();
    a.SetPosition({1, 1, 1});
    b.SetPosition({1, 4, 5});
    // The offset from a to b is (0, 3, 4), so the length is 5 and the unit direction (0, 3/5,
    // 4/5).
    EXPECT_FLOAT_EQ(ExtensionMethods::GetDistanceTo(a, b), 5);
    ExpectNear(ExtensionMethods::GetDirectionTo(a, b), {0, 0.6f, 0.8f});
    ExpectNear(ExtensionMethods::GetDirectionTo(a, Vector3(1, 1, -1)), {0, 0, -1});
    // The direction from a point to itself has no length to divide by, so each component comes out
    // as not-a-number and not as zero. Callers whose points may coincide have to allow for it.
    const Vector3 same = ExtensionMethods::GetDirectionTo(a, a.GetPosition());
    EXPECT_TRUE(std::isnan(same.x) && std::isnan(same.y) && std::isnan(same.z));
}

TEST_F(TransformExtensions, AddChildrenKeepsWorldPlacementInOrder) {
    GameObject* parent = Make("parent");
    // Moved and scaled so that world and local placement differ. To stay at (1, 2, 3) in the
    // world, a needs the local position (-4.5, 1, 1.5); keeping its local values would put it at
    // (12, 4, 6).
    parent->GetTransform()->SetPosition({10, 0, 0});
    parent->GetTransform()->SetLocalScale(Vector3(2));
    GameObject* a = Make("a");
    GameObject* b = Make("b");
    a->GetTransform()->SetPosition({1, 2, 3});
    // b comes before a, against the order of creation, to show that the list decides the child
    // order. The null entry is skipped, so two children result.
    ExtensionMethods::AddChildren(*parent->GetTransform(), std::vector<GameObject*>{b, a, nullptr});
    ASSERT_EQ(parent->GetTransform()->ChildCount(), 2);
    EXPECT_EQ(parent->GetTransform()->GetChild(0), b->GetTransform());
    EXPECT_EQ(parent->GetTransform()->GetChild(1), a->GetTransform());
    ExpectNear(a->GetTransform()->GetPosition(), {1, 2, 3});

    // Components stand for their objects.
    Marker* m = Make("m")->AddComponent<Marker>();
    ExtensionMethods::AddChildren(*parent->GetTransform(), std::vector<engine::Ref<Marker>>{m});
    EXPECT_EQ(m->GetTransform()->GetParent(), parent->GetTransform());
}

TEST_F(TransformExtensions, ResetChildPositions) {
    GameObject* root = Make("root");
    root->GetTransform()->SetPosition({5, 5, 5});
    GameObject* child = Make("child", root);
    GameObject* grandchild = Make("grandchild", child);
    child->GetTransform()->SetLocalPosition({1, 0, 0});
    grandchild->GetTransform()->SetLocalPosition({0, 1, 0});

    // The reset works on world positions: the child goes from (6, 5, 5) to the world origin,
    // although its parent stays at (5, 5, 5). A local reset would have left it at the parent's
    // position.
    ExtensionMethods::ResetChildPositions(*root->GetTransform());
    ExpectNear(child->GetTransform()->GetPosition(), {0, 0, 0});
    // Not recursive: the grandchild moved with its parent but kept its offset.
    ExpectNear(grandchild->GetTransform()->GetPosition(), {0, 1, 0});
    // With the flag set, deeper levels are put at the world origin too. The transform passed in is
    // not moved in either mode.
    ExtensionMethods::ResetChildPositions(*root->GetTransform(), true);
    ExpectNear(grandchild->GetTransform()->GetPosition(), {0, 0, 0});
    ExpectNear(root->GetTransform()->GetPosition(), {5, 5, 5});
}

TEST_F(TransformExtensions, SetChildLayersByName) {
    GameObject* root = Make("root");
    GameObject* child = Make("child", root);
    GameObject* grandchild = Make("grandchild", child);
    // Without the recursive flag only direct children change; the root and the grandchild stay on
    // layer 0.
    ExtensionMethods::SetChildLayers(*root->GetTransform(), "Water");
    EXPECT_EQ(root->GetLayer(), 0);
    EXPECT_EQ(child->GetLayer(), LayerNames::Water);
    EXPECT_EQ(grandchild->GetLayer(), 0);

    // Names are looked up at the time of the call, so slot 9 must carry its name before
    // SetChildLayers can find it.
    ASSERT_TRUE(LayerNames::SetLayerName(9, "Units"));
    ExtensionMethods::SetChildLayers(*root->GetTransform(), "Units", true);
    EXPECT_EQ(child->GetLayer(), 9);
    EXPECT_EQ(grandchild->GetLayer(), 9);
    EXPECT_EQ(LayerNames::NameToLayer("Ignore Raycast"), 2);
    // The name was needed for this test only, so slot 9 is overwritten as soon as the checks on it
    // are done.
    LayerNames::SetLayerName(9, "");

    engine::Log::SetEcho(false);
    // The capture must exist before the failing call to see its message. An unknown layer name
    // logs an error containing that name and leaves the child on layer 9.
    engine::LogCapture cap;
    ExtensionMethods::SetChildLayers(*root->GetTransform(), "Nope", true);
    engine::Log::SetEcho(true);
    EXPECT_EQ(child->GetLayer(), 9);
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "Nope"));
}

TEST_F(TransformExtensions, ComponentSetters) {
    GameObject* parent = Make("parent");
    // The offset parent separates world from local setters: setting the world y to 4 means a local
    // y of -6.
    parent->GetTransform()->SetPosition({0, 10, 0});
    Transform& t = *Make("t", parent)->GetTransform();
    ExtensionMethods::SetPositionX(t, 3);
    ExtensionMethods::SetPositionY(t, 4);
    ExtensionMethods::SetPositionZ(t, 5);
    ExpectNear(t.GetPosition(), {3, 4, 5});
    ExtensionMethods::AddX(t, 1);
    ExtensionMethods::AddY(t, 1);
    ExtensionMethods::AddZ(t, 1);
    ExpectNear(t.GetPosition(), {4, 5, 6});
    // Only y is set in local space: 1 above the parent at height 10 is 11 in the world, with x and
    // z untouched.
    ExtensionMethods::SetLocalPositionY(t, 1);
    ExpectNear(t.GetPosition(), {4, 11, 6});
    ExtensionMethods::SetLocalPositionX(t, 0);
    ExtensionMethods::SetLocalPositionZ(t, 0);
    ExpectNear(t.GetLocalPosition(), {0, 1, 0});
    ExtensionMethods::SetScaleX(t, 2);
    ExtensionMethods::SetScaleY(t, 3);
    ExtensionMethods::SetScaleZ(t, 4);
    ExpectNear(t.GetLocalScale(), {2, 3, 4});

    t.SetEulerAngles({10, 20, 30});
    // Replaces one angle and keeps the other two, so 10 and 30 must survive. The comparison allows
    // 1e-3 of deviation.
    ExtensionMethods::SetEulerAnglesY(t, 90);
    ExpectNear(t.GetEulerAngles(), {10, 90, 30}, 1e-3f);
    ExtensionMethods::SetEulerAnglesX(t, 5);
    ExtensionMethods::SetEulerAnglesZ(t, 6);
    ExpectNear(t.GetEulerAngles(), {5, 90, 6}, 1e-3f);
}

TEST_F(TransformExtensions, ResetsReturnTheTransform) {
    GameObject* parent = Make("parent");
    parent->GetTransform()->SetPosition({1, 1, 1});
    // With the parent moved and turned, clearing only the local values would leave t at (1, 1, 1)
    // and turned by 45 degrees. The checks below want the world origin and no world rotation.
    parent->GetTransform()->SetRotation(engine::math::Euler(0, 45, 0));
    Transform& t = *Make("t", parent)->GetTransform();
    t.SetLocalPosition({3, 0, 0});
    t.SetLocalScale(Vector3(5));
    // Comparing addresses shows that the same transform is returned and not a copy, so calls can
    // be chained.
    EXPECT_EQ(&ExtensionMethods::Reset(t), &t);
    ExpectNear(t.GetPosition(), {0, 0, 0});
    EXPECT_NEAR(engine::math::Angle(t.GetRotation(), engine::math::Identity()), 0, 1e-2);
    ExpectNear(t.GetLocalScale(), {1, 1, 1});

    t.SetPosition({2, 2, 2});
    t.SetLocalScale(Vector3(3));
    // Position and rotation go back while the scale of 3 stays; ResetScale then clears that
    // separately.
    EXPECT_EQ(&ExtensionMethods::ResetPosRot(t), &t);
    ExpectNear(t.GetPosition(), {0, 0, 0});
    ExpectNear(t.GetLocalScale(), {3, 3, 3});
    EXPECT_EQ(&ExtensionMethods::ResetScale(t), &t);
    ExpectNear(t.GetLocalScale(), {1, 1, 1});
}

TEST_F(TransformExtensions, NegatedDirections) {
    Transform& t = *Make("t")->GetTransform();
    // A quarter turn about y carries left from -x to +z. Down lies on the axis of the turn and is
    // not affected.
    t.SetRotation(engine::math::Euler(0, 90, 0));
    ExpectNear(VectorExtensionMethods::backward(t), -t.Forward());
    ExpectNear(VectorExtensionMethods::left(t), {0, 0, 1});
    ExpectNear(VectorExtensionMethods::down(t), {0, -1, 0});
}

TEST_F(TransformExtensions, ComponentsAddedOnceOnRequest) {
    GameObject* go = Make("go");
    Marker* m = go->AddComponent<Marker>();
    // An existing component is returned instead of a second one being added.
    EXPECT_EQ(ComponentExtensionMethods::GetOrAddComponent<Marker>(*m), m);
    EXPECT_FALSE(ComponentExtensionMethods::HasComponent<OtherMarker>(*m));
    // Called on a component, it works on the object that component belongs to, so the new
    // OtherMarker lands on go.
    OtherMarker* o = ComponentExtensionMethods::GetOrAddComponent<OtherMarker>(*m);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->GetGameObject(), go);
    EXPECT_EQ(ComponentExtensionMethods::GetOrAddComponent<OtherMarker>(*m), o);
    // Plain AddComponent does not look for an existing one: it adds another instance, which makes
    // two on the object.
    EXPECT_NE(ComponentExtensionMethods::AddComponent<OtherMarker>(*m), o);
    EXPECT_EQ(go->GetComponents<OtherMarker>().size(), 2u);

    GameObject* bare = Make("bare");
    // The same rules for the variants that take the object itself; asking with HasComponent must
    // not add anything.
    EXPECT_FALSE(SceneObjectExtensionMethods::HasComponent<Marker>(*bare));
    Marker* added = SceneObjectExtensionMethods::GetOrAddComponent<Marker>(*bare);
    EXPECT_EQ(SceneObjectExtensionMethods::GetOrAddComponent<Marker>(*bare), added);
    EXPECT_TRUE(SceneObjectExtensionMethods::HasComponent<Marker>(*bare));
}

TEST_F(TransformExtensions, DestroyAndMoveChildren) {
    GameObject* from = Make("from");
    GameObject* to = Make("to");
    // Away from the origin, so that a's unchanged world position proves the move keeps world
    // placement; its local z becomes -7.
    to->GetTransform()->SetPosition({0, 0, 7});
    GameObject* a = Make("a", from);
    GameObject* b = Make("b", from);
    a->GetTransform()->SetPosition({1, 0, 0});
    Make("existing", to);
    // Children are appended behind those already there, in their old order. Two are needed here: a
    // loop that loses its place while the source list shrinks would leave one behind.
    SceneObjectExtensionMethods::MoveChildrens(*from->GetTransform(), *to->GetTransform());
    EXPECT_EQ(from->GetTransform()->ChildCount(), 0);
    ASSERT_EQ(to->GetTransform()->ChildCount(), 3);
    EXPECT_EQ(to->GetTransform()->GetChild(1), a->GetTransform());
    EXPECT_EQ(to->GetTransform()->GetChild(2), b->GetTransform());
    ExpectNear(a->GetTransform()->GetPosition(), {1, 0, 0});

    // Raw pointers cannot tell whether their object still exists. A Ref can be tested, and turns
    // false once the object is gone.
    engine::Ref<GameObject> ra(a), rb(b);
    SceneObjectExtensionMethods::DestroyChildrens(*to);
    EXPECT_TRUE(ra);  // destruction completes at the end of the frame
    // Running one frame completes the destruction; until then the Refs still hold and the objects
    // can still be reached.
    world.Tick(1.0f / 60);
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rb);
    EXPECT_EQ(to->GetTransform()->ChildCount(), 0);
}

TEST_F(TransformExtensions, FindListsActiveComponentsInSceneOrder) {
    GameObject* r1 = Make("r1");
    GameObject* r1a = Make("r1a", r1);
    GameObject* r1b = Make("r1b", r1);
    GameObject* r2 = Make("r2");
    GameObject* hidden = Make("hidden", r2);
    GameObject* underHidden = Make("underHidden", hidden);
    // Added to the later sibling first, so that the order of adding and the order in the hierarchy
    // disagree. The result has to follow the hierarchy: r1a, r1b, then r2.
    Marker* m1 = r1b->AddComponent<Marker>();
    Marker* m2 = r1a->AddComponent<Marker>();
    Marker* m3 = r2->AddComponent<Marker>();
    TaggedMarker* tagged = r1->AddComponent<TaggedMarker>();
    // Its own object is active, but the parent is switched off below, and that is enough to leave
    // this marker out of the result.
    underHidden->AddComponent<Marker>();
    hidden->SetActive(false);
    m3->SetEnabled(false);  // disabled components still count

    EXPECT_EQ(SceneObjectUtils::Find<Marker>(), (std::vector<Marker*>{m2, m1, m3}));
    // Searching by a plain interface works as well and yields pointers to the interface part of
    // the component.
    EXPECT_EQ(SceneObjectUtils::Find<ITagged>(), (std::vector<ITagged*>{tagged}));
}

TEST_F(TransformExtensions, SortByDistanceIsStable) {
    GameObject* far = Make("far");
    GameObject* nearA = Make("nearA");
    GameObject* nearB = Make("nearB");
    far->GetTransform()->SetPosition({10, 0, 0});
    nearA->GetTransform()->SetPosition({0, 2, 0});
    nearB->GetTransform()->SetPosition({2, 0, 0});
    // nearA and nearB are both at distance 2. nearB stands first here although it was created
    // later, so the expected result shows that ties keep the order of the list.
    const std::vector<GameObject*> objects{far, nearB, nearA};
    EXPECT_EQ(ListExtensionMethods::SortByDistance(objects, Vector3(0)),
              (std::vector<GameObject*>{nearB, nearA, far}));
    EXPECT_EQ(objects[0], far);  // the input is left as it was
}

TEST(ColorExtensionMethods, RandomColoursStayInRange) {
    // Created before the first draw with a fixed seed, so the same colours are checked in every
    // run.
    engine::World world(engine::WorldSettings{"", 11});
    // A floor of 0 leaves the full range open, while 0.3 must hold each colour channel between 0.3
    // and 1.
    for (float minClamp : {0.0f, 0.3f}) {
        for (int i = 0; i < 200; ++i) {
            const engine::Color c = ColorExtensionMethods::MakeRandomColor(engine::Color::Black(), minClamp);
            for (float ch : {c.r, c.g, c.b}) {
                EXPECT_GE(ch, minClamp);
                EXPECT_LE(ch, 1.0f);
            }
            EXPECT_EQ(c.a, 1.0f);
        }
    }
}

TEST(MaterialExtensionMethods, SetAlphaKeepsColourAndClampsBelowZero) {
    engine::Material m("m", engine::Color(0.1f, 0.2f, 0.3f, 1));
    MaterialExtensionMethods::SetAlpha(m, 0.4f);
    EXPECT_EQ(m.GetColor(), engine::Color(0.1f, 0.2f, 0.3f, 0.4f));
    // Negative alpha is raised to 0, but there is no upper limit: the 3 set below is stored as it
    // is.
    MaterialExtensionMethods::SetAlpha(m, -2);
    EXPECT_EQ(m.GetColor().a, 0);
    MaterialExtensionMethods::SetAlpha(m, 3);
    EXPECT_EQ(m.GetColor().a, 3);
}

// The material state expected after switching to one mode. The rows below fill it by position, so
// the field order must match them.
struct RenderModeCase {
    ShaderExtensionMethods::BlendMode mode;
    int src, dst, zWrite;
    bool alphaTest, alphaBlend, premultiply;
    int queue;
};

class ChangeRenderMode : public testing::TestWithParam<RenderModeCase> {};

TEST_P(ChangeRenderMode, SetsTheWholeSetUp) {
    const RenderModeCase& c = GetParam();
    engine::Material m;
    // Start from another mode so that every value has to change.
    ShaderExtensionMethods::ChangeRenderMode(m, c.mode == ShaderExtensionMethods::BlendMode::Fade
                                                    ? ShaderExtensionMethods::BlendMode::Cutout
                                                    : ShaderExtensionMethods::BlendMode::Fade);
    // Values of the former mode have to be cleared as well: going from Fade to Transparent must
    // switch _ALPHABLEND_ON off, not just _ALPHAPREMULTIPLY_ON on.
    ShaderExtensionMethods::ChangeRenderMode(m, c.mode);
    // The fallback -9 appears in no row, so a property that was never written fails the check
    // instead of passing by luck.
    EXPECT_EQ(m.GetFloat("_Mode", -9), static_cast<float>(static_cast<int>(c.mode)));
    EXPECT_EQ(m.GetInt("_SrcBlend", -9), c.src);
    EXPECT_EQ(m.GetInt("_DstBlend", -9), c.dst);
    EXPECT_EQ(m.GetInt("_ZWrite", -9), c.zWrite);
    EXPECT_EQ(m.IsKeywordEnabled("_ALPHATEST_ON"), c.alphaTest);
    EXPECT_EQ(m.IsKeywordEnabled("_ALPHABLEND_ON"), c.alphaBlend);
    EXPECT_EQ(m.IsKeywordEnabled("_ALPHAPREMULTIPLY_ON"), c.premultiply);
    EXPECT_EQ(m.GetRenderQueue(), c.queue);
    // Compared as integers, so the material's own mode must use the same numbering as BlendMode.
    EXPECT_EQ(static_cast<int>(m.GetRenderMode()), static_cast<int>(c.mode));
}

using BM = ShaderExtensionMethods::BlendMode;
// Opaque enables none of the three keywords and the other modes exactly one each. Depth writing is
// on for Opaque and Cutout and off for the two blended modes.
INSTANTIATE_TEST_SUITE_P(Modes, ChangeRenderMode,
                         testing::Values(RenderModeCase{BM::Opaque, 1, 0, 1, false, false, false, -1},
                                         RenderModeCase{BM::Cutout, 1, 0, 1, true, false, false, 2450},
                                         RenderModeCase{BM::Fade, 5, 10, 0, false, true, false, 3000},
                                         RenderModeCase{BM::Transparent, 1, 10, 0, false, false, true,
                                                        3000}));

TEST(ShaderExtensionMethods, UnknownModeChangesNothing) {
    engine::Material m;
    ShaderExtensionMethods::ChangeRenderMode(m, BM::Fade);
    // Taken after the valid switch, so an equal version afterwards shows that the unknown mode
    // changed nothing, not even part of the set-up.
    const auto version = m.Version();
    ShaderExtensionMethods::ChangeRenderMode(m, static_cast<BM>(7));
    EXPECT_EQ(m.Version(), version);
    EXPECT_EQ(m.GetRenderQueue(), 3000);
}

TEST(RendererExtensionMethods, SpriteAlphaAndVisibility) {
    engine::World world;
    GameObject* camObject = GameObject::Create("camera");
    engine::Camera* camera = camObject->AddComponent<engine::Camera>();
    GameObject* sprite = GameObject::Create("sprite");
    auto* renderer = sprite->AddComponent<engine::SpriteRenderer>();
    renderer->color = engine::Color(0.5f, 0.5f, 0.5f, 1);
    RendererExtensionMethods::SetAlpha(*renderer, -0.5f);  // not clamped
    EXPECT_EQ(renderer->color, engine::Color(0.5f, 0.5f, 0.5f, -0.5f));

    // The camera stays at its initial placement, looking along +z: the sprite is first in front of
    // it, then behind it, and last in front again but 500 to the side at a depth of 10, far
    // outside the view.
    sprite->GetTransform()->SetPosition({0, 0, 10});
    EXPECT_TRUE(RendererExtensionMethods::IsVisibleFrom(*renderer, *camera));
    sprite->GetTransform()->SetPosition({0, 0, -10});
    EXPECT_FALSE(RendererExtensionMethods::IsVisibleFrom(*renderer, *camera));
    sprite->GetTransform()->SetPosition({500, 0, 10});
    EXPECT_FALSE(RendererExtensionMethods::IsVisibleFrom(*renderer, *camera));
}

}  // namespace
