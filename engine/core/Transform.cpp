#include "engine/core/Transform.h"

#include <bit>
#include <cstdint>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace engine {

// The flag forces this transform to recompute, the count shows the change to descendants, and the
// epoch ends the early return in Refresh. Without the epoch step, reads would keep returning the
// old pose.
void Transform::MarkDirty() {
    dirty_ = true;
    ++changes_;
    ++changeEpoch_;
}

std::uint32_t Transform::Version() const {
    return Refresh();
}

std::uint32_t Transform::Refresh() const {
    // The epoch starts at 1 and checked_ at 0, so the first call on a new transform does the full
    // check.
    if (checked_ == changeEpoch_)
        return version_;
    const Transform* p = GetParent();
    // The parent must be refreshed first, because Recompute reads its cached world values
    // directly.
    const std::uint32_t parentVersion = p ? p->Refresh() : 0;
    // The parent pointer is compared too, since two different parents can have equal versions.
    if (dirty_ || p != parentSeen_ || parentVersion != parentVersionSeen_) {
        Recompute(p);
        parentSeen_ = p;
        parentVersionSeen_ = parentVersion;
    }
    // Unsigned sums wrap, which is fine: a version is only ever compared for equality, and every
    // change above or here adds exactly one to it.
    version_ = parentVersion + changes_;
    checked_ = changeEpoch_;
    return version_;
}

namespace {

// Whether a local pose is a plain offset: no turn and unit scale, written exactly so (zeros of
// either sign would make the matrix's zeros differ in sign, and the product with them).
bool IsOffsetOnly(const Quaternion& r, const Vector3& s) {
    return r.w == 1.0f && std::bit_cast<std::uint32_t>(r.x) == 0 && std::bit_cast<std::uint32_t>(r.y) == 0 &&
           std::bit_cast<std::uint32_t>(r.z) == 0 && s == Vector3(1);
}

// parent * TRS(p, identity, 1), with the same value in every bit as the full product: its
// columns are sums in the order of the 4x4 product, where each 1 gives the parent's column as it
// is and each 0 a zero of that column's sign. Those zeros change an entry only where it is zero
// itself, and a sum of zeros does not depend on its order, so each is added to the column it
// multiplies alone.
Matrix4 TimesOffset(const Matrix4& a, const Vector3& p) {
    const Vector4 z0 = a[0] * 0.0f, z1 = a[1] * 0.0f, z2 = a[2] * 0.0f, z3 = a[3] * 0.0f;
    Matrix4 m;
    m[0] = a[0] + ((z1 + z2) + z3);
    m[1] = a[1] + ((z0 + z2) + z3);
    m[2] = a[2] + ((z0 + z1) + z3);
    m[3] = a[0] * p.x + a[1] * p.y + a[2] * p.z + a[3];
    return m;
}

// q * identity, with the same value in every bit as the quaternion product: as for the matrix,
// each part is the parent's own plus the zeros of the others, signs kept (a - z is a + -z).
Quaternion TimesIdentity(const Quaternion& q) {
    const float zw = q.w * 0.0f, zx = q.x * 0.0f, zy = q.y * 0.0f, zz = q.z * 0.0f;
    return Quaternion(q.w + ((-zx + -zy) + -zz), q.x + ((zw + zy) + -zz), q.y + ((zw + zz) + -zx),
                      q.z + ((zw + zx) + -zy));
}

}  // namespace

void Transform::Recompute(const Transform* p) const {
    // Most transforms of a running crowd (the dots of its rows, the units on them) are offsets
    // only, recomputed every frame because their row moved: they skip building a local matrix and
    // most of the product.
    if (p && IsOffsetOnly(localRotation_, localScale_)) {
        world_ = TimesOffset(p->world_, localPosition_);
        worldRotation_ = glm::normalize(TimesIdentity(p->worldRotation_));
        dirty_ = false;
        inverseValid_ = false;
        return;
    }
    Matrix4 local = math::TRS(localPosition_, localRotation_, localScale_);
    if (p) {
        world_ = p->world_ * local;
        worldRotation_ = glm::normalize(p->worldRotation_ * localRotation_);
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
    }
    dirty_ = false;
    inverseValid_ = false;
}

const Matrix4& Transform::WorldToLocalCached() const {
    // This call must come before the flag is tested, because a recompute clears inverseValid_.
    const Matrix4& m = LocalToWorld();
    if (!inverseValid_) {
        inverse_ = glm::inverse(m);
        inverseValid_ = true;
    }
    return inverse_;
}

const Matrix4& Transform::LocalToWorld() const {
    Refresh();
    return world_;
}

// Writing the value a transform already has changes nothing, so it marks nothing: crowds and
// animated bodies set many transforms every frame, and most of a standing crowd's do not move.
void Transform::SetLocalPosition(const Vector3& p) {
    if (p == localPosition_)
        return;
    localPosition_ = p;
    MarkDirty();
}
void Transform::SetLocalRotation(const Quaternion& r) {
    // Normalized before the comparison, because the stored rotation is a unit quaternion.
    const Quaternion n = glm::normalize(r);
    if (n == localRotation_)
        return;
    localRotation_ = n;
    MarkDirty();
}
void Transform::SetLocalScale(const Vector3& s) {
    if (s == localScale_)
        return;
    localScale_ = s;
    MarkDirty();
}

Vector3 Transform::GetPosition() const {
    return Vector3(LocalToWorld()[3]);
}

Quaternion Transform::GetRotation() const {
    Refresh();
    return worldRotation_;
}

Vector3 Transform::GetLossyScale() const {
    Transform* p = GetParent();
    // Multiplied per axis up to the root on each call, not cached: a parent scale of 2 and a local
    // scale of 3 give 6.
    return p ? p->GetLossyScale() * localScale_ : localScale_;
}

void Transform::SetPosition(const Vector3& p) {
    Transform* parent = GetParent();
    SetLocalPosition(parent ? Vector3(parent->WorldToLocalCached() * Vector4(p, 1)) : p);
}

void Transform::SetRotation(const Quaternion& r) {
    Transform* parent = GetParent();
    SetLocalRotation(parent ? glm::inverse(parent->GetRotation()) * r : r);
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& r) {
    SetPosition(p);
    SetRotation(r);
}

void Transform::Translate(const Vector3& d, bool local) {
    // A local direction is rotated but not scaled, so a vector of length 1 moves the object one
    // world unit in both modes.
    SetPosition(GetPosition() + (local ? TransformDirection(d) : d));
}

void Transform::Rotate(const Vector3& degrees, bool local) {
    Quaternion q = math::Euler(degrees);
    if (local)
        SetLocalRotation(localRotation_ * q);
    else
        SetRotation(q * GetRotation());
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& up) {
    Vector3 d = worldPoint - GetPosition();
    // A target at the object's own position gives no direction, so the rotation is kept.
    if (glm::length(d) < 1e-6f)
        return;
    SetRotation(math::LookRotation(d, up));
}

int Transform::ChildCount() const {
    return static_cast<int>(GetGameObject()->Children().size());
}

Transform* Transform::GetChild(int index) const {
    auto& c = GetGameObject()->Children();
    if (index < 0 || index >= static_cast<int>(c.size()))
        return nullptr;
    return c[index]->GetTransform();
}

namespace {
// The list that owns the object: its parent's children, else the scene's roots, or nullptr when it
// has neither. The parent is asked first because a child can have a scene too.
std::vector<std::unique_ptr<GameObject>>* SiblingList(GameObject* go) {
    if (go->GetParent())
        return const_cast<std::vector<std::unique_ptr<GameObject>>*>(&go->GetParent()->Children());
    if (go->GetScene())
        return const_cast<std::vector<std::unique_ptr<GameObject>>*>(&go->GetScene()->Roots());
    return nullptr;
}
}  // namespace

int Transform::GetSiblingIndex() const {
    auto* list = SiblingList(GetGameObject());
    if (!list)
        return 0;
    for (std::size_t i = 0; i < list->size(); ++i)
        if ((*list)[i].get() == GetGameObject())
            return static_cast<int>(i);
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    auto* list = SiblingList(GetGameObject());
    if (!list)
        return;
    int from = GetSiblingIndex();
    int last = static_cast<int>(list->size()) - 1;
    // Out-of-range values are clamped to the first or last place.
    index = index < 0 ? 0 : (index > last ? last : index);
    if (from == index)
        return;
    auto item = std::move((*list)[from]);
    list->erase(list->begin() + from);
    // The index counts places after the removal: moving A from 0 to 2 in A B C D leaves B C D,
    // then gives B C A D.
    list->insert(list->begin() + index, std::move(item));
}

void Transform::SetAsLastSibling() {
    auto* list = SiblingList(GetGameObject());
    if (list)
        SetSiblingIndex(static_cast<int>(list->size()) - 1);
}

// An empty path gives this transform. The first child with a matching name is taken with no
// backtracking, so a second "Body" is not searched when the first has no "Head".
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (auto& c : cur->GetGameObject()->Children())
            if (c->GetName() == part) {
                next = c->GetTransform();
                break;
            }
        if (!next)
            return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

// A transform counts as its own child here, which lets SetParent reject itself as parent along
// with its descendants.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->GetParent())
        if (t == other)
            return true;
    return false;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    GameObject* go = GetGameObject();
    GameObject* newParent = parent ? parent->GetGameObject() : nullptr;
    if (newParent == go->GetParent())
        return;
    if (parent && parent->IsChildOf(this))
        return;  // would make a cycle

    Vector3 pos = GetPosition();
    Quaternion rot = GetRotation();
    Vector3 scale = GetLossyScale();
    bool wasActive = go->ActiveInHierarchy();
    const std::uint32_t oldParentVersion = GetParent() ? GetParent()->Refresh() : 0;
    // What the parent gives the subtree's activity and its scene, before and after: moving between
    // two active parents of one scene (a crowd's units stepping from row to row) changes neither,
    // and the subtree's cached answers stay right without walking it.
    Scene* const oldScene = go->GetScene();
    const bool oldTerm = go->GetParent() ? go->GetParent()->ActiveInHierarchy() : oldScene != nullptr;

    // Detach from the old place.
    std::unique_ptr<GameObject> owned;
    if (GameObject* old = go->GetParent()) {
        auto& list = old->children_;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->get() == go) {
                owned = std::move(*it);
                list.erase(it);
                break;
            }
    } else if (go->GetScene()) {
        owned = go->GetScene()->TakeRoot(go);
    }
    if (!owned)
        return;  // a template or an object not owned anywhere: leave it alone

    Scene* newScene = nullptr;
    bool newTerm = true;
    if (newParent) {
        newScene = newParent->scene_;
        newTerm = newParent->ActiveInHierarchy();
    } else {
        newScene = &World::Get().GetScene();
    }
    if (newScene == oldScene && newTerm == oldTerm) {
        go->parent_ = newParent;
        parent_ = newParent ? newParent->GetTransform() : nullptr;
    } else {
        go->LinkParent(newParent);
        go->SetSceneRecursive(newScene);
    }
    if (newParent)
        newParent->children_.push_back(std::move(owned));
    else
        World::Get().GetScene().AddRoot(std::move(owned));
    // The subtree's versions move on by exactly one, as for any other change: its own count makes
    // up for the difference between the old parent's version and the new one's.
    MarkDirty();
    const std::uint32_t newParentVersion = GetParent() ? GetParent()->Refresh() : 0;
    changes_ += oldParentVersion - newParentVersion;
    if (worldPositionStays) {
        SetPosition(pos);
        SetRotation(rot);
        Transform* p = GetParent();
        Vector3 ps = p ? p->GetLossyScale() : Vector3(1);
        SetLocalScale(Vector3(ps.x != 0 ? scale.x / ps.x : scale.x, ps.y != 0 ? scale.y / ps.y : scale.y,
                              ps.z != 0 ? scale.z / ps.z : scale.z));
    }
    bool nowActive = go->ActiveInHierarchy();
    if (wasActive != nowActive && World::Current())
        World::Current()->OnActivationChanged(*go, nowActive);
}

}  // namespace engine
