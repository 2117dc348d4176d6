#include "engine/cameras/CameraTargetGroup.h"

#include <algorithm>

#include "engine/cameras/VirtualCamera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

SWL_TYPE(engine::CameraTargetMember, void) {
    t.Field("target", &engine::CameraTargetMember::target);
    t.Field("weight", &engine::CameraTargetMember::weight);
    t.Field("radius", &engine::CameraTargetMember::radius);
}

SWL_TYPE(engine::CameraTargetGroup, engine::Component) {
    t.Field("members", &engine::CameraTargetGroup::members);
}

namespace engine {

void CameraTargetGroup::OnEnable() {
    auto& list = World::Get().GetSystem<CameraSystem>().groups;
    if (std::find(list.begin(), list.end(), this) == list.end())
        list.push_back(this);
}

void CameraTargetGroup::OnDisable() {
    if (World* w = World::Current())
        std::erase(w->GetSystem<CameraSystem>().groups, this);
}

void CameraTargetGroup::AddMember(Transform* t, float weight, float radius) {
    if (!t || FindMember(t) >= 0)
        return;
    CameraTargetMember m;
    m.target.Reset(t);
    m.weight = weight;
    m.radius = radius;
    members.push_back(m);
    framedAt_ = -1;
}

void CameraTargetGroup::RemoveMember(Transform* t) {
    const int i = FindMember(t);
    if (i >= 0)
        members.erase(members.begin() + i);
    framedAt_ = -1;
}

int CameraTargetGroup::FindMember(const Transform* t) const {
    if (!t)
        return -1;
    // By the stored pointer first: a big crowd's group has thousands of members, and testing each
    // one's liveness first would read a scattered slot table entry per member.
    for (std::size_t i = 0; i < members.size(); ++i)
        if (members[i].target.Raw() == t && members[i].target.IsAlive())
            return static_cast<int>(i);
    return -1;
}

bool CameraTargetGroup::IsEmpty() const {
    for (const auto& m : members)
        if (m.target && m.weight > 0)
            return false;
    return true;
}

Vector3 CameraTargetGroup::Center() const {
    Vector3 sum(0);
    float total = 0;
    for (const auto& m : members) {
        Transform* t = m.target.Get();
        if (!t || !(m.weight > 0))
            continue;
        sum += t->GetPosition() * m.weight;
        total += m.weight;
    }
    return total > 0 ? sum / total : GetTransform()->GetPosition();
}

Bounds CameraTargetGroup::GetBounds() const {
    Bounds b;
    bool any = false;
    for (const auto& m : members) {
        Transform* t = m.target.Get();
        if (!t || !(m.weight > 0))
            continue;
        const Vector3 p = t->GetPosition();
        const Vector3 r(std::max(0.0f, m.radius));
        const Bounds s{p - r, p + r};
        if (any)
            b.Encapsulate(s);
        else
            b = s;
        any = true;
    }
    if (!any) {
        const Vector3 p = GetTransform()->GetPosition();
        b = {p, p};
    }
    return b;
}

float CameraTargetGroup::BoundingRadius() const {
    const Vector3 c = Center();
    float r = 0;
    for (const auto& m : members) {
        Transform* t = m.target.Get();
        if (t && m.weight > 0)
            r = std::max(r, math::Distance(c, t->GetPosition()) + std::max(0.0f, m.radius));
    }
    return r;
}

void CameraTargetGroup::UpdateGroup() {
    std::erase_if(members, [](const CameraTargetMember& m) { return !m.target; });
    framedAt_ = -1;
    // One read of each member's position serves the centre and the radius alike.
    scratch_.clear();
    Vector3 sum(0);
    float total = 0;
    // The members' transforms are scattered over the heap; asking for them a few members ahead
    // overlaps their cache misses. The group is the first to read a moved crowd's poses in a
    // frame, so it pays for recomputing them.
    constexpr std::size_t kAhead = 6;
    const std::size_t n = members.size();
    for (std::size_t i = 0; i < std::min(kAhead, n); ++i)
        members[i].target.Raw()->PrefetchPose();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kAhead < n)
            members[i + kAhead].target.Raw()->PrefetchPose();
        // Halfway there, the member's own line has arrived and names its parent, whose pose the
        // member's recompute reads.
        if (i + kAhead / 2 < n)
            if (const Transform* p = members[i + kAhead / 2].target.Raw()->GetParent())
                p->PrefetchPose();
        const auto& m = members[i];
        if (!(m.weight > 0))
            continue;
        const Vector3 p = m.target.Get()->GetPosition();
        scratch_.emplace_back(p, std::max(0.0f, m.radius));
        sum += p * m.weight;
        total += m.weight;
    }
    if (!(total > 0))
        return;
    const Vector3 c = sum / total;
    float r = 0;
    for (const Vector4& s : scratch_)
        r = std::max(r, math::Distance(c, Vector3(s)) + s.w);
    GetTransform()->SetPosition(c);
    framedRadius_ = r;
    framedAt_ = Time::FrameCount();
}

float CameraTargetGroup::FramedRadius() const {
    return framedAt_ >= 0 && framedAt_ == Time::FrameCount() ? framedRadius_ : BoundingRadius();
}

}  // namespace engine
