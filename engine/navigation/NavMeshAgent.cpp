#include "engine/navigation/NavMeshAgent.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {

Vector3 Flat(const Vector3& v) {
    return Vector3(v.x, 0, v.z);
}

}  // namespace

void NavMeshAgent::OnEnable() {
    World::Get().GetSystem<NavigationSystem>().Add(*this);
}

// Uses lookups that may return null, so it also works when the world or its system is absent.
// Destination and path flag are kept, so an agent enabled again resumes its walk from rest.
void NavMeshAgent::OnDisable() {
    velocity_ = Vector3(0);
    if (World* w = World::Current())
        if (auto* s = w->FindSystem<NavigationSystem>())
            s->Remove(*this);
}

bool NavMeshAgent::SetDestination(const Vector3& target) {
    if (!IsActiveAndEnabled())
        return false;
    destination_ = target;
    hasPath_ = true;
    arrived_ = false;
    return true;
}

void NavMeshAgent::ResetPath() {
    hasPath_ = false;
}

// Height and stopping distance are ignored: from (0, 5, 0) to (3, 0, 4) gives 5.
float NavMeshAgent::GetRemainingDistance() const {
    if (!hasPath_)
        return 0;
    return glm::length(Flat(destination_ - GetTransform()->GetPosition()));
}

bool NavMeshAgent::Warp(const Vector3& position) {
    GetTransform()->SetPosition(position);
    velocity_ = Vector3(0);
    return true;
}

void NavMeshAgent::Advance(float dt) {
    if (dt <= 0)
        return;
    Transform& t = *GetTransform();
    Vector3 pos = t.GetPosition();
    Vector3 to = hasPath_ ? Flat(destination_ - pos) : Vector3(0);
    float dist = glm::length(to);
    float left = dist - _stoppingDistance;  // distance still to walk
    bool walking = hasPath_ && !isStopped_ && left > 1e-4f;

    // Acceleration in double: the largest float stands for "instant" and must not overflow.
    double accel = double(_acceleration);
    Vector3 desired(0);
    if (walking) {
        // Braking uses v = sqrt(2 * a * d), the highest speed that can still stop within the
        // distance left. With acceleration 8 that is 4 at 1 left and 2 at 0.25 left, and _speed
        // caps it.
        double want = _speed;
        if (_autoBraking)
            want = std::min(want, std::sqrt(2.0 * accel * double(left)));
        desired = to / dist * float(want);
    } else if (hasPath_ && left <= 1e-4f) {
        arrived_ = true;
    }
    float maxDelta = float(std::min(accel * dt, 1e30));
    velocity_ = math::MoveTowards(velocity_, desired, maxDelta);

    Vector3 step = velocity_ * dt;
    float stepLen = glm::length(step);
    // At velocity 3 and dt 0.02 the step is 0.06; with 0.05 left it is cut to 0.05, which prevents
    // overshooting.
    if (walking && stepLen >= left) {
        // This frame reaches the stopping point: stand on it and stop.
        step = to / dist * left;
        velocity_ = Vector3(0);
        arrived_ = true;
    }
    if (stepLen > 0 || walking) {
        t.SetPosition(Vector3(pos.x + step.x, pos.y, pos.z + step.z));
    }
    // Turn toward the motion.
    Vector3 face = glm::length(velocity_) > 1e-4f ? velocity_ : (walking ? to : Vector3(0));
    if (glm::length(face) > 1e-4f && _angularSpeed > 0) {
        Quaternion target = math::LookRotation(glm::normalize(face), Vector3(0, 1, 0));
        Quaternion cur = t.GetRotation();
        // q and -q are the same rotation, hence the absolute value; the cap at 1 keeps acos
        // defined after rounding.
        float dot = std::min(1.0f, std::fabs(glm::dot(cur, target)));
        float angle = 2.0f * std::acos(dot) * math::Rad2Deg;
        float maxTurn = _angularSpeed * dt;
        if (angle <= maxTurn || angle < 1e-3f)
            t.SetRotation(target);
        else
            t.SetRotation(glm::slerp(cur, target, maxTurn / angle));
    }
}

void NavigationSystem::Add(NavMeshAgent& a) {
    if (a.slot_ >= 0)
        return;
    a.slot_ = std::int32_t(agents_.size());
    agents_.push_back(&a);
}

// The last agent moves into the freed slot, so removal takes constant time but changes the order.
// slot_ is reset at the very end because the removed agent may itself be the last one and have its
// slot rewritten here.
void NavigationSystem::Remove(NavMeshAgent& a) {
    if (a.slot_ < 0)
        return;
    std::size_t slot = std::size_t(a.slot_);
    agents_[slot] = agents_.back();
    agents_[slot]->slot_ = std::int32_t(slot);
    agents_.pop_back();
    a.slot_ = -1;
}

void NavigationSystem::OnUpdate(float dt) {
    // Agents may be disabled by game code reacting to a move only on later frames; a copy keeps
    // this frame's walk safe all the same.
    std::vector<NavMeshAgent*> list = agents_;
    // The slot check skips agents removed earlier in this loop.
    for (NavMeshAgent* a : list)
        if (a->slot_ >= 0)
            a->Advance(dt);
    Separate(dt);
}

void NavigationSystem::Separate(float dt) {
    // Walking agents that overlap push each other apart by part of the overlap, at most their
    // speed's worth: a grid over the ground keeps it linear in the number of agents. Agents that
    // stand at their destination are not pushed, so a crowd settles on its places.
    const std::size_t n = agents_.size();
    if (n < 2)
        return;
    // Only walking agents are pushed: with none walking (a crowd standing on its places) there is
    // nothing to sort.
    float cell = 0;
    bool walking = false;
    for (NavMeshAgent* a : agents_) {
        cell = std::max(cell, a->_radius * 2);
        walking = walking || (a->_avoidance && !a->arrived_ && a->hasPath_);
    }
    if (cell <= 0 || !walking)
        return;
    cellKeys_.resize(n);
    order_.resize(n);
    std::vector<Vector3> pos(n);
    for (std::size_t i = 0; i < n; ++i) {
        pos[i] = agents_[i]->GetTransform()->GetPosition();
        auto cx = std::int64_t(std::floor(pos[i].x / cell)) + (1 << 30);
        auto cz = std::int64_t(std::floor(pos[i].z / cell)) + (1 << 30);
        cellKeys_[i] = (std::uint64_t(cx) << 32) | std::uint64_t(cz & 0xffffffff);
        order_[i] = std::uint32_t(i);
    }
    std::sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
        return cellKeys_[a] != cellKeys_[b] ? cellKeys_[a] < cellKeys_[b] : a < b;
    });
    std::vector<Vector3> push(n, Vector3(0));
    auto find = [&](std::uint64_t key) {
        auto it = std::lower_bound(order_.begin(), order_.end(), key,
                                   [&](std::uint32_t i, std::uint64_t k) { return cellKeys_[i] < k; });
        return std::size_t(it - order_.begin());
    };
    for (std::size_t i = 0; i < n; ++i) {
        NavMeshAgent* a = agents_[i];
        if (!a->_avoidance || a->arrived_ || !a->hasPath_)
            continue;
        std::uint64_t key = cellKeys_[i];
        // The three cells of one column across (dz = -1, 0, 1) have consecutive keys: one search
        // finds the first, and the sorted order runs on through the other two.
        for (int dx = -1; dx <= 1; ++dx) {
            const std::uint64_t column = key + (std::uint64_t(std::int64_t(dx)) << 32);
            const std::uint64_t first = column - 1, last = column + 1;
            for (std::size_t p = find(first); p < n && cellKeys_[order_[p]] <= last; ++p) {
                std::size_t j = order_[p];
                if (j == i || !agents_[j]->_avoidance)
                    continue;
                Vector3 d = Flat(pos[i] - pos[j]);
                float reach = a->_radius + agents_[j]->_radius;
                float len = glm::length(d);
                if (len >= reach)
                    continue;
                Vector3 dir = len > 1e-5f ? d / len : Vector3(i < j ? 1.0f : -1.0f, 0, 0);
                push[i] += dir * ((reach - len) * 0.5f);
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        float len = glm::length(push[i]);
        if (len <= 0)
            continue;
        float limit = agents_[i]->_speed * dt * 0.5f;
        Vector3 p = push[i] * (len > limit ? limit / len : 1.0f);
        agents_[i]->GetTransform()->SetPosition(pos[i] + p);
    }
}

}  // namespace engine

// Only tuning values are registered; run-time state such as velocity_ and slot_ is left out.
SWL_TYPE(engine::NavMeshAgent, engine::Component) {
    t.Field("_speed", &engine::NavMeshAgent::_speed);
    t.Field("_acceleration", &engine::NavMeshAgent::_acceleration);
    t.Field("_angularSpeed", &engine::NavMeshAgent::_angularSpeed);
    t.Field("_stoppingDistance", &engine::NavMeshAgent::_stoppingDistance);
    t.Field("_autoBraking", &engine::NavMeshAgent::_autoBraking);
    t.Field("_radius", &engine::NavMeshAgent::_radius);
    t.Field("_avoidance", &engine::NavMeshAgent::_avoidance);
}
