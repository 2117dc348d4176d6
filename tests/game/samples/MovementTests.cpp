// W/A/S/D moves the sample cubes: by injected services and by the input signal on the bus.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "SamplesFixture.h"
#include "engine/core/Transform.h"
#include "game/framework/MonoDI.h"
#include "game/samples/signals/InputSignalData.h"
#include "support/TestSupport.h"

namespace {

using engine::Key;
using engine::Vector3;

// A set of keys held together and the velocity they should give. Opposite keys cancel, and a
// diagonal such as W with D is (1, 1, 0), not scaled to length 1.
struct Held {
    const char* what;
    std::vector<Key> keys;
    Vector3 step;  // per second
};

// Makes GoogleTest print the short name of the case instead of the bytes of the struct.
void PrintTo(const Held& h, std::ostream* os) {
    *os << h.what;
}

// Every held direction counts, in world space: W up, S down, A left, D right.
const Held kCases[] = {
    {"W", {Key::W}, {0, 1, 0}},          {"S", {Key::S}, {0, -1, 0}},
    {"A", {Key::A}, {-1, 0, 0}},         {"D", {Key::D}, {1, 0, 0}},
    {"WD", {Key::W, Key::D}, {1, 1, 0}}, {"SA", {Key::S, Key::A}, {-1, -1, 0}},
    {"WS", {Key::W, Key::S}, {0, 0, 0}}, {"WASD", {Key::W, Key::A, Key::S, Key::D}, {0, 0, 0}},
    {"space", {Key::Space}, {0, 0, 0}},  {"none", {}, {0, 0, 0}},
};

class Movement : public samplestest::SampleSceneTest, public testing::WithParamInterface<Held> {
  protected:
    // Holds the keys for 30 frames, then lets go for 10 more, and returns how far each object
    // moved.
    std::vector<Vector3> Drive(const std::vector<const char*>& objects) {
        // One frame runs before the positions are read, so the scene has started and its set-up
        // doesn't count as movement.
        Tick();
        std::vector<Vector3> start;
        for (const char* name : objects)
            start.push_back(Object(name)->GetTransform()->GetPosition());
        for (Key k : GetParam().keys)
            Hold(k, true);
        // 30 frames are half a second, so W alone moves an object from its start by (0, 0.5, 0).
        Tick(30);
        for (Key k : GetParam().keys)
            Hold(k, false);
        // These frames must add nothing. The tests expect 30 frames of travel, so an object that
        // kept going after the release would come out too far.
        Tick(10);
        std::vector<Vector3> moved;
        // The result has the order of the names passed in; callers pick their object by that
        // index.
        for (std::size_t i = 0; i < objects.size(); ++i)
            moved.push_back(Object(objects[i])->GetTransform()->GetPosition() - start[i]);
        return moved;
    }
};

TEST_P(Movement, ByInjectionBothTheInjectedServiceAndTheSingleBehaviourMove) {
    Open("Injection");
    // Both objects are driven by the same key presses in one run, so the two ways of injecting are
    // compared under equal conditions.
    const auto moved = Drive({"Player", "PlayerSingle"});
    const Vector3 expected = GetParam().step * (30 * kFrame);
    testsupport::ExpectNear(moved[0], expected);
    testsupport::ExpectNear(moved[1], expected);
}

TEST_P(Movement, BySignalsTheCubeFollowsTheFiredDirections) {
    Open("Signals");
    const auto moved = Drive({"Player"});
    // The expected distance is the same as with injected services: one step for each held frame,
    // none lost or doubled on the way through the bus.
    testsupport::ExpectNear(moved[0], GetParam().step * (30 * kFrame));
}

// The key names become part of the test names, so each entry in the table needs its own.
INSTANTIATE_TEST_SUITE_P(Keys, Movement, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Held>& i) { return std::string(i.param.what); });

// Collects copies of the input signals in order of arrival, one entry for each signal fired.
struct Recorder {
    std::vector<samples::signals::InputSignalData> got;
    void On(samples::signals::InputSignalData d) { got.push_back(d); }
};

using SignalSample = samplestest::SampleSceneTest;

TEST_F(SignalSample, TheInputSignalIsFiredOnlyInFramesWithAKeyHeldAndCarriesEachDirection) {
    Open("Signals");
    Recorder rec;
    ASSERT_NE(MonoDI::Instance(), nullptr);
    MonoDI::Instance()->GetSignalBus().Sub(&rec, &Recorder::On);
    Tick(5);
    EXPECT_TRUE(rec.got.empty());

    Hold(Key::W, true);
    Hold(Key::A, true);
    Tick(3);
    // Three frames with two keys held give three signals, not six: W and A travel together in one
    // signal.
    ASSERT_EQ(rec.got.size(), 3u);
    EXPECT_TRUE(rec.got[0].IsUp);
    EXPECT_FALSE(rec.got[0].IsDown);
    EXPECT_FALSE(rec.got[0].IsRight);
    EXPECT_TRUE(rec.got[0].IsLeft);

    // Another held key still fires, with no direction set.
    Hold(Key::W, false);
    Hold(Key::A, false);
    Hold(Key::Space, true);
    // Space sets no direction, but a held key is enough to fire, so this frame adds a fourth
    // signal with all four flags false.
    Tick();
    ASSERT_EQ(rec.got.size(), 4u);
    EXPECT_FALSE(rec.got[3].IsUp || rec.got[3].IsDown || rec.got[3].IsRight || rec.got[3].IsLeft);

    Hold(Key::Space, false);
    Tick(5);
    // Still four: once no key is held, five more frames fire nothing.
    EXPECT_EQ(rec.got.size(), 4u);
}

using InjectionSample = samplestest::SampleSceneTest;

TEST_F(InjectionSample, TheRigidbodyMarkNamesItsObjectInTheLogBeforeTheFirstFrame) {
    Open("Injection");
    Tick();
    // The whole list of Info messages is compared, so a repeated mark or another line at that
    // level would fail as well.
    EXPECT_EQ(log.Messages(engine::LogLevel::Info), std::vector<std::string>{"Rigidbody Cube"});
}

}  // namespace
