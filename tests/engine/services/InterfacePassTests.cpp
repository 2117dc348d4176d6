// The immediate interface pass, render textures and colour gradients.
#include <nlohmann/json.hpp>

#include <stdexcept>

#include "ServicesFixture.h"
#include "engine/core/Log.h"
#include "engine/render/Gradient.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/Gui.h"

using namespace engine;
using namespace svctest;

namespace {

class Drawer : public Behaviour, public GuiDrawer {
  public:
    std::string text = "x";
    bool fail = false;
    Drawer* removeOther = nullptr;
    int calls = 0;
    void OnEnable() override { Gui::AddDrawer(this); }
    void OnDisable() override { Gui::RemoveDrawer(this); }
    void OnGUI() override {
        ++calls;
        if (removeOther)
            removeOther->SetEnabled(false);
        if (fail)
            throw std::runtime_error("drawer failed");
        Gui::Label({1, 2, 3, 4}, text, {});
    }
};

}  // namespace

SWL_TYPE(Drawer, engine::Behaviour) {}

using InterfacePassTest = ServicesTest;

TEST_F(InterfacePassTest, EachPassStartsEmptyAndAsksEveryEnabledDrawerOnceInOrder) {
    auto* a = GameObject::Create("A")->AddComponent<Drawer>();
    auto* b = GameObject::Create("B")->AddComponent<Drawer>();
    a->text = "a";
    b->text = "b";
    world.Tick(1.0f / 60);
    world.Tick(1.0f / 60);
    ASSERT_EQ(Gui::Labels().size(), 2u);
    EXPECT_EQ(Gui::Labels()[0].text, "a");
    EXPECT_EQ(Gui::Labels()[1].text, "b");
    EXPECT_EQ(Gui::Labels()[0].position, (Rect{1, 2, 3, 4}));
    EXPECT_EQ(a->calls, 2);

    // A drawer that fails is logged and the others still draw; one removed during the pass is
    // not asked.
    LogCapture log;
    a->fail = true;
    a->removeOther = b;
    world.Tick(1.0f / 60);
    EXPECT_TRUE(Gui::Labels().empty());
    EXPECT_EQ(b->calls, 2);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "drawer failed"));

    a->GetGameObject()->SetActive(false);
    b->SetEnabled(true);
    world.Tick(1.0f / 60);
    ASSERT_EQ(Gui::Labels().size(), 1u);
    EXPECT_EQ(Gui::Labels()[0].text, "b");
}

TEST(RenderTexture, ReadsItsSizeAndRefusesSizesThatCannotBeMade) {
    ReadContext ok("t.json", nullptr, nullptr);
    auto t = RenderTexture::FromJson(Json::parse(R"({"width": 320, "height": 200, "depth": 16})"), ok);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetWidth(), 320);
    EXPECT_EQ(t->GetHeight(), 200);
    EXPECT_EQ(t->GetDepth(), 16);
    t->SetWidth(0);
    EXPECT_EQ(t->GetWidth(), 1);
    for (const char* bad :
         {R"({"width": 0})", R"({"height": -4})", R"({"depth": 8})", R"({"size": 3})", "[1]"}) {
        ReadContext ctx("t.json", nullptr, nullptr);
        EXPECT_FALSE(RenderTexture::FromJson(Json::parse(bad), ctx)) << bad;
        EXPECT_FALSE(ctx.Ok()) << bad;
    }
}

TEST(Gradient, BlendsBetweenKeysHoldsBeyondThemAndIsWhiteWhenEmpty) {
    Gradient empty;
    EXPECT_EQ(empty.Evaluate(0.3f), Color::White());

    ReadContext ctx("g.json", nullptr, nullptr);
    Gradient g;
    ASSERT_TRUE(Gradient::Read(Json::parse(R"({
        "colorKeys": [{"color": [1, 1, 1], "time": 1}, {"color": [0, 0, 1], "time": 0.5}],
        "alphaKeys": [{"alpha": 0, "time": 0}, {"alpha": 1, "time": 1}]})"),
                               g, ctx));
    EXPECT_EQ(g.Evaluate(0), Color(0, 0, 1, 0));  // held before the first colour key
    EXPECT_EQ(g.Evaluate(0.5f), Color(0, 0, 1, 0.5f));
    EXPECT_EQ(g.Evaluate(0.75f), Color(0.5f, 0.5f, 1, 0.75f));
    EXPECT_EQ(g.Evaluate(2), Color(1, 1, 1, 1));

    ReadContext bad("g.json", nullptr, nullptr);
    EXPECT_FALSE(Gradient::Read(Json::parse(R"({"colorKeys": [{"time": 3}]})"), g, bad));
    ASSERT_FALSE(bad.Errors().empty());
    EXPECT_NE(bad.Errors()[0].find("/colorKeys/0/time"), std::string::npos) << bad.Errors()[0];
}
