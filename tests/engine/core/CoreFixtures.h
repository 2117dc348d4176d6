#pragma once
// Behaviours that record their lifecycle steps, shared by the core tests.
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"

namespace coretest {

using namespace engine;

/// Every step of every Recorder, in the order they ran: "Awake:a", "Start:b", ...
std::vector<std::string>& Journal();

class Recorder : public Behaviour {
    SWL_REFLECT(Recorder);

  public:
    std::string tag = "?";
    int count = 0;
    float speed = 1.5f;
    Vector3 offset{0};
    Ref<GameObject> target;
    Ref<Recorder> peer;
    std::vector<Ref<Recorder>> peers;
    bool logUpdates = false;

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        if (logUpdates)
            Note("Update");
    }
    void FixedUpdate() override {
        if (logUpdates)
            Note("FixedUpdate");
    }
    void LateUpdate() override {
        if (logUpdates)
            Note("LateUpdate");
    }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void Bump() { ++count; }
    void Add(int n) { count += n; }

  private:
    void Note(const char* step) { Journal().push_back(std::string(step) + ":" + tag); }
};

class Other : public Behaviour {
    SWL_REFLECT(Other);

  public:
    int value = 0;
};

/// Entries of the journal that start with a step name.
std::vector<std::string> Steps(const std::string& step);

}  // namespace coretest
