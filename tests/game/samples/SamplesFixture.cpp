/*
 * Builds a new world for each test and lets the test drive it by hand, frame by frame. The
 * constructor sets the shared engine state before it makes the world, and the destructor drops the
 * world before it resets the input. In between, a test opens a scene and advances it with fixed
 * steps; Click runs its own two frames, so a press and its release never fall into the same one.
 */
#include "SamplesFixture.h"

#include "engine/core/Prefs.h"
#include "game/samples/SampleScenes.h"
#include "game/samples/pool/PoolObjectMono.h"
#include "game/utils/Pool.h"
#include "support/TestSupport.h"

namespace samplestest {

SampleSceneTest::SampleSceneTest() {
    engine::Log::SetEcho(false);
    engine::Prefs::SetDirectory(testsupport::TempDir("samples"));
    engine::Input::Reset();
    input = std::make_shared<engine::ManualInput>();
    engine::Input::SetSource(input);
    engine::Screen::SetSize(1280, 720);
    // The pool is shared by type and not owned by a world, so cubes pooled by an earlier test must
    // be forgotten first.
    Pool<samples::pool::PoolObjectMono>::ForceClearAll();
    world = std::make_unique<engine::World>(engine::WorldSettings{testsupport::SourcePath("assets"), 1});
}

SampleSceneTest::~SampleSceneTest() {
    world.reset();
    engine::Input::Reset();
    engine::Log::SetEcho(true);
}

void SampleSceneTest::Open(const std::string& name) {
    // ASSERT_TRUE returns only from Open; the calling test goes on.
    ASSERT_TRUE(samples::LoadSampleScene(*world, name)) << name;
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0) << name;
}

void SampleSceneTest::Tick(int frames) {
    for (int i = 0; i < frames; ++i)
        world->Tick(kFrame);
}

engine::GameObject* SampleSceneTest::Object(const std::string& name) {
    engine::GameObject* go = world->Find(name);
    EXPECT_NE(go, nullptr) << name;
    return go;
}

void SampleSceneTest::Click(const std::string& name) {
    auto* rt = Find<engine::RectTransform>(name);
    ASSERT_NE(rt, nullptr) << name;
    input->Press(rt->GetScreenRect().Center());
    Tick();
    input->Release();
    Tick();
}

}  // namespace samplestest
