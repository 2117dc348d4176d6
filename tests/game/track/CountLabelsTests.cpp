// The two count labels at an enemy platform, as the steering bot plays: from the approach through
// the fight both the enemies' count and the crowd's count stay readable, neither box covering the
// other, on a landscape screen and on a phone held upright.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/cameras/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"
#include "game/crowd/PlayerController.h"
#include "game/sim/AutoPilot.h"
#include "game/track/EnemyPlatform.h"
#include "game/track/InfoEnemy.h"
#include "game/track/InfoUnits.h"
#include "support/TestSupport.h"

namespace {

// One run: `level` indexes the scene list, so level 7 needs a list of at least eight scenes;
// `width` and `height` are the screen in pixels.
struct Case {
    int level;
    int width, height;
};

// Builds the test's suffix, such as Level7_360x640. GoogleTest needs these to be unique, so two
// cases must differ in at least one field.
std::string Name(const ::testing::TestParamInfo<Case>& info) {
    return "Level" + std::to_string(info.param.level) + "_" + std::to_string(info.param.width) + "x" +
           std::to_string(info.param.height);
}

/// The label's box on screen: the canvas under the label's behaviour (its background fills it).
const engine::RectTransform* Box(const engine::Component& info) {
    const engine::Transform* self = info.GetTransform();
    // Only direct children are searched and the first with a RectTransform wins, so the order of
    // children matters.
    for (int i = 0; i < self->ChildCount(); ++i)
        if (auto* rect = self->GetChild(i)->GetGameObject()->GetComponent<engine::RectTransform>())
            return rect;
    return nullptr;
}

bool Shown(const engine::RectTransform* box) {
    return box && box->GetGameObject()->ActiveInHierarchy();
}

/// Overlap of two screen rectangles, in pixels along each axis (non-positive: apart).
engine::Vector2 Overlap(const engine::Rect& a, const engine::Rect& b) {
    // On x, a box from 0 to 10 and one from 6 to 16 give 10 - 6 = 4; if the second starts at 15,
    // the result is 10 - 15 = -5, a gap of 5.
    return {std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x),
            std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y)};
}

class CountLabels : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        engine::Input::Reset();
    }
    void TearDown() override {
        // The input source is static state, so it is detached here, which also happens when an
        // ASSERT leaves the test body early.
        engine::Input::SetSource(nullptr);
        engine::Input::Reset();
        engine::Log::SetEcho(true);
    }
};

}  // namespace

TEST_P(CountLabels, StayApartFromTheApproachToTheEndOfEveryPlatformFight) {
    const Case c = GetParam();
    engine::Screen::SetSize(c.width, c.height);
    engine::World world(engine::WorldSettings{testsupport::SourcePath("assets"), 3});
    ASSERT_TRUE(world.LoadSceneList());
    ASSERT_GT(world.SceneCountInBuildSettings(), c.level);
    // Held in a local declared after the world, so it lasts through the frame loop and is
    // destroyed before the world.
    auto bot = AutoPilot::Install();
    ASSERT_TRUE(world.LoadSceneNow(world.SceneList()[static_cast<std::size_t>(c.level)], c.level));
    world.Tick(1.0f / 60.0f);
    auto* pc = world.FindObjectOfType<PlayerController>();
    auto* crowdInfo = world.FindObjectOfType<InfoUnits>();
    ASSERT_NE(pc, nullptr);
    ASSERT_NE(crowdInfo, nullptr);
    const engine::RectTransform* crowdBox = Box(*crowdInfo);
    ASSERT_NE(crowdBox, nullptr);

    // The label hangs below the platform's object, so `box` may be read only after `platform` has
    // tested true.
    struct Platform {
        engine::Ref<EnemyPlatform> platform;
        const engine::RectTransform* box;
        int checked = 0;
    };
    std::vector<Platform> platforms;
    for (InfoEnemy* info : world.FindObjectsOfType<InfoEnemy>()) {
        auto* platform = info->GetTransform()->GetParent()->GetGameObject()->GetComponent<EnemyPlatform>();
        ASSERT_NE(platform, nullptr);
        platforms.push_back({engine::Ref<EnemyPlatform>(platform), Box(*info)});
        ASSERT_NE(platforms.back().box, nullptr);
    }
    // With no platforms `allBeaten` would be true at once, and the test would pass without
    // comparing anything.
    ASSERT_FALSE(platforms.empty());

    // Close enough that the two labels share the screen's middle: the approach's last stretch.
    constexpr float kNear = 8.0f;
    const auto allBeaten = [&] {
        return std::none_of(platforms.begin(), platforms.end(),
                            [](const Platform& p) { return bool(p.platform); });
    };
    // At most 9000 frames, 150 simulated seconds. Losing the whole crowd also ends the loop, and
    // the check for beaten platforms below then fails.
    for (int frame = 0; frame < 60 * 150 && !allBeaten() && pc->GetCountUnits() > 0; ++frame) {
        world.Tick(1.0f / 60.0f);
        const engine::Camera* cam = engine::Camera::Main();
        ASSERT_NE(cam, nullptr);
        if (!Shown(crowdBox))
            continue;
        for (Platform& p : platforms) {
            if (!p.platform || !Shown(p.box) || p.platform->GetCount() == 0)
                continue;
            const float apart = engine::math::Distance(p.platform->GetMainPosition(), pc->GetFirstUnit());
            if (apart > kNear)
                continue;
            const engine::Rect enemy = p.box->GetScreenRect(cam), crowd = crowdBox->GetScreenRect(cam);
            // A collapsed box could hardly overlap anything, so both must have a real width before
            // the comparison means something.
            ASSERT_GT(enemy.width, 4.0f);
            ASSERT_GT(crowd.width, 4.0f);
            const engine::Vector2 o = Overlap(enemy, crowd);
            // Boxes cover each other only when both axes are positive: 12 by -3 means one label
            // sits above the other, which passes.
            EXPECT_FALSE(o.x > 0 && o.y > 0)
                << "frame " << frame << ", " << apart << " m apart, " << p.platform->GetCount()
                << " enemies: the labels overlap by " << o.x << " x " << o.y << " px";
            // Counts compared frames; the check at the end needs at least 31, about half a second.
            ++p.checked;
        }
    }
    EXPECT_TRUE(allBeaten()) << "the bot beats every platform";
    for (const Platform& p : platforms)
        EXPECT_GT(p.checked, 30) << "both labels were seen together for a while";
}

INSTANTIATE_TEST_SUITE_P(Screens, CountLabels,
                         ::testing::Values(Case{7, 1280, 720}, Case{7, 360, 640}, Case{5, 1280, 720},
                                           Case{5, 360, 640}),
                         Name);
