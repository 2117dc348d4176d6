/*
 * Checks small helpers: records that mirror engine vectors and quaternions, chainable condition
 * and logging functions, and a turn towards a target. The records are converted both ways, printed
 * and looked up in the type registry. The condition and logging helpers pass on a result so that
 * calls can be nested, which the tests check along with their side effects. Only the turning test
 * needs a world, since it works on a game object's transform.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "game/utils/LogExtensions.h"
#include "game/utils/LookAtMyTarget.h"
#include "game/utils/SerializableUtils.h"

using engine::Quaternion;
using engine::Vector3;

namespace {

TEST(SerializableUtils, ConversionsKeepEveryBit) {
    const Quaternion q(2.0f, -0.5f, 1e-30f, 3.25f);  // w, x, y, z: far from normalised
    // The engine constructor takes w first while the record's constructor takes it last, so each
    // field is checked by name to catch a shifted order.
    const SerializableUtils::SerializableQuaternion record = q;
    EXPECT_EQ(record.x, -0.5f);
    EXPECT_EQ(record.y, 1e-30f);
    EXPECT_EQ(record.z, 3.25f);
    EXPECT_EQ(record.w, 2.0f);
    const Quaternion back = record;
    EXPECT_EQ(std::memcmp(&back, &q, sizeof q), 0);

    const Vector3 v(1, std::numeric_limits<float>::denorm_min(), -0.0f);
    const SerializableUtils::SerializableVector3 rv = v;
    const Vector3 vb = rv;
    // Bytes are compared because == treats -0.0 and 0.0 as equal and would miss a lost sign.
    EXPECT_EQ(std::memcmp(&vb, &v, sizeof v), 0);

    const SerializableUtils::SerializableVector3 made(1, 2, 3);
    EXPECT_EQ(static_cast<Vector3>(made), Vector3(1, 2, 3));
}

TEST(SerializableUtils, TextForm) {
    EXPECT_EQ(SerializableUtils::SerializableVector3(1, 2.5f, -3).ToString(), "[1, 2.5, -3]");
    EXPECT_EQ(SerializableUtils::SerializableQuaternion(0, 0, 0, 1).ToString(), "[0, 0, 0, 1]");
    // Up to 7 significant digits, exponent form outside the fixed range.
    EXPECT_EQ(SerializableUtils::SerializableVector3(1.0f / 3, 123456789.0f, 0.0001f).ToString(),
              "[0.3333333, 1.234568E+08, 0.0001]");
    // These values sit at the switch to exponent form: 1234567 has seven digits and stays plain,
    // 1e7 has eight and does not; 0.0001 stays plain, 0.00001 does not.
    EXPECT_EQ(SerializableUtils::SerializableVector3(1e7f, 1234567.0f, 0.00001f).ToString(),
              "[1E+07, 1234567, 1E-05]");
}

TEST(SerializableUtils, RecordsAreRegistered) {
    // The registered name is the bare type name, without the enclosing SerializableUtils.
    const engine::TypeInfo* v = engine::TypeRegistry::Find("SerializableVector3");
    const engine::TypeInfo* q = engine::TypeRegistry::Find("SerializableQuaternion");
    // ASSERT stops the test here, before a null pointer is used below.
    ASSERT_NE(v, nullptr);
    ASSERT_NE(q, nullptr);
    EXPECT_NE(v->FindField("z"), nullptr);
    EXPECT_NE(q->FindField("w"), nullptr);
}

TEST(LogExtensions, IfAndElseRunExactlyOneAction) {
    for (bool flag : {true, false}) {
        int yes = 0, no = 0;
        // If() returns the flag it was given, which Else() then tests, so one of the two actions
        // runs and the flag comes out unchanged.
        const bool result = LogExtensions::Else(LogExtensions::If(flag, [&] { ++yes; }), [&] { ++no; });
        EXPECT_EQ(result, flag);
        EXPECT_EQ(yes, flag ? 1 : 0);
        EXPECT_EQ(no, flag ? 0 : 1);
    }
    // A null action is allowed even on the branch that would run it.
    EXPECT_TRUE(LogExtensions::If(true, nullptr));
    EXPECT_FALSE(LogExtensions::Else(false, nullptr));
}

TEST(LogExtensions, IfMagnitudeIncludesTheExactLength) {
    int calls = 0;
    const Vector3 v(3, 4, 0);
    // The length of (3, 4, 0) is exactly 5, so a limit of 5 counts as within and 4.99 does not.
    // With an action the vector is returned; without one, the answer as a bool.
    EXPECT_EQ(LogExtensions::IfMagnitude(v, 5, [&] { ++calls; }), v);
    EXPECT_EQ(calls, 1);
    LogExtensions::IfMagnitude(v, 4.99f, [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(LogExtensions::IfMagnitude(v, 5, nullptr), v);
    EXPECT_TRUE(LogExtensions::IfMagnitude(v, 5));
    EXPECT_FALSE(LogExtensions::IfMagnitude(v, 4.99f));
}

TEST(LogExtensions, LogWritesAndReturnsItsValue) {
    engine::Log::SetEcho(false);
    engine::LogCapture cap;
    const std::string text = "hello";
    EXPECT_EQ(LogExtensions::Log(text), text);
    EXPECT_STREQ(LogExtensions::Log("literal"), "literal");
    EXPECT_EQ(LogExtensions::Log(42), 42);
    LogExtensions::Log(SerializableUtils::SerializableVector3(1, 2, 3));
    // Echo is restored before the checks; the captured messages remain available.
    engine::Log::SetEcho(true);
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Info, "hello"));
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Info, "literal"));
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Info, "42"));
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Info, "[1, 2, 3]"));
}

TEST(LookAtMyTarget, TurnsByTheClampedFactor) {
    engine::World world;
    engine::Transform& t = *engine::GameObject::Create("looker")->GetTransform();
    // Off the origin, so that the direction must be target minus position. Using the target alone
    // would give about 84.8 degrees instead of 90, and the halfway check would fail.
    t.SetPosition({1, 0, 1});
    const Vector3 target(11, 0, 1);  // along +X from the looker: a quarter turn to the right

    LookAtMyTarget::LookAtThis(t, target, 0);
    EXPECT_NEAR(engine::math::Angle(t.GetRotation(), engine::math::Identity()), 0, 1e-3);
    // The factor 0 call left the rotation at identity, so half of the 90 degree turn is 45. The
    // next call starts from there and covers the rest.
    LookAtMyTarget::LookAtThis(t, target, 0.5f);
    EXPECT_NEAR(engine::math::Angle(t.GetRotation(), engine::math::Identity()), 45, 1e-2);
    LookAtMyTarget::LookAtThis(t, target, 7);  // clamped to 1: snaps
    EXPECT_NEAR(glm::dot(t.Forward(), Vector3(1, 0, 0)), 1, 1e-5);
}

}  // namespace
