#pragma once
// A behaviour that records the physics calls it hears, and helpers that build bodies in code.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

namespace phystest {

using namespace engine;

/// Every call every Listener heard, in order: "listener:TriggerEnter:other".
std::vector<std::string>& Journal();

class Listener : public Behaviour {
    SWL_REFLECT(Listener);

  public:
    std::string tag;
    /// Runs inside each call, after it is written down (for tests that change the scene there).
    std::function<void(Listener&, Collider&, bool enter)> react;
    Collision lastCollision;

    void OnTriggerEnter(Collider& other) override { Note("TriggerEnter", other, true); }
    void OnTriggerExit(Collider& other) override { Note("TriggerExit", other, false); }
    void OnCollisionEnter(const Collision& c) override {
        lastCollision = c;
        Note("CollisionEnter", *c.collider, true);
    }
    void OnCollisionExit(const Collision& c) override { Note("CollisionExit", *c.collider, false); }

  private:
    void Note(const char* what, Collider& other, bool enter) {
        Journal().push_back((tag.empty() ? GetGameObject()->GetName() : tag) + ":" + what + ":" +
                            other.GetGameObject()->GetName());
        if (react)
            react(*this, other, enter);
    }
};

inline GameObject* MakeUnit(const std::string& name, const Vector3& pos, float radius = 0.25f,
                            bool kinematic = true) {
    GameObject* go = GameObject::Create(name);
    go->GetTransform()->SetPosition(pos);
    auto* cap = go->AddComponent<CapsuleCollider>();
    cap->SetRadius(radius);
    cap->SetHeight(1.0f);
    cap->SetCenter(Vector3(0, 0.5f, 0));
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetIsKinematic(kinematic);
    return go;
}

inline GameObject* MakeBox(const std::string& name, const Vector3& pos, const Vector3& size, bool trigger,
                           Transform* parent = nullptr) {
    GameObject* go = GameObject::Create(name, parent);
    go->GetTransform()->SetPosition(pos);
    auto* box = go->AddComponent<BoxCollider>();
    box->SetSize(size);
    box->SetIsTrigger(trigger);
    return go;
}

/// "U" and 3 make "U3".
inline std::string Named(const char* prefix, int i) {
    std::string s(prefix);
    s.append(std::to_string(i));
    return s;
}

/// Counts of calls in the journal that match exactly.
inline int Count(const std::string& entry) {
    int n = 0;
    for (auto& e : Journal())
        n += e == entry ? 1 : 0;
    return n;
}

}  // namespace phystest
