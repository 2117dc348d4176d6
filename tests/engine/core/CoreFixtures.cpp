/*
 * Defines the journal that the recording behaviours write to and registers both fixture types, so
 * that scene files can set their fields and Invoke can find their methods by name.
 */
#include "CoreFixtures.h"

namespace coretest {
// Created on first use and kept until the process ends, so entries outlive a test unless it clears
// them.
std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}
// Matches only at position 0 and with the colon added, so "Update" does not pick up
// "FixedUpdate:x".
std::vector<std::string> Steps(const std::string& step) {
    std::vector<std::string> out;
    for (auto& e : Journal())
        if (e.rfind(step + ":", 0) == 0)
            out.push_back(e);
    return out;
}
}  // namespace coretest

// logUpdates is not registered, so tests set it directly on the component.
SWL_TYPE(coretest::Recorder, engine::Behaviour) {
    t.Field("tag", &coretest::Recorder::tag);
    t.Field("count", &coretest::Recorder::count);
    t.Field("speed", &coretest::Recorder::speed);
    t.Field("offset", &coretest::Recorder::offset);
    t.Field("target", &coretest::Recorder::target);
    t.Field("peer", &coretest::Recorder::peer);
    t.Field("peers", &coretest::Recorder::peers);
    t.Method("Bump", &coretest::Recorder::Bump);
    t.Method("Add", &coretest::Recorder::Add);
}
SWL_TYPE(coretest::Other, engine::Behaviour) {
    t.Field("value", &coretest::Other::value);
}
