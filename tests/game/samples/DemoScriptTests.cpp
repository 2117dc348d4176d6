// The demo scripts: the frame-time readout, the free camera, and the helpers that feed the
// renderer (render texture size, depth texture, bending shader values).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>

#include "SamplesFixture.h"
#include "engine/cameras/Camera.h"
#include "engine/core/Transform.h"
#include "engine/ui/Gui.h"
#include "game/samples/demo/BasicCameraController.h"
#include "game/samples/demo/CameraUI.h"
#include "game/samples/demo/FPSDisplay.h"
#include "game/samples/demo/GradientObject.h"
#include "game/samples/demo/RoundMesh.h"
#include "game/samples/demo/RoundMeshV2.h"
#include "support/TestSupport.h"

namespace {

using samples::demo::FPSDisplay;

TEST(FrameTimeText, MillisecondsWithOneDecimalAndRoundedFramesPerSecond) {
    struct Case {
        float dt;
        const char* text;
    } cases[] = {
        {1.0f / 60.0f, "16.7 ms (60 fps)"},  {0.02f, "20.0 ms (50 fps)"},
        {1.0f / 30.0f, "33.3 ms (30 fps)"},  {0.1f, "100.0 ms (10 fps)"},
        {0.0071f, "7.1 ms (141 fps)"},       {1.5f, "1500.0 ms (1 fps)"},
        {1.0f / 144.0f, "6.9 ms (144 fps)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FPSDisplay::FrameTimeText(c.dt), c.text) << c.dt;
}

using FreeCameraScene = samplestest::SampleSceneTest;

TEST_F(FreeCameraScene, TheReadoutSmoothsTheFrameTimeAndDrawsOneLabelInTheTopLeftCorner) {
    Open("FreeCamera");
    auto* fps = Find<FPSDisplay>("Main Camera");
    ASSERT_NE(fps, nullptr);
    // The readout starts at zero and closes a tenth of the gap to the real frame time each frame,
    // so the test repeats the same recurrence beside it. After 20 frames it has covered 1 -
    // 0.9^20, about 88 %, or 14.6 ms of the 16.7 ms.
    float expected = 0;
    for (int i = 0; i < 20; ++i) {
        Tick();
        expected += (kFrame - expected) * 0.1f;
    }
    EXPECT_NEAR(fps->deltaTime, expected, 1e-6f);
    // Guards against a readout that takes the raw frame time at once: a smoothed value that began
    // at zero is still short of it.
    EXPECT_LT(fps->deltaTime, kFrame);

    const auto& labels = engine::Gui::Labels();
    ASSERT_EQ(labels.size(), 1u);
    const engine::GuiLabel& l = labels[0];
    // The quotient is 14.4; the expected height and font size are both the whole number 14.
    EXPECT_EQ(l.position, (engine::Rect{0, 0, 1280, 14}));  // 720 * 2 / 100
    EXPECT_EQ(l.style.fontSize, 14);
    EXPECT_EQ(l.style.alignment, engine::TextAnchor::UpperLeft);
    EXPECT_EQ(l.style.textColor, engine::Color(0, 0, 0.5f, 1));
    EXPECT_EQ(l.text, FPSDisplay::FrameTimeText(fps->deltaTime));

    // A hidden readout leaves the next pass empty.
    fps->SetEnabled(false);
    // The labels are those of the last pass, so a frame has to run before the list can show the
    // change.
    Tick();
    EXPECT_TRUE(engine::Gui::Labels().empty());
}

TEST_F(FreeCameraScene, DraggingGlidesTheCameraOverTheGroundAgainstTheDrag) {
    engine::Screen::SetSize(1000, 500);
    Open("FreeCamera");
    auto* cam = Object("Main Camera")->GetTransform();
    const float speed = Find<samples::demo::BasicCameraController>("Main Camera")->Speed;
    // The start is read after one frame, so that nothing the scene does while starting counts as
    // movement.
    Tick();
    const engine::Vector3 start = cam->GetPosition();

    // Pressing moves nothing; each frame of a drag to the right moves Speed x frame time to the left.
    input->Press({500, 250});
    Tick();
    testsupport::ExpectNear(cam->GetPosition(), start);
    for (int i = 1; i <= 30; ++i) {
        // The pointer must move in every frame, since a still one gives no glide. It ends at x =
        // 800, inside the screen of 1000.
        input->MoveTo({500.0f + 10.0f * static_cast<float>(i), 250});
        Tick();
    }
    // 30 frames of 1/60 s make half a second, so the camera has gone half of Speed along -x. The
    // 300 pixels of pointer travel don't enter the sum.
    testsupport::ExpectNear(cam->GetPosition(), start + engine::Vector3(-speed * 30 * kFrame, 0, 0));

    // Held still: no glide.
    const engine::Vector3 held = cam->GetPosition();
    Tick(10);
    testsupport::ExpectNear(cam->GetPosition(), held);
    // The button is seen up for a frame before the next press. Without that, the jump from (800,
    // 250) to (500, 100) could pass for part of the first drag.
    input->Release();
    Tick();

    // A drag upwards takes the camera back along the ground, never up or down, at the same speed.
    input->Press({500, 100});
    Tick();
    for (int i = 1; i <= 20; ++i) {
        // Steps of 5 pixels here against 10 in the first drag, with the same speed expected: only
        // the direction of the drag counts, not its length.
        input->MoveTo({500, 100.0f + 5.0f * static_cast<float>(i)});
        Tick();
    }
    // Measured from the held position: 20 frames are a third of a second, all of it along -z, with
    // x and y unchanged.
    testsupport::ExpectNear(cam->GetPosition(), held + engine::Vector3(0, 0, -speed * 20 * kFrame));
}

TEST_F(FreeCameraScene, TheRenderTextureTakesTheScreenSizeAndTheCameraADepthTexture) {
    Open("FreeCamera");
    Tick();
    auto* ui = Find<samples::demo::CameraUI>("Main Camera");
    ASSERT_TRUE(ui && ui->_renderTexture);
    // 1280 x 720 is the screen size the fixture sets before the scene opens.
    EXPECT_EQ(ui->_renderTexture->GetWidth(), 1280);
    EXPECT_EQ(ui->_renderTexture->GetHeight(), 720);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "1280||720"));
    EXPECT_EQ(Find<engine::Camera>("Main Camera")->depthTextureMode, engine::DepthTextureMode::Depth);

    // The screen changes first and the method is then called by name, so the new size can only
    // come from what the method reads at that moment.
    engine::Screen::SetSize(640, 480);
    // Callable by name, as a context menu would.
    ASSERT_TRUE(ui->Invoke("SetTextureSize"));
    // The texture is read from the component again, because a pointer kept from before the call
    // might refer to a replaced one.
    EXPECT_EQ(ui->_renderTexture->GetWidth(), 640);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "640||480"));
}

TEST_F(FreeCameraScene, TheBendingFeedersWriteTheirValuesIntoTheMaterialsEachFrame) {
    Open("FreeCamera");
    Tick();
    auto* round = Find<samples::demo::RoundMesh>("Bend");
    auto* roundV2 = Find<samples::demo::RoundMeshV2>("Bend");
    ASSERT_TRUE(round && roundV2 && round->Material && roundV2->Material);
    // The values change after the first frame, so the checks below fail if the feeders write to
    // their materials only once at the start.
    round->Center->SetLocalPosition({1, 2, 3});
    round->Power = 0.5f;
    round->Direction = {0, -1, 0};
    roundV2->Offset = 4;
    Tick();
    EXPECT_EQ(round->Material->GetVector("_Center"), engine::Vector4(1, 2, 3, 0));
    EXPECT_EQ(round->Material->GetVector("_Direction"), engine::Vector4(0, -1, 0, 0));
    EXPECT_EQ(round->Material->GetFloat("_Power"), 0.5f);
    // Only round->Center was moved, yet the second material must hold (1, 2, 3) too: both
    // behaviours take their centre from the same place in this scene.
    EXPECT_EQ(roundV2->Material->GetVector("_Center"), engine::Vector4(1, 2, 3, 0));
    EXPECT_EQ(roundV2->Material->GetFloat("_Offset"), 4.0f);
}

}  // namespace

namespace {

using GradientAsset = samplestest::SampleSceneTest;

TEST_F(GradientAsset, TheSkyGradientLoadsByNameAndAnEmptyOneIsWhite) {
    auto sky = world->GetAssets().Get<samples::demo::GradientObject>("Sky");
    ASSERT_TRUE(sky);
    EXPECT_EQ(sky->gradient.colorKeys.size(), 3u);
    // Position 1 is the end of the gradient, so this is the colour at its far end.
    EXPECT_EQ(sky->gradient.Evaluate(1), engine::Color(0.2f, 0.42f, 0.78f, 1));
    // A gradient without keys still has to give a colour; white is the agreed answer at any
    // position tried here.
    EXPECT_EQ(samples::demo::GradientObject{}.gradient.Evaluate(0.5f), engine::Color::White());

    std::string error;
    // The key is misspelt on purpose. An unknown key must make the load fail and be named in the
    // error, or a typing mistake in an asset would quietly leave the default gradient.
    EXPECT_FALSE(world->GetAssets().Get<samples::demo::GradientObject>(
        engine::Json::parse(R"({"gradeint": {}})"), error));
    EXPECT_NE(error.find("gradeint"), std::string::npos) << error;
}

}  // namespace
