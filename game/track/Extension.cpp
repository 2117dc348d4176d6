/*
 * Stateless conversions: units to their transforms, and axis or direction values to unit vectors,
 * with the zero vector for values outside the known ones.
 */
#include "game/track/Extension.h"

#include "engine/core/Transform.h"
#include "game/crowd/Unit.h"

std::vector<engine::Transform*> Extension::ToArrayTransform(const std::vector<engine::Ref<Unit>>& list) {
    std::vector<engine::Transform*> out;
    out.reserve(list.size());
    // A missing unit still takes a slot, so out[i] always belongs to list[i]; callers must check
    // for null.
    for (const auto& u : list)
        out.push_back(u ? u->GetTransform() : nullptr);
    return out;
}

engine::Vector3 Extension::AxesToVector3(Rotate::Axes axes) {
    // Switches on the raw number, so the result depends on the order of the enumerators in
    // Rotate::Axes.
    switch (static_cast<int>(axes)) {
        case 0:
            return {1, 0, 0};
        case 1:
            return {0, 1, 0};
        case 2:
            return {0, 0, 1};
        default:
            return engine::Vector3(0);
    }
}

engine::Vector3 Extension::ToVector3(PlayerController::EDirection direction) {
    switch (direction) {
        case PlayerController::EDirection::EForward:
            return engine::math::Forward;
        case PlayerController::EDirection::EBack:
            return -engine::math::Forward;
        case PlayerController::EDirection::ELeft:
            return -engine::math::Right;
        case PlayerController::EDirection::ERight:
            return engine::math::Right;
    }
    return engine::Vector3(0);
}
