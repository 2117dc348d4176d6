#include "game/crowd/UnitSkin.h"

#include <algorithm>
#include <map>
#include <set>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/crowd/Unit.h"

namespace {

/// One piece of a hat in the head bone's space (the head is a ball of diameter 0.15 centred 0.03
/// above the bone).
struct HatPiece {
    engine::PrimitiveMesh mesh;
    engine::Vector3 position;
    engine::Vector3 scale;
    engine::Vector3 euler{0};
};

const std::map<std::string, std::vector<HatPiece>>& Shapes() {
    using engine::PrimitiveMesh;
    static const std::map<std::string, std::vector<HatPiece>> shapes = {
        // A cap: a flattened dome and a peak to the front (+Z, where the units run).
        {"cap",
         {{PrimitiveMesh::Sphere, {0, 0.085f, 0}, {0.158f, 0.09f, 0.158f}},
          {PrimitiveMesh::Cylinder, {0, 0.072f, 0.07f}, {0.11f, 0.006f, 0.09f}}}},
        // A top hat: a brim and a tall crown.
        {"tophat",
         {{PrimitiveMesh::Cylinder, {0, 0.095f, 0}, {0.2f, 0.006f, 0.2f}},
          {PrimitiveMesh::Cylinder, {0, 0.15f, 0}, {0.11f, 0.05f, 0.11f}}}},
        // A crown: a band with three points.
        {"crown",
         {{PrimitiveMesh::Cylinder, {0, 0.11f, 0}, {0.12f, 0.022f, 0.12f}},
          {PrimitiveMesh::Cube, {0, 0.14f, 0.045f}, {0.03f, 0.04f, 0.03f}, {45, 0, 0}},
          {PrimitiveMesh::Cube, {0.04f, 0.14f, -0.025f}, {0.03f, 0.04f, 0.03f}, {45, 0, 0}},
          {PrimitiveMesh::Cube, {-0.04f, 0.14f, -0.025f}, {0.03f, 0.04f, 0.03f}, {45, 0, 0}}}},
        // A helmet: a shell over the top half of the head with a crest.
        {"helmet",
         {{PrimitiveMesh::Sphere, {0, 0.05f, 0}, {0.172f, 0.15f, 0.172f}},
          {PrimitiveMesh::Cube, {0, 0.125f, 0}, {0.025f, 0.04f, 0.14f}}}},
        // Two horns.
        {"horns",
         {{PrimitiveMesh::Capsule, {0.055f, 0.11f, 0}, {0.03f, 0.03f, 0.03f}, {0, 0, -30}},
          {PrimitiveMesh::Capsule, {-0.055f, 0.11f, 0}, {0.03f, 0.03f, 0.03f}, {0, 0, 30}}}},
        // A head band with its tail at the back.
        {"band",
         {{PrimitiveMesh::Cylinder, {0, 0.055f, 0}, {0.162f, 0.018f, 0.162f}},
          {PrimitiveMesh::Cube, {0.02f, 0.04f, -0.08f}, {0.02f, 0.05f, 0.015f}, {0, 0, -20}}}},
        // A bow on top.
        {"bow",
         {{PrimitiveMesh::Sphere, {0.035f, 0.11f, 0}, {0.06f, 0.04f, 0.03f}},
          {PrimitiveMesh::Sphere, {-0.035f, 0.11f, 0}, {0.06f, 0.04f, 0.03f}},
          {PrimitiveMesh::Sphere, {0, 0.11f, 0}, {0.025f, 0.025f, 0.025f}}}},
    };
    return shapes;
}

struct SkinState {
    UnitLook look;
    /// Skinned body materials by the material they stand for, base and levelled apart.
    std::map<std::pair<const engine::Material*, bool>,
             std::pair<std::weak_ptr<engine::Material>, std::shared_ptr<engine::Material>>>
        bodies;
    std::set<const engine::Material*> made;
    std::shared_ptr<engine::Material> hat;
    /// Whether any hat was made this run: until then a unit has none to take off.
    bool hatsMade = false;
};

SkinState& State() {
    static SkinState state;
    return state;
}

engine::Color Mix(const engine::Color& a, const engine::Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

engine::Transform* HeadOf(Unit& unit) {
    engine::Transform* t = unit.GetTransform();
    return t ? t->Find("Pelvis/MiddleSpine/Head") : nullptr;
}

void RemoveHat(engine::Transform& head) {
    for (int i = head.ChildCount() - 1; i >= 0; --i) {
        engine::Transform* child = head.GetChild(i);
        if (child && child->GetGameObject()->GetName() == "Hat")
            engine::Destroy(child->GetGameObject());
    }
}

}  // namespace

const std::vector<std::string>& UnitSkin::Hats() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& [name, pieces] : Shapes())
            out.push_back(name);
        return out;
    }();
    return names;
}

void UnitSkin::Wear(UnitLook look) {
    if (!look.hat.empty() && !Shapes().count(look.hat)) {
        engine::Log::Warningf("skin: no hat called \"{}\"; worn without a hat", look.hat);
        look.hat.clear();
    }
    SkinState& s = State();
    s.look = std::move(look);
    s.bodies.clear();
    s.made.clear();
    s.hat = s.look.hat.empty() ? nullptr : std::make_shared<engine::Material>("Hat", s.look.secondary);
    if (engine::World* world = engine::World::Current())
        for (Unit* unit : world->FindObjectsOfType<Unit>(true))
            Dress(*unit);
}

void UnitSkin::Reset() {
    Wear(UnitLook{});
}

const UnitLook& UnitSkin::Current() {
    return State().look;
}

engine::Color UnitSkin::BodyColour(const UnitLook& look, const engine::Color* level) {
    return level ? Mix(look.primary, *level, kLevelShare) : look.primary;
}

std::shared_ptr<engine::Material> UnitSkin::BodyFor(const std::shared_ptr<engine::Material>& given,
                                                    bool levelled) {
    SkinState& s = State();
    if (s.look.authored || !given || s.made.count(given.get()))
        return given;
    auto& slot = s.bodies[{given.get(), levelled}];
    // A key whose material has gone may be reused by a new one at the same address.
    if (slot.second && slot.first.lock() == given)
        return slot.second;
    const engine::Color level = given->GetColor();
    auto body = given->Clone();
    body->SetName(given->GetName() + " (Skin)");
    body->SetColor(BodyColour(s.look, levelled ? &level : nullptr));
    s.made.insert(body.get());
    slot = {given, body};
    return body;
}

void UnitSkin::Dress(Unit& unit) {
    if (unit.Gone() || unit.CarriesEnemy())
        return;
    unit.ApplySkin();
    const UnitLook& look = State().look;
    const bool wanted = !look.authored && !look.hat.empty();
    if (!wanted && !State().hatsMade)
        return;
    engine::Transform* head = HeadOf(unit);
    if (!head)
        return;
    // A new look may bring another hat: the old one goes.
    RemoveHat(*head);
    if (wanted)
        MakeHat(*head, look.hat, look.secondary);
}

bool UnitSkin::MakeHat(engine::Transform& head, const std::string& hat, const engine::Color& colour) {
    auto it = Shapes().find(hat);
    if (it == Shapes().end())
        return false;
    SkinState& s = State();
    s.hatsMade = true;
    std::shared_ptr<engine::Material> material =
        s.hat && s.hat->GetColor() == colour ? s.hat : std::make_shared<engine::Material>("Hat", colour);
    for (const HatPiece& piece : it->second) {
        engine::GameObject* go = engine::GameObject::Create("Hat", &head);
        engine::Transform* t = go->GetTransform();
        t->SetLocalPosition(piece.position);
        t->SetLocalRotation(engine::math::Euler(piece.euler));
        t->SetLocalScale(piece.scale);
        go->AddComponent<engine::MeshFilter>()->mesh = piece.mesh;
        auto* renderer = go->AddComponent<engine::MeshRenderer>();
        renderer->SetSharedMaterial(material);
        renderer->castShadows = false;
    }
    return true;
}
