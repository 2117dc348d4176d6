/*
 * Runs a callback when a condition holds and hands the tested value back, so that calls can be
 * nested. It also turns vectors into log text.
 */
#include "game/utils/LogExtensions.h"

#include "game/utils/NumberText.h"

bool LogExtensions::If(bool b, const std::function<void()>& call) {
    // An unset std::function throws when called, hence the test.
    if (b && call)
        call();
    return b;
}

bool LogExtensions::Else(bool b, const std::function<void()>& call) {
    if (!b && call)
        call();
    return b;
}

engine::Vector3 LogExtensions::IfMagnitude(const engine::Vector3& v, float dist,
                                           const std::function<void()>& call) {
    // The two-argument overload decides, so a length equal to dist also triggers the call.
    if (call && IfMagnitude(v, dist))
        call();
    return v;
}

bool LogExtensions::IfMagnitude(const engine::Vector3& v, float dist) {
    return engine::math::Magnitude(v) <= dist;
}

std::string LogExtensions::Text(const engine::Vector3& v) {
    return "(" + NumberText::GeneralFloat(v.x) + ", " + NumberText::GeneralFloat(v.y) + ", " +
           NumberText::GeneralFloat(v.z) + ")";
}
