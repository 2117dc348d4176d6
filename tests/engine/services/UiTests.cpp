/*
 * Checks where UI elements land on the screen, what a pointer hits and when a button runs its
 * wired calls. The tests share one scene, loaded from JSON text before each of them, and a
 * scripted pointer set as the input source. Layout and hit tests ask the rectangles and the event
 * system directly, without running a frame. The click test ticks the world after the press and
 * again after the release, so that each falls in a frame of its own. The last test hides the hud
 * and builds a world-space canvas in code.
 */
#include "ServicesFixture.h"
#include "engine/core/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

using namespace engine;
using namespace svctest;

namespace {

// A 1080 x 1920 overlay: a full-screen panel without raycast, a 200 x 100 button at the centre
// with a label child, and a second canvas without a raycaster (its image is never hit).
const char* kUi = R"({"objects": [
  {"name": "EventSystem", "components": [{"type": "engine::EventSystem"}]},
  {"id": "probe", "name": "Probe", "components": [{"type": "svctest::SvcProbe", "id": "p"}]},
  {"id": "hud", "name": "Hud", "components": [
     {"type": "engine::Canvas", "fields": {"sortingOrder": 1}},
     {"type": "engine::GraphicRaycaster"}],
   "children": [
     {"name": "Backdrop", "components": [
        {"type": "engine::RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
        {"type": "engine::Image", "fields": {"raycastTarget": false}}]},
     {"id": "panel", "name": "Panel", "components": [
        {"type": "engine::RectTransform", "fields": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
                                                     "sizeDelta": [600, 400]}},
        {"type": "engine::Image"}],
      "children": [
        {"id": "button", "name": "Button", "components": [
           {"type": "engine::RectTransform", "fields": {"anchoredPosition": [0, -100], "sizeDelta": [200, 100]}},
           {"type": "engine::Image", "fields": {"color": "#ff0000"}},
           {"type": "engine::Button", "fields": {"onClick": [
              {"target": {"ref": "p"}, "method": "Hit"},
              {"target": {"ref": "probe"}, "method": "Add", "arg": 5},
              {"target": {"ref": "panel"}, "method": "SetActive", "arg": false}]}}],
         "children": [{"name": "Label", "components": [
           {"type": "engine::RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
           {"type": "engine::Text", "fields": {"text": "OK", "fontSize": 40}}]}]}]}]},
  {"name": "Labels", "components": [{"type": "engine::Canvas", "fields": {"sortingOrder": 5}}],
   "children": [{"name": "Floating", "components": [
     {"type": "engine::RectTransform", "fields": {"sizeDelta": [2000, 3000]}}, {"type": "engine::Image"}]}]}
]})";

// The scene is loaded before the event system is asked for, because the scene text is what creates
// it. The coordinates in the tests rely on the 1080 x 1920 screen set by the base constructor.
struct UiTest : ServicesTest {
    void SetUp() override {
        Load(kUi);
        input = std::make_shared<ManualInput>();
        Input::SetSource(input);
        events = EventSystem::Current();
        ASSERT_NE(events, nullptr);
    }
    // Keeps the order of the hits, so a comparison checks the stacking as well as which elements
    // were hit.
    std::vector<std::string> Names(const Vector2& p) {
        std::vector<std::string> out;
        for (const auto& r : events->RaycastAll(p))
            out.push_back(r.gameObject->GetName());
        return out;
    }
    std::shared_ptr<ManualInput> input;
    // Points into the loaded scene, which must stay in place while a test uses it.
    EventSystem* events = nullptr;
};

}  // namespace

TEST_F(UiTest, LayoutPlacesElementsOnScreen) {
    auto* button = Find<RectTransform>("Button");
    // The panel is centred on the screen at (540, 960) and the button sits 100 below that, at
    // (540, 860). Its corner is therefore (540 - 100, 860 - 50) = (440, 810).
    EXPECT_EQ(button->GetScreenRect(), (Rect{440, 810, 200, 100}));
    // Anchors from 0 to 1 with no size delta make the label fill its parent.
    EXPECT_EQ(Find<RectTransform>("Label")->GetScreenRect(), (Rect{440, 810, 200, 100}));
    // A local scale grows the element about its pivot.
    button->GetTransform()->SetLocalScale(Vector3(2, 2, 1));
    // The centre stays at (540, 860) while the size doubles, so the corner moves to (540 - 200,
    // 860 - 100).
    EXPECT_EQ(button->GetScreenRect(), (Rect{340, 760, 400, 200}));
    // The bar of a progress view: a width relative to the anchors.
    button->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 50);
    // This width is in the element's own units: the scale of 2 set above does not turn 50 into
    // 100.
    EXPECT_FLOAT_EQ(button->GetRect().width, 50.0f);
}

TEST_F(UiTest, HitTestListsElementsTopFirstAndNothingOverEmptyScreen) {
    // The label lets the pointer through; the canvas without a raycaster is never hit.
    EXPECT_EQ(Names({540, 860}), (std::vector<std::string>{"Button", "Panel"}));
    // The panel spans y = 760 to 1160 and the button only 810 to 910, so this point is over the
    // panel alone.
    EXPECT_EQ(Names({540, 1100}), (std::vector<std::string>{"Panel"}));
    // The backdrop covers this point too, but its raycast is turned off.
    EXPECT_TRUE(Names({50, 50}).empty());
    EXPECT_FALSE(events->IsPointerOverUI({50, 50}));
    for (const auto& r : events->RaycastAll({540, 860}))
        EXPECT_TRUE(r.IsValid());
    // Hiding the panel takes its child button out of the hits as well.
    world.Find("Panel")->SetActive(false);
    EXPECT_TRUE(Names({540, 860}).empty());
}

TEST_F(UiTest, ButtonRunsItsWiredCallsOnAReleaseOverItself) {
    auto* probe = Find<SvcProbe>("Probe");
    input->Press({540, 860});
    world.Tick(1 / 60.0f);
    EXPECT_EQ(probe->hits, 0);  // pressing alone does nothing
    // Still inside the button (x 440 to 640, y 810 to 910), so a pointer that drifts a little
    // still clicks.
    input->MoveTo({545, 850});
    input->Release();
    world.Tick(1 / 60.0f);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Hit", "Add5"}));
    // Find gives null for the hidden panel, so it is reached below as child 1 of the hud, after
    // the backdrop.
    EXPECT_FALSE(world.Find("Panel"));  // the third call hid the panel

    // A press on the button released over empty screen is no click.
    world.Find("Hud")->GetTransform()->GetChild(1)->GetGameObject()->SetActive(true);
    input->Press({540, 860});
    world.Tick(1 / 60.0f);
    input->MoveTo({50, 50});
    input->Release();
    world.Tick(1 / 60.0f);
    // The one hit is from the first click.
    EXPECT_EQ(probe->hits, 1);
}

TEST_F(UiTest, WorldSpaceCanvasIsHitThroughItsCamera) {
    // The hud's panel covers the screen centre and would otherwise be hit there too.
    world.Find("Hud")->SetActive(false);
    auto* cam = GameObject::Create("Cam")->AddComponent<Camera>();
    GameObject* c = GameObject::Create("Board");
    c->GetTransform()->SetPosition({0, 0, 10});
    c->GetTransform()->SetLocalScale(Vector3(0.01f));
    auto* canvas = c->AddComponent<Canvas>();
    canvas->renderMode = CanvasRenderMode::WorldSpace;
    canvas->worldCamera.Reset(cam);
    c->AddComponent<GraphicRaycaster>();
    c->AddComponent<RectTransform>()->sizeDelta = {200, 200};  // 2 x 2 world units
    GameObject* img = GameObject::Create("Plate", c->GetTransform());
    img->AddComponent<RectTransform>()->sizeDelta = {100, 100};
    img->AddComponent<Image>();
    EXPECT_EQ(Names({540, 960}), (std::vector<std::string>{"Plate"}));
    const Rect r = img->GetComponent<RectTransform>()->GetScreenRect();
    // The plate is 100 x 0.01 = 1 world unit wide, so a larger width shows that the rectangle was
    // projected to pixels.
    EXPECT_GT(r.width, 1.0f);
    // A point 340 pixels above the screen centre is past the plate's edge, for the rectangle and
    // for the hit test alike.
    EXPECT_FALSE(r.Contains({540, 1300}));
    EXPECT_TRUE(Names({540, 1300}).empty());
    c->GetTransform()->SetRotation(math::Euler(0, 180, 0));  // facing away: not hit
    EXPECT_TRUE(Names({540, 960}).empty());
}
