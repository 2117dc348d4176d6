// The shared conversions of the track and the crowd.
#include <gtest/gtest.h>

#include "game/track/Extension.h"
#include "support/TestSupport.h"

using engine::Vector3;

// Each case pairs an enum value with the vector it must give: forward and back lie on z, left and
// right on x.
TEST(Extension, ACrowdDirectionGivesItsUnitVectorAndAnUnknownOneNone) {
    using D = PlayerController::EDirection;
    struct Case {
        D direction;
        Vector3 expected;
    };
    // The casts of 4 and -1 stand for values that name no direction; they must fall through to the
    // zero vector.
    const Case cases[] = {
        {D::EForward, {0, 0, 1}}, {D::EBack, {0, 0, -1}},         {D::ELeft, {-1, 0, 0}},
        {D::ERight, {1, 0, 0}},   {static_cast<D>(4), {0, 0, 0}}, {static_cast<D>(-1), {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.direction));
        testsupport::ExpectNear(Extension::ToVector3(c.direction), c.expected);
    }
}

TEST(Extension, AnAxisGivesItsUnitVectorAndAnUnknownOneNone) {
    struct Case {
        int axes;
        Vector3 expected;
    };
    // Axes 0, 1 and 2 map to x, y and z; 3 and -1 lie just outside on either side.
    const Case cases[] = {{0, {1, 0, 0}}, {1, {0, 1, 0}}, {2, {0, 0, 1}}, {3, {0, 0, 0}}, {-1, {0, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axes);
        testsupport::ExpectNear(Extension::AxesToVector3(static_cast<Rotate::Axes>(c.axes)), c.expected);
    }
}
