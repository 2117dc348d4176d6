/*
 * Builds a small level from JSON text, runs it for one frame and hands the tests its controller,
 * its signal bus and a recorder of what the crowd fires. The constructor and destructor set and
 * restore the engine's global input and log state around each test. Load must come first, since
 * the helpers below it reach the crowd through the pointers it fills in.
 */
#include "CrowdFixtures.h"

#include <fmt/format.h>

#include "engine/core/SceneLoader.h"
#include "engine/core/Transform.h"
#include "game/framework/MonoDI.h"
#include "support/TestSupport.h"

namespace crowdtest {

void Recorder::Attach(SignalBus& bus) {
    bus.Sub(this, &Recorder::OnEffect);
    bus.Sub(this, &Recorder::OnUnit);
    bus.Sub(this, &Recorder::OnGroup);
    bus.Sub(this, &Recorder::OnLine);
    bus.Sub(this, &Recorder::OnCamera);
    bus.Sub(this, &Recorder::OnFinish);
}

// Forgets what was recorded but keeps the subscriptions, so a test can clear after its set-up and
// check only what follows.
void Recorder::Clear() {
    order.clear();
    groups.clear();
    finishes.clear();
    cameras.clear();
    units.clear();
}

CrowdTest::CrowdTest() : world(engine::WorldSettings{testsupport::SourcePath("assets"), 7}) {
    engine::Log::SetEcho(false);
    engine::Input::Reset();
    engine::Input::SetSource(input);
    // Tests rely on this size when turning pixels into screen fractions: x = 270 is 270 / 1080 =
    // 0.25.
    engine::Screen::SetSize(1080, 1920);
}

CrowdTest::~CrowdTest() {
    // The scene goes first, while the input source its objects may read is still in place.
    world.NewScene();
    engine::Input::SetSource(nullptr);
    engine::Input::Reset();
    engine::Log::SetEcho(true);
}

void CrowdTest::Load(const std::string& crowdOverrides, const std::string& extra, const std::string& before) {
    // Doubled braces are literal ones for fmt. A comma is added only beside text that isn't empty,
    // because JSON allows none at the end of a list.
    const std::string text =
        fmt::format(R"({{"objects": [
        {{"id": "system", "name": "System", "components": [
            {{"type": "MonoDI"}}, {{"type": "WaitSystem"}}, {{"type": "InjectSignalHelper", "id": "relay"}},
            {{"type": "InjectSignal", "fields": {{"_injectSignalHelper": {{"ref": "relay"}}}}}}]}},{}{}
        {{"id": "crowd", "prefab": "prefabs/Crowd.json", "name": "Crowd", "overrides": [{}]}}{}{}
    ]}})",
                    before, before.empty() ? "" : ",", crowdOverrides, extra.empty() ? "" : ",", extra);
    engine::SceneLoader loader(world.GetAssets());
    ASSERT_TRUE(loader.LoadSceneText(text, "test.json", world.GetScene()))
        << (loader.Errors().empty() ? "" : loader.Errors().front());
    // The container starts in this frame, so the bus is fetched after it. The recorder joins later
    // still and misses the set-up signals.
    Frame();
    pc = world.FindObjectOfType<PlayerController>();
    ASSERT_NE(pc, nullptr);
    bus = &MonoDI::Instance()->GetSignalBus();
    rec.Attach(*bus);
}

std::vector<int> CrowdTest::RowCounts() const {
    std::vector<int> out;
    // A row that is gone shows as -1, apart from an empty one at 0.
    for (const auto& r : pc->UnitsLines())
        out.push_back(r ? r->GetCount() : -1);
    return out;
}

// Searches the hierarchy and not the row's list, so it also finds a unit that absorbed a hit and
// stays seated unlisted.
Unit* CrowdTest::Seated(std::size_t row, int dot) const {
    engine::Transform* t = Row(row).GetTransform()->GetChild(dot);
    if (!t || t->ChildCount() == 0)
        return nullptr;
    return t->GetChild(0)->GetGameObject()->GetComponent<Unit>();
}

std::vector<Unit*> CrowdTest::CrowdUnits() const {
    std::vector<Unit*> out;
    for (const auto& r : pc->UnitsLines())
        if (r)
            for (const auto& u : r->GetUnits())
                if (u)
                    out.push_back(u.Get());
    return out;
}

void CrowdTest::Resize(int n) {
    // From 9 units, n = 12 adds 3 and n = 4 deletes 5; an equal n deletes 0.
    if (n > pc->GetCountUnits())
        pc->AddUnits(n - pc->GetCountUnits());
    else
        pc->DeleteUnits(pc->GetCountUnits() - n);
    Frame();
    ASSERT_EQ(pc->GetCountUnits(), n);
}

engine::Collision CrowdTest::Touch(engine::Component& other) {
    engine::Collision c;
    c.gameObject = other.GetGameObject();
    c.transform = other.GetTransform();
    c.collider = other.GetComponent<engine::Collider>();
    return c;
}

}  // namespace crowdtest
