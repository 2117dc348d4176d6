/*
 * Drives a game level from test code: scripted pointer input goes in, and the level's UI is read
 * back by path. Load must come first, since the other methods reach through the world it creates.
 * Taps and waits advance the game by fixed steps, so limits count frames, not real time. The
 * constructor and destructor bracket each test with the shared input source and log echo.
 */
#include "UiFixtures.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/crowd/PlayerController.h"
#include "support/TestSupport.h"

namespace uitest {

LevelTest::LevelTest() {
    engine::Log::SetEcho(false);
    engine::Input::Reset();
    engine::Input::SetSource(input);
}

LevelTest::~LevelTest() {
    // The world is destroyed while its input source is still installed; only then is the shared
    // state put back.
    world.reset();
    engine::Input::SetSource(nullptr);
    engine::Input::Reset();
    engine::Log::SetEcho(true);
}

void LevelTest::Load(int index, int width, int height) {
    engine::Screen::SetSize(width, height);
    // The old world goes first: the world constructed last is the current one, and the old one's
    // objects would otherwise leave its systems through the new one's.
    world.reset();
    world = std::make_unique<engine::World>(engine::WorldSettings{testsupport::SourcePath("assets"), 7});
    ASSERT_TRUE(world->LoadSceneList());
    ASSERT_LT(index, world->SceneCountInBuildSettings());
    ASSERT_TRUE(world->LoadSceneNow(world->SceneList()[index], index));
    Frame();
}

bool LevelTest::Until(const std::function<bool()>& done, int limit) {
    // Tested before each frame, so a condition that already holds costs none.
    for (int i = 0; i < limit && !done(); ++i)
        Frame();
    return done();
}

void LevelTest::Tap(engine::Vector2 p) {
    input->Press(p);
    // Press and release get a frame each; without this one the game would meet both at once.
    Frame();
    input->Release();
    Frame();
}

void LevelTest::Start() {
    Frame(2);
    // At 720x1280 this is the point (360, 576).
    Tap({engine::Screen::Width() * 0.5f, engine::Screen::Height() * 0.45f});
    ASSERT_TRUE(Until([&] { return Shown("Hud/Money/MoneyPanel"); }, 120));
}

engine::GameObject* LevelTest::Ui(const std::string& path) const {
    engine::GameObject* root = world->Find("LevelUi");
    engine::Transform* t = root ? root->GetTransform()->Find(path) : nullptr;
    EXPECT_NE(t, nullptr) << path;
    return t ? t->GetGameObject() : nullptr;
}

engine::Rect LevelTest::ScreenRect(const std::string& path) const {
    engine::GameObject* go = Ui(path);
    auto* rect = go ? go->GetComponent<engine::RectTransform>() : nullptr;
    return rect ? rect->GetScreenRect() : engine::Rect{};
}

std::string LevelTest::Label(const std::string& path) const {
    engine::GameObject* go = Ui(path);
    auto* text = go ? go->GetComponentInChildren<engine::Text>(true) : nullptr;
    return text ? text->GetText() : "";
}

// Unlike Ui, a missing element is plain false and no test failure, so Start can poll it.
bool LevelTest::Shown(const std::string& path) const {
    engine::GameObject* root = world->Find("LevelUi");
    engine::Transform* t = root ? root->GetTransform()->Find(path) : nullptr;
    return t && t->GetGameObject()->ActiveInHierarchy();
}

}  // namespace uitest
