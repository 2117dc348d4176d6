/*
 * Checks the data renderers draw from: which material a renderer uses, how a material's named
 * properties become blend state, and the bounds of a body built from bones. The first test goes
 * through a material file and a scene loaded by the fixture, while the other two build their
 * objects directly in code. No frame is ticked, so each expected value must hold as soon as the
 * call before it returns.
 */
#include "ServicesFixture.h"
#include "engine/render/MeshRenderer.h"

using namespace engine;
using namespace svctest;

using RenderDataTest = ServicesTest;

TEST_F(RenderDataTest, SceneMaterialsAreSharedUntilARendererTakesItsOwnCopy) {
    WriteFile(dir, "materials/Red.json",
              R"({"color": "#ff0000", "keywords": ["_EMISSION"], "floats": {"_Glossiness": 0.25},
                  "vectors": {"_Center": [1, 2, 3]}})");
    Load(R"({"objects": [
      {"name": "A", "components": [{"type": "engine::MeshFilter", "fields": {"mesh": "Sphere"}},
                                   {"type": "engine::MeshRenderer", "fields": {"material": "Red"}}]},
      {"name": "B", "components": [{"type": "engine::MeshFilter"},
                                   {"type": "engine::MeshRenderer", "fields": {"material": "Red"}}]}]})");
    auto* a = Find<MeshRenderer>("A");
    auto* b = Find<MeshRenderer>("B");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetMesh(), PrimitiveMesh::Sphere);
    // Compares the pointers, not the contents: both renderers name "Red" and must get one object.
    ASSERT_EQ(a->GetSharedMaterial(), b->GetSharedMaterial());
    const auto& red = *a->GetSharedMaterial();
    EXPECT_EQ(red.GetColor(), Color(1, 0, 0, 1));
    EXPECT_TRUE(red.IsKeywordEnabled("_EMISSION"));
    EXPECT_FLOAT_EQ(red.GetFloat("_Glossiness"), 0.25f);
    // The file gives three numbers, so the fourth component is filled with 0.
    EXPECT_EQ(red.GetVector("_Center"), Vector4(1, 2, 3, 0));

    a->GetMaterial()->SetColor(Color(0, 1, 0, 1));  // A's own copy
    EXPECT_TRUE(a->HasMaterialInstance());
    // B still draws the shared red, while A's copy takes precedence over its shared material.
    EXPECT_EQ(b->DrawMaterial()->GetColor(), Color(1, 0, 0, 1));
    EXPECT_EQ(a->DrawMaterial()->GetColor(), Color(0, 1, 0, 1));
    // A level-up swaps the shared material and drops the copy.
    auto blue = std::make_shared<Material>("Blue", Color(0, 0, 1, 1));
    a->SetSharedMaterial(blue);
    EXPECT_EQ(a->DrawMaterial(), blue);
    // The list is static, so a count of 2 also requires that renderers of earlier tests have left
    // it.
    EXPECT_EQ(Renderer::AllRenderers().size(), 2u);
}

TEST_F(RenderDataTest, RenderModePropertiesDriveTheBlend) {
    Material m;
    EXPECT_FALSE(m.GetBlend().transparent);
    EXPECT_EQ(m.EffectiveRenderQueue(), 2000);
    // What a script that switches a material to fading sets, one by one.
    m.SetFloat("_Mode", 2);
    m.SetInt("_SrcBlend", 5);
    m.SetInt("_DstBlend", 10);
    m.SetInt("_ZWrite", 0);
    m.EnableKeyword("_ALPHABLEND_ON");
    m.SetRenderQueue(3000);
    EXPECT_EQ(m.GetRenderMode(), MaterialRenderMode::Fade);
    const auto b = m.GetBlend();
    // The integers 5 and 10 set above come back as these two factors.
    EXPECT_EQ(b.src, BlendFactor::SrcAlpha);
    EXPECT_EQ(b.dst, BlendFactor::OneMinusSrcAlpha);
    EXPECT_FALSE(b.zWrite);
    EXPECT_TRUE(b.transparent);
    m.SetFloat("_Mode", 7);  // not a mode: the mode stays
    EXPECT_EQ(m.GetRenderMode(), MaterialRenderMode::Fade);
    m.SetColor("_Color", Color(1, 1, 1, 0.5f));
    EXPECT_FLOAT_EQ(m.GetColor().a, 0.5f);

    ReadContext ctx("materials/Bad.json", nullptr, nullptr);
    EXPECT_EQ(Material::FromJson(Json::parse(R"({"renderMode": "Glass"})"), ctx), nullptr);
    // A rejected file yields null, and the error names the JSON path of the offending field.
    EXPECT_NE(ctx.Errors().at(0).find("/renderMode"), std::string::npos);
}

TEST_F(RenderDataTest, BodyRendererBoundsFollowItsBones) {
    GameObject* body = GameObject::Create("Body");
    GameObject* head = GameObject::Create("Head", body->GetTransform());
    head->GetTransform()->SetLocalPosition({0, 2, 0});
    auto* r = body->AddComponent<BodyRenderer>();
    BodyPart part;
    part.bone.Reset(head->GetTransform());
    part.shape = PrimitiveMesh::Sphere;
    part.size = Vector3(0.5f);
    r->parts.push_back(part);
    Bounds b = r->GetBounds();
    // The sphere is centred on the bone at y = 2 and spans x from -0.25 to 0.25, hence the width
    // of 0.5.
    EXPECT_NEAR(b.Center().y, 2.0f, 1e-5f);
    EXPECT_NEAR(b.Size().x, 0.5f, 1e-5f);
    head->GetTransform()->SetLocalPosition({1, 2, 0});
    // Bounds are asked for again because b is a copy taken before the bone moved.
    EXPECT_NEAR(r->GetBounds().Center().x, 1.0f, 1e-5f);
}
