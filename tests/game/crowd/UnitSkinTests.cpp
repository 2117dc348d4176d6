// The skin on the crowd: colours and hat on every unit, kept through a level-up (tinted toward the
// level's colour), on units that join later, shared by all bodies, and taken off again.
#include <cmath>

#include "CrowdFixtures.h"
#include "engine/core/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"
#include "game/crowd/Player.h"
#include "game/crowd/Unit.h"
#include "game/crowd/UnitSkin.h"

namespace crowdtest {
namespace {

class UnitSkinTest : public CrowdTest {
  protected:
    // The worn look is static and outlives the world, so without this the next test would start
    // with a dressed crowd.
    ~UnitSkinTest() override { UnitSkin::Reset(); }

    static UnitLook Ember(const std::string& hat = "cap") {
        UnitLook look;
        look.authored = false;
        look.primary = {0.92f, 0.3f, 0.18f, 1};
        look.secondary = {1, 0.8f, 0.2f, 1};
        look.hat = hat;
        return look;
    }
    static engine::Color Body(Unit& u) {
        return u.GetComponent<engine::BodyRenderer>()->GetSharedMaterial()->GetColor();
    }
    /// The hat pieces on a unit's head (destroyed ones left out).
    static std::vector<engine::MeshRenderer*> Hat(Unit& u) {
        // Empty when the head is not found as well as when it is bare, so check that before taking
        // front(). Pieces that were taken off can still hang on the head until their destruction
        // is carried out; counting them would show the old hat beside the new one.
        std::vector<engine::MeshRenderer*> out;
        engine::Transform* head = u.GetTransform()->Find("Pelvis/MiddleSpine/Head");
        for (int i = 0; head && i < head->ChildCount(); ++i) {
            engine::GameObject* go = head->GetChild(i)->GetGameObject();
            if (go->GetName() == "Hat" && !go->IsDestroyPending())
                out.push_back(go->GetComponent<engine::MeshRenderer>());
        }
        return out;
    }
};

// Compares red, green and blue within 1e-4; alpha is not looked at.
void ExpectColour(const engine::Color& a, const engine::Color& b) {
    EXPECT_NEAR(a.r, b.r, 1e-4);
    EXPECT_NEAR(a.g, b.g, 1e-4);
    EXPECT_NEAR(a.b, b.b, 1e-4);
}

TEST_F(UnitSkinTest, EveryUnitWearsTheSkinThroughALevelUpAndUnitsThatJoinLater) {
    // Worn before the crowd exists, so the units must pick the skin up as they are made. Further
    // down the look is changed on a living crowd instead.
    UnitSkin::Wear(Ember());
    Load();
    Frame();
    const std::vector<Unit*> units = CrowdUnits();
    ASSERT_GE(units.size(), 2u);
    for (Unit* u : units) {
        ExpectColour(Body(*u), Ember().primary);
        const auto hat = Hat(*u);
        ASSERT_FALSE(hat.empty());
        ExpectColour(hat.front()->GetSharedMaterial()->GetColor(), Ember().secondary);
    }
    // One material for all bodies, as without a skin.
    EXPECT_EQ(units[0]->GetComponent<engine::BodyRenderer>()->GetSharedMaterial(),
              units[1]->GetComponent<engine::BodyRenderer>()->GetSharedMaterial());

    // The level-up's colour tints the skin; the hat keeps its own.
    const engine::Color gold = world.GetAssets().Get<engine::Material>("UnitGold")->GetColor();
    // Enough coins for the first level-up; the level is asserted after the frames, because the
    // tint below makes sense only at level 1.
    Player::Coin = 3;
    Frame(30);
    ASSERT_EQ(Player::LVL(), 1);
    const engine::Color tinted = UnitSkin::BodyColour(Ember(), &gold);
    // The blend is written out here so that BodyColour is not checked only against itself. Each
    // channel moves kLevelShare of the way to gold: with a share of 0.5 and a gold red of 1, 0.92
    // would become 0.96.
    EXPECT_NEAR(tinted.r, 0.92f + (gold.r - 0.92f) * UnitSkin::kLevelShare, 1e-5);
    for (Unit* u : CrowdUnits()) {
        ExpectColour(Body(*u), tinted);
        ExpectColour(Hat(*u).front()->GetSharedMaterial()->GetColor(), Ember().secondary);
    }
    // Units that join after the level-up must get the tinted colour, not the plain primary one.
    pc->AddUnits(2);
    Frame();
    for (Unit* u : CrowdUnits()) {
        ExpectColour(Body(*u), tinted);
        EXPECT_FALSE(Hat(*u).empty());
    }

    // Another hat replaces the first; the crowd's own look takes the skin off again.
    const std::size_t capPieces = Hat(*CrowdUnits().front()).size();
    // No frame runs between the change and the count, so Wear itself must swap the hats. Both hats
    // have two pieces, so a count of 4 would mean that the cap was still on.
    UnitSkin::Wear(Ember("tophat"));
    EXPECT_NE(Hat(*CrowdUnits().front()).size(), 0u);
    EXPECT_EQ(Hat(*CrowdUnits().front()).size(), 2u);
    EXPECT_EQ(capPieces, 2u);
    // The crowd is still at level 1, so taking the skin off must bring back that level's material.
    UnitSkin::Reset();
    for (Unit* u : CrowdUnits()) {
        EXPECT_EQ(engine::Assets::NameOf(u->GetComponent<engine::BodyRenderer>()->GetSharedMaterial().get()),
                  "UnitGold");
        EXPECT_TRUE(Hat(*u).empty());
    }
}

TEST_F(UnitSkinTest, AnUnknownHatIsLoggedAndWornAsNone) {
    engine::LogCapture log;
    UnitSkin::Wear(Ember("sombrero"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "sombrero"));
    // Only the hat is dropped from the look; the colours stay and are checked on the crowd below.
    EXPECT_EQ(UnitSkin::Current().hat, "");
    Load();
    Frame();
    for (Unit* u : CrowdUnits()) {
        ExpectColour(Body(*u), Ember().primary);
        EXPECT_TRUE(Hat(*u).empty());
    }
}

TEST_F(UnitSkinTest, EveryHatHasPieces) {
    Load();
    Frame();
    Unit* u = CrowdUnits().front();
    engine::Transform* head = u->GetTransform()->Find("Pelvis/MiddleSpine/Head");
    ASSERT_NE(head, nullptr);
    for (const std::string& hat : UnitSkin::Hats()) {
        // The hats pile up on the same head, so each is measured against the count just before it.
        const int before = head->ChildCount();
        EXPECT_TRUE(UnitSkin::MakeHat(*head, hat, {1, 1, 1, 1})) << hat;
        EXPECT_GT(head->ChildCount(), before) << hat;
    }
    EXPECT_FALSE(UnitSkin::MakeHat(*head, "sombrero", {1, 1, 1, 1}));
}

}  // namespace
}  // namespace crowdtest
