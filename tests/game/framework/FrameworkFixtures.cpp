/*
 * Backs the framework tests with one journal of text lines, the hook and handler bodies that write
 * to it, and the type records of the fixtures. Probe subscribes OnFinishTyped by hand in
 * OnSyncStart, while OnFinishMarked and OnPing are listed as marked handlers in its record. The
 * order of the journal lines therefore shows which route delivered first. The records also carry
 * the In, Get, GetChild and Find marks of the fields.
 */
#include "FrameworkFixtures.h"

#include <stdexcept>

namespace fwtest {

// The vector is created at the first call and shared by all tests of the process, so WorldTest
// clears it before each one.
std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

// The search starts at index 0 and so tests the start of the line only. The colon makes the match
// exact: "OnSync" does not pick up "OnSyncStart:a".
std::vector<std::string> Lines(const std::string& prefix) {
    std::vector<std::string> out;
    for (auto& l : Journal())
        if (l.rfind(prefix + ":", 0) == 0)
            out.push_back(l);
    return out;
}

void Note(const std::string& line) {
    Journal().push_back(line);
}

void Probe::OnSyncStart() {
    Note("OnSyncStart:" + tag);
    // A throw leaves before the subscription below: the start is journalled, but OnFinishTyped is
    // never subscribed.
    if (throwInSyncStart)
        throw std::runtime_error("OnSyncStart of " + tag + " failed");
    _signalBus->Sub(this, &Probe::OnFinishTyped);
    if (fireInSyncStart)
        _signalBus->Fire(Ping(7));
}

void Probe::OnSyncAfterStart() {
    Note("OnSyncAfterStart:" + tag);
}

engine::Routine Probe::OnSyncLastCallRoutine() {
    // Written before the first suspension; "LastDone" follows once the wait for the next frame is
    // over.
    Note("Last:" + tag);
    co_await engine::NextFrame();
    Note("LastDone:" + tag);
}

void Probe::OnFinishMarked(FinishLevelHandler::FinishSignal s) {
    Note("marked:" + tag + (s.IsWin ? ":win" : ":loss"));
}

void Probe::OnFinishTyped(const FinishLevelHandler::FinishSignal& s) {
    Note("typed:" + tag + (s.IsWin ? ":win" : ":loss"));
}

void Probe::OnPing(Ping p) {
    pings.push_back(p.value);
    Note("ping:" + tag + ":" + std::to_string(p.value));
}

}  // namespace fwtest

using namespace fwtest;

SWL_TYPE(fwtest::ServiceA, engine::Behaviour) {
    t.Field("tag", &ServiceA::tag);
}
SWL_TYPE(fwtest::ServiceB, fwtest::ServiceA) {}
SWL_TYPE(fwtest::Marker, engine::Behaviour) {
    t.Field("tag", &Marker::tag);
}
SWL_TYPE(fwtest::Probe, InjectedMono) {
    t.Field("tag", &Probe::tag);
    t.Field("fireInSyncStart", &Probe::fireInSyncStart);
    t.Field("serviceA", &Probe::serviceA, engine::In);
    t.Field("serviceB", &Probe::serviceB, engine::In);
    t.Field("inAndGet", &Probe::inAndGet, engine::In | engine::Get);
    t.Field("got", &Probe::got, engine::Get);
    t.Field("gotAll", &Probe::gotAll, engine::Get);
    t.Field("child", &Probe::child, engine::GetChild);
    t.Field("children", &Probe::children, engine::GetChild);
    t.Field("found", &Probe::found, engine::Find);
    t.Field("foundAll", &Probe::foundAll, engine::Find);
    t.Sub("OnFinishMarked", &Probe::OnFinishMarked);
    t.Sub("OnPing", &Probe::OnPing);
}
SWL_TYPE(fwtest::ListBase, InjectedMono) {
    t.Field("baseList", &ListBase::baseList, engine::GetChild);
    t.Sub("OnPingProtected", &ListBase::OnPingProtected);
    t.Sub("OnPingPrivate", &ListBase::OnPingPrivate, true);
}
SWL_TYPE(fwtest::ListDerived, fwtest::ListBase) {
    t.Field("ownList", &ListDerived::ownList, engine::Get);
    t.Field("findList", &ListDerived::findList, engine::Find);
}
SWL_TYPE(fwtest::SingleProbe, SingleMono) {}
SWL_TYPE(fwtest::WantsSingle, InjectedMono) {
    t.Field("single", &WantsSingle::single, engine::In);
}
