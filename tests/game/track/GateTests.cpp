// The four gates and gate groups, passed by the crowd's lead.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "../crowd/CrowdFixtures.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Graphic.h"
#include "game/crowd/Main.h"
#include "game/flow/StartMenu.h"
#include "game/sim/AutoPilot.h"
#include "game/track/BonusBase.h"
#include "game/track/RootBonus.h"

using namespace crowdtest;

namespace {

// Builds the JSON of one gate for Load. The kind serves twice, as the prefab's file name and as
// the component type whose _count is overridden, so both must share that name. Doubled braces are
// fmt's escape for literal ones.
std::string Gate(const std::string& id, const std::string& kind, long long count, float x = 0, float z = 30) {
    return fmt::format(
        R"({{"id": "{}", "prefab": "prefabs/{}.json", "position": [{}, 0, {}],
        "overrides": [{{"type": "{}", "fields": {{"_count": {}}}}}]}})",
        id, kind, x, z, kind, count);
}

struct GateTest : CrowdTest {
    BonusBase* FindGate(const std::string& name) {
        engine::GameObject* go = world.Find(name);
        return go ? go->GetComponent<BonusBase>() : nullptr;
    }
    // Looked up on every call, so it follows whichever crowd is current after a scene change; a
    // scene must be loaded first.
    engine::Collider& Lead() { return *pc->GetMain()->GetComponent<engine::Collider>(); }
    /// Loads a scene with one gate, sizes the crowd to n and lets the lead pass
    /// the gate.
    int Pass(const std::string& kind, long long count, int n) {
        // A fresh scene and an empty record keep one table case from leaking into the next.
        world.NewScene();
        rec.Clear();
        Load("", Gate("gate", kind, count));
        // The loaded crowd has 9 units, so n = 30 adds 21 and n = 4 deletes 5.
        if (n > 9)
            pc->AddUnits(n - 9);
        else
            pc->DeleteUnits(9 - n);
        Frame();
        EXPECT_EQ(pc->GetCountUnits(), n);
        BonusBase* gate = world.FindObjectOfType<BonusBase>();
        // The trigger is called directly, so the gate's distance from the crowd plays no part.
        gate->OnTriggerEnter(Lead());
        EXPECT_FALSE(gate->IsActive());
        Frame();
        return pc->GetCountUnits();
    }
};

}  // namespace

TEST_F(GateTest, ArithmeticOfTheFourGates) {
    struct Case {
        const char* kind;
        long long c;
        int n;
        int expected;
    };
    // A Divider takes away the crowd's c-th part, rounded down: 30 by 3 loses 10 and keeps 20, 31
    // by 2 loses 15 and keeps 16, and a single unit loses none. Zero or negative operands leave
    // the crowd as it was for all four kinds.
    const Case cases[] = {
        {"Appendor", 3, 30, 33}, {"Reducer", 3, 30, 27}, {"Factor", 3, 30, 90},  {"Divider", 3, 30, 20},
        {"Divider", 2, 31, 16},  {"Divider", 2, 1, 1},   {"Factor", 3, 7, 21},   {"Factor", 1, 7, 7},
        {"Appendor", 0, 7, 7},   {"Reducer", 0, 7, 7},   {"Factor", 0, 7, 7},    {"Divider", 0, 7, 7},
        {"Divider", -2, 7, 7},   {"Factor", -3, 7, 7},   {"Appendor", -4, 7, 7}, {"Reducer", -4, 7, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Pass(c.kind, c.c, c.n), c.expected) << c.kind << " " << c.c << " on " << c.n;
        EXPECT_TRUE(rec.finishes.empty()) << c.kind;
    }
}

TEST_F(GateTest, APassedGateHidesItsPanelAndLabelEvenWithAZeroOperand) {
    Load("", Gate("gate", "Appendor", 0));
    BonusBase* gate = world.FindObjectOfType<BonusBase>();
    auto* panel = gate->GetTransform()->Find("Panel")->GetGameObject()->GetComponent<engine::MeshRenderer>();
    engine::GameObject* canvas = gate->GetTransform()->Find("Canvas")->GetGameObject();
    EXPECT_TRUE(panel->IsEnabled());
    EXPECT_TRUE(canvas->ActiveSelf());
    // The trigger volume sits on the gate's first child, while the handler is on the gate itself.
    EXPECT_TRUE(
        gate->GetTransform()->GetChild(0)->GetGameObject()->GetComponent<engine::Collider>()->IsTrigger());
    auto* label = canvas->GetComponentInChildren<engine::Text>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText(), "+0");
    gate->OnTriggerEnter(Lead());
    // Adding zero changes no count, so only the hidden panel and canvas show that the gate was
    // passed.
    EXPECT_EQ(pc->GetCountUnits(), 9);
    EXPECT_FALSE(panel->IsEnabled());
    EXPECT_FALSE(canvas->ActiveSelf());
}

TEST_F(GateTest, OnlyTheLeadPassesAGate) {
    Load("", Gate("gate", "Appendor", 5));
    BonusBase* gate = world.FindObjectOfType<BonusBase>();
    Unit* unit = Seated(0, 0);
    // An ordinary unit's collider must neither add units nor use the gate up for the lead.
    gate->OnTriggerEnter(*unit->GetComponent<engine::Collider>());
    EXPECT_TRUE(gate->IsActive());
    EXPECT_EQ(pc->GetCountUnits(), 9);
    gate->OnTriggerEnter(Lead());
    // The second entry finds the gate inactive: 9 + 5 gives 14, not 19.
    gate->OnTriggerEnter(Lead());
    EXPECT_EQ(pc->GetCountUnits(), 14);
}

TEST_F(GateTest, AGroupGoesInertOnceOneOfItsGatesIsPassed) {
    Load("",
         R"({"id": "group", "prefab": "prefabs/GateGroup.json", "name": "Group", "position": [0, 0, 30]})");
    auto* group = world.FindObjectOfType<RootBonus>();
    ASSERT_EQ(group->Gates().size(), 2u);
    BonusBase* left = group->Gates()[0].Get();
    BonusBase* right = group->Gates()[1].Get();
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    left->OnTriggerEnter(Lead());
    // The operand is read from the gate, so the check follows the prefab's value as long as the
    // left gate is an adding one.
    EXPECT_EQ(pc->GetCountUnits(), 9 + left->Operand());
    EXPECT_FALSE(left->IsActive());
    EXPECT_FALSE(right->IsActive());
    auto* rightPanel =
        right->GetTransform()->Find("Panel")->GetGameObject()->GetComponent<engine::MeshRenderer>();
    // Only the passed gate hides its panel; its neighbour stays visible but no longer acts.
    EXPECT_TRUE(rightPanel->IsEnabled());
    right->OnTriggerEnter(Lead());
    EXPECT_EQ(pc->GetCountUnits(), 9 + left->Operand());
}

// Taking 10 from 4 stops at zero instead of going negative, and the empty crowd loses the level
// with no points and no rows left.
TEST_F(GateTest, AReducerLargerThanTheCrowdEndsTheLevel) {
    EXPECT_EQ(Pass("Reducer", 10, 4), 0);
    ASSERT_FALSE(rec.finishes.empty());
    EXPECT_FALSE(rec.finishes[0].IsWin);
    EXPECT_EQ(rec.finishes[0].AmountOfPoints, 0);
    EXPECT_TRUE(pc->UnitsLines().empty());
}

TEST_F(GateTest, AFactorBeyondAnyLevelIsBoundedWithoutOverflow) {
    // The capture must exist before the gate is passed, or the warning would be missed.
    engine::LogCapture log;
    // The largest int times 9 does not fit an int, so the product has to be bounded before it can
    // wrap; the crowd ends at exactly kMaxUnits.
    EXPECT_EQ(Pass("Factor", std::numeric_limits<int>::max(), 9), PlayerController::kMaxUnits);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "at most"));
}

TEST_F(GateTest, TheLeadPassesAGateThroughPhysics) {
    // Here nothing calls the handler by hand: the gate stands close, at z 3, and the running lead
    // has to touch its volume within the 40 frames.
    Load(R"({"type": "PlayerController", "fields": {"_speed": 12}})", Gate("gate", "Appendor", 4, 0, 3));
    bus->Fire(StartMenu::OnStartLevel{});
    Frame(40);
    EXPECT_EQ(pc->GetCountUnits(), 13);
    EXPECT_FALSE(world.FindObjectOfType<BonusBase>()->IsActive());
}

TEST_F(GateTest, TheLabelShowsTheOperandThroughTheFormat) {
    Load("", Gate("gate", "Reducer", -12));
    BonusBase* gate = world.FindObjectOfType<BonusBase>();
    auto* label = gate->GetGameObject()->GetComponentInChildren<engine::Text>();
    ASSERT_NE(label, nullptr);
    // The format supplies the first minus and the negative operand its own, so both appear.
    EXPECT_EQ(label->GetText(), "--12");
}
