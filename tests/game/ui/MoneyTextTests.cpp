// The HUD's money label with any 32-bit amount: digits while they fit, the short form beyond, and
// on screen the text stays in its box, clear of the coin and of the level caption.
#include <climits>
#include <cstdlib>
#include <functional>

#include "UiFixtures.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/gl/Bitmap.h"
#include "engine/gl/Context.h"
#include "engine/gl/SceneRenderer.h"
#include "engine/ui/Graphic.h"
#include "game/ui/MoneyText.h"
#include "support/Pixels.h"
#include "support/TestSupport.h"

namespace uitest {
namespace {

// Checks the money format on its own, then the drawn HUD in both orientations, then the coin on
// the reward card. The drawn test counts white pixels inside and outside the label's box, so
// letters that spill over are found in the picture itself and not only in the layout. Each size
// and amount gets its own GL context and world, with the amount stored before the level loads.
// Without an offscreen context the drawn test is skipped.
TEST(MoneyTextFormat, DigitsBelowTheLimitTheShortFormWithoutTheDollarFromIt) {
    struct Case {
        int amount, from;
        const char* text;
    };
    // The second number is the count of digits from which the short form starts, and the minus
    // sign is not counted: -999999 has six digits and stays whole at 7, while 1000000 has seven
    // and becomes "1,0M". A 0 turns the short form off. Decimals are cut, not rounded, or
    // 999999999 would not give "999,9M". Thousands and millions take a comma, billions a point.
    for (const Case c :
         {Case{0, 7, "0"}, Case{999999, 7, "999999"}, Case{-999999, 7, "-999999"}, Case{1000000, 7, "1,0M"},
          Case{1234567, 7, "1,2M"}, Case{999999999, 7, "999,9M"}, Case{INT_MAX, 7, "2.1B"},
          Case{INT_MAX, 0, "2147483647"}, Case{1500, 4, "1,5K"}, Case{999, 4, "999"}}) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(MoneyText::Format(c.amount, c.from), c.text);
    }
    // INT_MIN has no positive counterpart in an int, so a format that simply negates the amount
    // would overflow here. The test asks only for the billions form without a dollar sign.
    const std::string lowest = MoneyText::Format(INT_MIN, 7);
    EXPECT_EQ(lowest.find('$'), std::string::npos) << lowest;
    EXPECT_NE(lowest.find('B'), std::string::npos) << lowest;
}

using testsupport::Rgb;

// All three channels must be bright, which keeps gold, with its low blue, from counting as a
// letter.
bool White(Rgb c) {
    return c.r > 225 && c.g > 225 && c.b > 225;
}

class HudMoney : public LevelTest {};

TEST_F(HudMoney, AnyAmountStaysInsideItsBoxClearOfTheCoinAndTheCaption) {
    for (const auto& [w, h] : {std::pair{720, 1280}, std::pair{1280, 720}})
        for (const int amount : {999999, 2147483647, 1234567, -2147483647}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " $" + std::to_string(amount));
            engine::gl::OffscreenContext context;
            if (!context.Create(w, h))
                GTEST_SKIP() << "no offscreen GL context on this machine: " << context.Error();
            engine::Prefs::SetInt("PlayerMoney", amount);
            Load(1, w, h);
            // Asking for the renderer is what brings it into the world; it has to be there before
            // the frames below for the context to hold a picture.
            world->GetSystem<engine::gl::SceneRenderer>();
            Start();
            Frame();
            const engine::gl::Bitmap img = context.ReadPixels();
            if (const char* dir = std::getenv("SWL_KEEP_PNG"))
                engine::gl::WritePng(
                    std::string(dir) + "/money-" + std::to_string(w) + "-" + std::to_string(amount) + ".png",
                    img);
            const engine::Rect box = ScreenRect("Hud/Money/MoneyPanel/Amount");
            const engine::Rect panel = ScreenRect("Hud/Money/MoneyPanel");
            const engine::Rect coin = ScreenRect("Hud/Money/MoneyPanel/Coin");
            // Kept for the check on the whole panel: 400 white pixels there with 398 in the box
            // leave 2 outside, within the 3 allowed.
            const int inBox = testsupport::CountIn(img, box, White);
            EXPECT_GT(inBox, 40) << "the amount is drawn";
            // White letters on the panel outside the box (over the coin, at the panel's rounded
            // left end) are letters that ran out of it.
            EXPECT_LE(testsupport::CountIn(img, panel, White) - inBox, 3) << "letters out of the box";
            EXPECT_EQ(testsupport::CountIn(img, coin, White), 0) << "letters over the coin";
            const engine::Rect caption = ScreenRect("Hud/LevelCaption");
            EXPECT_GE(panel.x, caption.x + caption.width) << "the panel clear of the level caption";
            EXPECT_EQ(Label("Hud/Money/MoneyPanel/Amount"), MoneyText::Format(amount, 7));
            // The GL objects are released while their context still exists. The world goes next,
            // and the context last, at the end of the pass.
            world->GetSystem<engine::gl::SceneRenderer>().ReleaseGl();
            world.reset();
        }
}

TEST_F(HudMoney, TheRewardsCoinLeavesTheDollarSignToTheAmountBesideIt) {
    Load(1);
    engine::GameObject* coin = Ui("EndPanels/Success/SuccessView/Card/Earn/Amount/Coin");
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->GetComponentInChildren<engine::Text>(true), nullptr);
    // The sign belongs to the value's text; a text on the coin as well could show it twice.
    EXPECT_EQ(Label("EndPanels/Success/SuccessView/Card/Earn/Amount/Value").front(), '$');
}

}  // namespace
}  // namespace uitest
