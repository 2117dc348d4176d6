/*
 * Builds the points of a jump arc. GetPath gathers four control points and derives from speed and
 * distance how finely to sample; Bezier then walks each cubic group in steps of t and closes with
 * the final control point. CubicPoint evaluates a single point by repeated interpolation.
 */
#include "game/track/Trajectory.h"

#include <cstdint>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace {
// De Casteljau's scheme: three interpolations, then two, then one. For the values 0, 0, 10, 10 at
// t = 0.5 they give 0, 5, 10, then 2.5, 7.5, then 5.
engine::Vector3 CubicPoint(const engine::Vector3* p, float t) {
    using engine::math::Lerp;
    const engine::Vector3 a = Lerp(p[0], p[1], t), b = Lerp(p[1], p[2], t), c = Lerp(p[2], p[3], t);
    const engine::Vector3 d = Lerp(a, b, t), e = Lerp(b, c, t);
    return Lerp(d, e, t);
}
}  // namespace

std::vector<engine::Vector3> Trajectory::Bezier(const std::vector<engine::Vector3>& arr,
                                                int definition) const {
    return Bezier(arr, static_cast<float>(definition));
}

std::vector<engine::Vector3> Trajectory::Bezier(const std::vector<engine::Vector3>& arr, float definition) {
    std::vector<engine::Vector3> out;
    if (arr.empty())
        return out;
    const float h = 1.0f / definition;
    // Neighbouring groups share a control point, hence the step of 3. Fewer than four points form
    // no group, and only the last point is returned.
    for (std::size_t i = 0; i + 3 < arr.size(); i += 3) {
        float t = 0;
        int samples = 0;
        for (;;) {
            out.push_back(CubicPoint(&arr[i], t));
            // A negative or vanishing step would never pass 1: such a group keeps its start only.
            if (!(definition > 0))
                break;
            // With a definition of 4, t runs 0, 0.25, 0.5, 0.75, 1. The last sample is already the
            // end point, which is then appended once more. The test next == t catches a step too
            // small to change t, which would loop without progress.
            const float next = t + h;
            if (!(next <= 1.0f) || next == t)
                break;
            if (++samples >= kMaxSamplesPerGroup) {
                engine::Log::Warningf("Bezier: a definition of {} is cut to {} samples per curve", definition,
                                      kMaxSamplesPerGroup);
                break;
            }
            t = next;
        }
    }
    out.push_back(arr.back());
    return out;
}

std::vector<engine::Vector3> Trajectory::GetPath() const {
    const engine::Transform* landing = target.Get();
    if (!landing)
        return {};
    const engine::Vector3 p0 = GetTransform()->GetPosition();
    // A missing control point falls back to the nearer end of the curve; with both missing the
    // path is a straight line.
    const engine::Vector3 p1 = v2 ? v2->GetPosition() : p0;
    const engine::Vector3 p2 = v3 ? v3->GetPosition() : landing->GetPosition();
    const engine::Vector3 p3 = landing->GetPosition();
    // The fraction is dropped: a distance of 12.7 at _speed 3 gives 12 * 3 = 36 steps. Below a
    // distance of 1 the product is 0, and the path is just the start and the landing.
    const auto d = static_cast<std::int32_t>(engine::math::Distance(p0, p3));
    // A 32-bit product that wraps as such, rather than overflowing.
    const auto n =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(_speed) * static_cast<std::uint32_t>(d));
    return Bezier({p0, p1, p2, p3}, static_cast<float>(n));
}

SWL_TYPE(Trajectory, engine::Behaviour) {
    t.Field("v2", &Trajectory::v2);
    t.Field("v3", &Trajectory::v3);
    t.Field("target", &Trajectory::target);
    t.Field("_speed", &Trajectory::_speed);
}
