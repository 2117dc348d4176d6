// The hand-made level (level 7: every kind of track element on a short track) played headless by the steering
// bot, through the same input path as a finger.
#include <gtest/gtest.h>

#include <algorithm>

#include <map>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/crowd/Main.h"
#include "game/crowd/PlayerController.h"
#include "game/sim/AutoPilot.h"
#include "game/track/Appendor.h"
#include "game/track/BonusBase.h"
#include "game/track/Divider.h"
#include "game/track/Factor.h"
#include "game/track/Reducer.h"
#include "game/track/RootBonus.h"
#include "support/TestSupport.h"

namespace {

/// Scene index of the hand-made level that holds every kind of track element.
int HandMadeLevel(const engine::World& world) {
    const auto& list = world.SceneList();
    const auto it = std::find(list.begin(), list.end(), "scenes/Level7.json");
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// The gate's arithmetic, written out again on its own so that the bot's
// prediction is checked too.
int After(const BonusBase& gate, int n) {
    const int c = gate.Operand();
    if (dynamic_cast<const Appendor*>(&gate))
        return c > 0 ? n + c : n;
    if (dynamic_cast<const Reducer*>(&gate))
        return c > 0 ? std::max(0, n - c) : n;
    if (dynamic_cast<const Factor*>(&gate))
        return c > 1 ? n * c : n;
    if (dynamic_cast<const Divider*>(&gate))
        return c != 0 ? n - n / c : n;
    return n;
}

bool Spent(const BonusBase& gate) {
    auto* panel = gate.GetTransform()->Find("Panel")->GetGameObject()->GetComponent<engine::MeshRenderer>();
    return !panel->IsEnabled();
}

}  // namespace

TEST(Level7, TheBotPlaysEveryGateGroupAndTheCrowdFollowsTheArithmetic) {
    engine::Log::SetEcho(false);
    engine::Input::Reset();
    engine::Screen::SetSize(1080, 1920);
    {
        engine::World world(engine::WorldSettings{testsupport::SourcePath("assets"), 3});
        ASSERT_TRUE(world.LoadSceneList());
        ASSERT_GE(world.SceneCountInBuildSettings(), 2);
        std::vector<int> counts;
        auto bot = AutoPilot::Install([&](int n) { counts.push_back(n); });
        ASSERT_TRUE(world.LoadSceneNow(world.SceneList().at(HandMadeLevel(world)), HandMadeLevel(world)));

        auto groups = world.FindObjectsOfType<RootBonus>();
        ASSERT_EQ(groups.size(), 6u);
        std::map<const RootBonus*, bool> passed;
        std::vector<int> afterGates;
        int before = -1;
        PlayerController* pc = nullptr;
        for (int frame = 0; frame < 60 * 60 && passed.size() < groups.size(); ++frame) {
            world.Tick(1.0f / 60.0f);
            pc = world.FindObjectOfType<PlayerController>();
            ASSERT_NE(pc, nullptr);
            const int n = pc->GetCountUnits();
            for (RootBonus* g : groups) {
                if (passed.count(g))
                    continue;
                const BonusBase* taken = nullptr;
                for (const auto& gate : g->Gates())
                    if (gate && Spent(*gate))
                        taken = gate.Get();
                if (!taken)
                    continue;
                passed[g] = true;
                for (const auto& gate : g->Gates())
                    EXPECT_FALSE(gate->IsActive()) << g->GetGameObject()->GetName();
                // The bot took the gate that leaves the larger crowd.
                int best = 0;
                for (const auto& gate : g->Gates())
                    best = std::max(best, After(*gate, before));
                EXPECT_EQ(After(*taken, before), best) << g->GetGameObject()->GetName();
                EXPECT_EQ(n, After(*taken, before)) << g->GetGameObject()->GetName();
                afterGates.push_back(n);
            }
            before = n;
        }
        EXPECT_EQ(passed.size(), groups.size());
        // The enemy platform between the second and third groups takes 12.
        EXPECT_EQ(afterGates, (std::vector<int>{19, 57, 65, 49, 99, 79}));
        ASSERT_FALSE(counts.empty());
        EXPECT_EQ(counts.front(), 9);
        EXPECT_EQ(counts.back(), 79);
        EXPECT_EQ(bot->Choices().size(), groups.size());
        engine::Input::SetSource(nullptr);
    }
    engine::Input::Reset();
    engine::Log::SetEcho(true);
}
