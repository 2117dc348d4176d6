// The time service's scene behaviour, ticked by the world's frames.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "game/services/TimeServiceMono.h"

namespace {

// Keeps every frame time it is given, so the list's size is also the number of ticks received.
struct Frames final : IUpdater {
    std::vector<float> deltas;
    void OnUpdate(const float deltaTime) override { deltas.push_back(deltaTime); }
};

TEST(TimeServiceMono, TicksItsUpdatersOncePerFrameWithTheFrameTime) {
    engine::World world;
    engine::GameObject* go = engine::GameObject::Create("Time");
    auto* mono = go->AddComponent<TimeServiceMono>();
    Frames frames;
    mono->Register(frames);
    world.Tick(0.02f);
    world.Tick(0.05f);
    // Exact float comparison works because the frame time is handed on without any arithmetic.
    EXPECT_EQ(frames.deltas, (std::vector<float>{0.02f, 0.05f}));

    mono->UnRegister(frames);
    world.Tick(0.02f);
    EXPECT_EQ(frames.deltas.size(), 2u);

    // Registered again before the behaviour is disabled. Without this the count would stay at 2
    // simply because nothing was listening, and the check would prove nothing.
    mono->Register(frames);
    mono->SetEnabled(false);  // a disabled behaviour takes no per-frame step
    world.Tick(0.02f);
    EXPECT_EQ(frames.deltas.size(), 2u);
}

TEST(TimeServiceMono, IsRegisteredForScenes) {
    const engine::TypeInfo* type = engine::TypeRegistry::Find("TimeServiceMono");
    // Fatal, because the pointer is dereferenced below.
    ASSERT_NE(type, nullptr);
    engine::World world;
    engine::GameObject* go = engine::GameObject::Create("Time");
    // Adding by type information involves no compile-time type, so the cast confirms that the
    // registry entry creates the right class.
    EXPECT_NE(dynamic_cast<TimeServiceMono*>(go->AddComponent(*type)), nullptr);
}

}  // namespace
