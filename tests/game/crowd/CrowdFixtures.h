#pragma once
// A small level built around the crowd's pre-built objects, and a recorder of
// the bus.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/crowd/PlayerController.h"
#include "game/flow/FinishLevelHandler.h"
#include "game/framework/CameraControllerSignal.h"
#include "game/framework/EffectSignal.h"
#include "game/framework/SignalBus.h"
#include "game/framework/TargetGroupControllerSignal.h"
#include "game/framework/UnitSignal.h"
#include "game/framework/UnitsLineSignal.h"

namespace crowdtest {

/// Subscribes to the records the crowd fires and keeps them in order.
struct Recorder {
    std::vector<std::string> order;
    std::vector<TargetGroupControllerSignal> groups;
    std::vector<FinishLevelHandler::FinishSignal> finishes;
    std::vector<CameraControllerSignal> cameras;
    std::vector<engine::Ref<Unit>> units;

    void Attach(SignalBus& bus);
    void Clear();
    void OnEffect(const EffectSignal&) { order.push_back("Effect"); }
    void OnUnit(const UnitSignal& s) {
        order.push_back("Unit");
        units.push_back(s.unit);
    }
    void OnGroup(const TargetGroupControllerSignal& s) {
        order.push_back(s.isAdd ? "GroupAdd" : "GroupRemove");
        groups.push_back(s);
    }
    void OnLine(const UnitsLineSignal&) { order.push_back("UnitsLine"); }
    void OnCamera(const CameraControllerSignal& s) {
        order.push_back("Camera");
        cameras.push_back(s);
    }
    void OnFinish(const FinishLevelHandler::FinishSignal& s) {
        order.push_back("Finish");
        finishes.push_back(s);
    }
};

/// A world on the game's asset folder with a scene of the system object, the
/// crowd and, when given, more objects; the container has started (one frame
/// has run).
class CrowdTest : public ::testing::Test {
  protected:
    CrowdTest();
    ~CrowdTest() override;

    /// `crowdOverrides`: JSON array elements for the crowd's placement; `extra`:
    /// more objects after the crowd, `before`: objects between the system
    /// object and the crowd (they start before it).
    void Load(const std::string& crowdOverrides = "", const std::string& extra = "",
              const std::string& before = "");
    void Frame(int n = 1) { world.Run(n, 1.0f / 60.0f); }

    /// Listed units per row, front first.
    std::vector<int> RowCounts() const;
    UnitsLine& Row(std::size_t i) const { return *pc->UnitsLines().at(i).Get(); }
    /// The unit seated on a dot of a row, or nullptr.
    Unit* Seated(std::size_t row, int dot) const;
    /// Every unit listed in a row, front row first.
    std::vector<Unit*> CrowdUnits() const;
    /// Grows or shrinks the crowd to n units and lets a frame pass.
    void Resize(int n);
    /// A collision report of touching `other`, as physics would hand it to a handler.
    static engine::Collision Touch(engine::Component& other);

    engine::World world;
    std::shared_ptr<engine::ManualInput> input = std::make_shared<engine::ManualInput>();
    PlayerController* pc = nullptr;
    SignalBus* bus = nullptr;
    Recorder rec;
};

}  // namespace crowdtest
