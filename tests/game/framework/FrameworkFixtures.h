#pragma once
// Behaviours and records shared by the framework tests. Every hook and handler writes a line to
// one journal ("OnSyncStart:a", "marked:b", ...), so order tests compare lists.
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "game/flow/FinishLevelHandler.h"
#include "game/framework/InjectedMono.h"
#include "game/framework/MonoDI.h"
#include "game/framework/SignalBus.h"
#include "game/framework/SingleMono.h"

namespace fwtest {

std::vector<std::string>& Journal();
/// Journal lines that start with "prefix:".
std::vector<std::string> Lines(const std::string& prefix);
void Note(const std::string& line);

/// A record for bus tests.
struct Ping : ISignal {
    Ping() = default;
    explicit Ping(int v) : value(v) {}
    int value = 0;
};

/// Plain services of the system object; ServiceB derives from ServiceA.
class ServiceA : public engine::Behaviour {
    SWL_REFLECT(ServiceA);

  public:
    std::string tag;
};
class ServiceB : public ServiceA {
    SWL_REFLECT(ServiceB);
};

/// A component that the searches look for.
class Marker : public engine::Behaviour {
    SWL_REFLECT(Marker);

  public:
    std::string tag;
};

/// An injectable behaviour with one field per kind of mark, that journals its hooks and
/// subscribes FinishSignal both marked and typed.
class Probe : public InjectedMono {
    SWL_REFLECT(Probe);

  public:
    std::string tag = "?";
    bool fireInSyncStart = false;
    bool throwInSyncStart = false;

    engine::Ref<ServiceA> serviceA;             // In
    engine::Ref<ServiceB> serviceB;             // In
    engine::Ref<ServiceA> inAndGet;             // In and Get
    engine::Ref<Marker> got;                    // Get
    std::vector<engine::Ref<Marker>> gotAll;    // Get
    engine::Ref<Marker> child;                  // GetChild
    std::vector<engine::Ref<Marker>> children;  // GetChild
    engine::Ref<Marker> found;                  // Find
    std::vector<engine::Ref<Marker>> foundAll;  // Find

    SignalBus* Bus() const { return _signalBus; }
    std::vector<int> pings;

    void OnSyncStart() override;
    void OnSyncAfterStart() override;
    engine::Routine OnSyncLastCallRoutine() override;

    void OnFinishMarked(FinishLevelHandler::FinishSignal s);
    void OnFinishTyped(const FinishLevelHandler::FinishSignal& s);
    void OnPing(Ping p);
};

/// A behaviour whose list fields carry marks the container refuses; the base class has one too.
class ListBase : public InjectedMono {
    SWL_REFLECT(ListBase);

  public:
    engine::List<engine::Ref<Marker>> baseList;  // GetChild
    SignalBus* Bus() const { return _signalBus; }

    // Marked handlers: a private one (not visited from a subclass) and a protected one.
  protected:
    void OnPingProtected(Ping p) { Note("base-protected:" + std::to_string(p.value)); }

  private:
    void OnPingPrivate(Ping p) { Note("base-private:" + std::to_string(p.value)); }
};
class ListDerived : public ListBase {
    SWL_REFLECT(ListDerived);

  public:
    engine::List<engine::Ref<Marker>> ownList;   // Get
    engine::List<engine::Ref<Marker>> findList;  // Find
};

/// A single behaviour (lives outside the system object).
class SingleProbe : public SingleMono {
    SWL_REFLECT(SingleProbe);
};

/// A receiver of the injection of a single behaviour.
class WantsSingle : public InjectedMono {
    SWL_REFLECT(WantsSingle);

  public:
    engine::Ref<SingleProbe> single;  // In
};

/// Test base: a fresh world, quiet log, empty journal.
struct WorldTest {
    WorldTest() {
        Journal().clear();
        engine::Log::SetEcho(false);
    }
    ~WorldTest() { engine::Log::SetEcho(true); }
    engine::World world;
    static constexpr float kFrame = 1.0f / 60.0f;
};

}  // namespace fwtest
