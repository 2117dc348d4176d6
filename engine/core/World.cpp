/*
 * Runs the game: it advances time, calls the lifecycle steps of components, steps coroutines, and
 * creates and destroys objects and scenes. Tick is the centre: pending starts, fixed steps, input,
 * updates, late updates and rendering run in that order, and only then are queued destructions and
 * a requested scene change carried out. Enabling a component puts it in the per-frame lists and
 * the start queue, and disabling blanks its list entries, so the lists keep their indices until
 * CompactLists closes the gaps. Failures in game code are caught and logged so that the frame goes
 * on.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Assets.h"
#include "engine/core/Cloner.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"

namespace engine {
namespace {
// The most recently constructed world. A world's destructor clears it only if it still points to
// that world, so destroying an older one leaves a newer one current.
World* g_current = nullptr;

// Runs a lifecycle step of game code: a failure is logged and the frame goes on.
template <class F>
void Guarded(Component& c, const char* step, F&& f) {
    try {
        f();
    } catch (...) {
        // The text is put together only after a failure, so a step that succeeds pays nothing for
        // it.
        std::string where = std::string(step) + " of " + c.GetType().DisplayName() + " on '" +
                            (c.GetGameObject() ? c.GetGameObject()->GetName() : std::string("?")) + "'";
        Log::Exception(std::current_exception(), where);
    }
}
}  // namespace

// State of one started routine. routines_ owns it through a pointer, so its address holds while
// that vector grows or is compacted; routineById_ and running_ rely on this.
struct World::Record {
    std::uint64_t id = 0;
    Component* owner = nullptr;
    // Tells whether the owner still exists; Resume and EndRecord check it before they follow the
    // plain pointer above.
    Ref<Component> ownerRef;
    Routine::Handle top;
    // The handle that asked for the latest wait, equal to top until the first one. Completion is
    // judged by top, and it is top that gets destroyed.
    std::coroutine_handle<> resume;
    WaitKind kind = WaitKind::None;
    double until = 0;
    // Frame and fixed step in which the wait was asked for. A wait is due only in a later one, so
    // a frame wait asked in frame 10 resumes in frame 11 at the earliest.
    std::int64_t askedFrame = 0;
    std::int64_t askedStep = 0;
    std::function<bool()> cond;
    bool running = false;
    // Set once the routine is finished or stopped. Together with `running` it means that the frame
    // is still executing and has to be destroyed later, by Resume.
    bool ended = false;

    void DestroyFrame() {
        if (top) {
            top.destroy();
            // Clearing the handle makes a second call harmless.
            top = {};
        }
        // Also releases whatever the condition captured.
        cond = nullptr;
    }
};

const TimeState& Time::State() {
    // Lets code read the time before a world exists: it then sees default values.
    static TimeState none;
    return g_current ? g_current->GetTime() : none;
}

World::World(WorldSettings settings) : settings_(std::move(settings)), random_(settings_.seed) {
    time_.fixedDeltaTime = settings_.fixedDeltaTime;
    // An empty scene from the start, because Instantiate and the searches dereference scene_
    // without a check.
    scene_ = std::make_unique<Scene>("Untitled", "", -1);
    assets_ = std::make_unique<Assets>(settings_.assetRoot);
    g_current = this;
}

World::~World() {
    shuttingDown_ = true;
    // Comes first: OnDisable and OnDestroy of the components run in here and may still use assets,
    // systems and the current world.
    UnloadScene();
    for (auto& r : routines_)
        r->DestroyFrame();
    routines_.clear();
    routineById_.clear();
    assets_.reset();
    systems_.clear();
    systemIndex_.clear();
    if (g_current == this)
        g_current = nullptr;
}

World* World::Current() {
    return g_current;
}

World& World::Get() {
    // Unlike Current, which hands back nullptr, this is for callers that cannot go on without a
    // world.
    if (!g_current)
        throw std::logic_error("no world exists");
    return *g_current;
}

void World::AddSystem(std::unique_ptr<EngineSystem> s, std::type_index t) {
    EngineSystem* raw = s.get();
    systemIndex_[t] = raw;
    // upper_bound places a system after those of equal order: with orders 0, 10, 20 present, a new
    // 10 lands between 10 and 20. Equal orders therefore run in the order they were added.
    auto pos = std::upper_bound(
        systems_.begin(), systems_.end(), raw->Order(),
        [](int order, const std::unique_ptr<EngineSystem>& e) { return order < e->Order(); });
    systems_.insert(pos, std::move(s));
}

// ---------------------------------------------------------------- frames

void World::Run(int frames, float dt) {
    for (int i = 0; i < frames; ++i)
        Tick(dt);
}

namespace {
// Runs one phase over the systems in list order. A system that throws is logged by phase, and the
// ones after it still get their turn.
template <class F>
void EachSystem(std::vector<std::unique_ptr<EngineSystem>>& systems, const char* phase, F&& f) {
    // By index: a system may add another system while it runs.
    for (std::size_t i = 0; i < systems.size(); ++i) {
        try {
            f(*systems[i]);
        } catch (...) {
            Log::Exception(std::current_exception(), std::string("engine system, ") + phase);
        }
    }
}
}  // namespace

void World::Tick(float dt) {
    // Time does not run backwards: a negative step counts as zero.
    if (dt < 0)
        dt = 0;
    time_.frameCount++;
    time_.unscaledDeltaTime = dt;
    time_.unscaledTime += dt;
    // The cap applies before the scale. With dt 0.5, a maximum of 0.1 and a scale of 2, the game
    // advances by 0.2, while unscaledTime has taken the full 0.5.
    float d = std::min(dt, time_.maximumDeltaTime) * time_.timeScale;
    time_.deltaTime = d;
    time_.time += d;

    // Ahead of the fixed steps, because RunList passes over components that have not started.
    RunStarts();

    fixedAccumulator_ += d;
    const double step = time_.fixedDeltaTime;
    // Fixed steps catch up with game time: at a step of 0.02, a frame of 0.05 runs two and carries
    // about 0.01 over to the next frame. The small tolerance accepts a sum that rounding left just
    // under a full step, and the test for a positive step keeps a zero step from looping forever.
    while (step > 0 && fixedAccumulator_ + 1e-9 >= step) {
        fixedAccumulator_ -= step;
        time_.fixedStepCount++;
        time_.fixedTime += step;
        time_.inFixedStep = true;
        // Code that reads deltaTime inside a fixed step gets the step length; the frame's own
        // value is put back below.
        time_.deltaTime = time_.fixedDeltaTime;
        RunList(fixedList_, &Component::FixedUpdate);
        EachSystem(systems_, "fixed step", [&](EngineSystem& s) { s.OnFixedStep(time_.fixedDeltaTime); });
        ResumeRoutines(WaitKind::FixedStep);
        time_.inFixedStep = false;
        time_.deltaTime = d;
    }

    Input::Sample(time_.frameCount);
    EachSystem(systems_, "input", [](EngineSystem& s) { s.OnInput(); });
    // Again, for components enabled during the fixed steps or the input phase: they get Start
    // before their first Update, in this same frame.
    RunStarts();
    RunList(updateList_, &Component::Update);
    // After Update and before LateUpdate, so late steps see what the routines moved this frame.
    ResumeRoutines(WaitKind::Frame);
    EachSystem(systems_, "update", [&](EngineSystem& s) { s.OnUpdate(d); });
    RunList(lateList_, &Component::LateUpdate);
    EachSystem(systems_, "late update", [&](EngineSystem& s) { s.OnLateUpdate(d); });
    EachSystem(systems_, "render", [](EngineSystem& s) { s.OnRender(); });

    // Destroyed objects last until here, after rendering, so pointers taken earlier in the frame
    // stay usable through its steps.
    FinishDestructions();
    EachSystem(systems_, "end of frame", [](EngineSystem& s) { s.OnEndOfFrame(); });
    if (pendingScene_ >= 0) {
        int index = pendingScene_;
        // Reset before loading, so a scene change requested by code that runs during the load is
        // kept for the next frame.
        pendingScene_ = -1;
        LoadSceneNow(sceneList_[index], index);
    }
    CompactLists();
}

void World::RunList(std::vector<Component*>& list, void (Component::*step)()) {
    // Components enlisted during the walk are appended and take part from the next frame on.
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        // Null marks a component delisted since the last compaction, perhaps by an earlier step of
        // this very walk. One enabled too late for RunStarts waits for its Start.
        if (!c || !c->started_)
            continue;
        try {
            (c->*step)();
        } catch (...) {
            Log::Exception(std::current_exception(), "per-frame step of " + c->GetType().DisplayName() +
                                                         " on '" + c->GetGameObject()->GetName() + "'");
        }
    }
}

void World::RunStarts() {
    // The size is read again each time round, so a component enabled by another's Start is started
    // in this same pass.
    for (std::size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i].Get();
        if (!c)
            continue;
        // Cleared even if Start is not called now; otherwise enabling the component again would
        // not queue it.
        c->startQueued_ = false;
        if (c->started_ || !c->enabledCalled_)
            continue;  // disabled meanwhile: queued again on enable
        // Set before the call, so a Start that throws is not repeated and the component still gets
        // its per-frame steps.
        c->started_ = true;
        Guarded(*c, "Start", [&] { c->Start(); });
    }
    startQueue_.clear();
}

void World::CompactLists(bool always) {
    // Closing the holes keeps the order, so it rewrites the index of every component after the
    // first hole: done after each removal, a crowd that loses one unit now and then would touch
    // every component in the lists each time. RunList skips holes, so they may wait until they
    // are an eighth of the lists.
    const std::size_t listed = updateList_.size() + fixedList_.size() + lateList_.size();
    // The size counts the holes too: with 800 entries, 100 holes are left alone and 101 trigger
    // the compaction.
    if (listHoles_ > 0 && (always || listHoles_ * 8 > listed)) {
        auto compact = [](std::vector<Component*>& list, std::int32_t Component::*index) {
            std::size_t w = 0;
            for (std::size_t r = 0; r < list.size(); ++r)
                if (list[r]) {
                    list[w] = list[r];
                    // Delist blanks the entry at this index, so it has to follow the component to
                    // its new place.
                    list[w]->*index = static_cast<std::int32_t>(w);
                    ++w;
                }
            list.resize(w);
        };
        compact(updateList_, &Component::updateIndex_);
        compact(fixedList_, &Component::fixedIndex_);
        compact(lateList_, &Component::lateIndex_);
        listHoles_ = 0;
    }
    std::size_t w = 0;
    for (std::size_t r = 0; r < routines_.size(); ++r) {
        // A record that ended while its routine is still executing stays, since Resume goes on
        // using it after the routine suspends.
        if (routines_[r]->ended && !routines_[r]->running)
            continue;
        if (w != r)
            routines_[w] = std::move(routines_[r]);
        ++w;
    }
    routines_.resize(w);
}

// ---------------------------------------------------------------- lifecycle

void World::Enlist(Component& c) {
    // Index -1 means not listed, so enlisting twice adds no duplicate. The receives_ bits pick the
    // lists, and a component may be in all three.
    if ((c.receives_ & Component::kUpdate) && c.updateIndex_ < 0) {
        c.updateIndex_ = static_cast<std::int32_t>(updateList_.size());
        updateList_.push_back(&c);
    }
    if ((c.receives_ & Component::kFixedUpdate) && c.fixedIndex_ < 0) {
        c.fixedIndex_ = static_cast<std::int32_t>(fixedList_.size());
        fixedList_.push_back(&c);
    }
    if ((c.receives_ & Component::kLateUpdate) && c.lateIndex_ < 0) {
        c.lateIndex_ = static_cast<std::int32_t>(lateList_.size());
        lateList_.push_back(&c);
    }
}

// Blanks the entries instead of erasing them, so a list can be changed while RunList walks it.
// Repeating the call does nothing, as the indices are then -1.
void World::Delist(Component& c) {
    if (c.updateIndex_ >= 0)
        updateList_[c.updateIndex_] = nullptr, c.updateIndex_ = -1, ++listHoles_;
    if (c.fixedIndex_ >= 0)
        fixedList_[c.fixedIndex_] = nullptr, c.fixedIndex_ = -1, ++listHoles_;
    if (c.lateIndex_ >= 0)
        lateList_[c.lateIndex_] = nullptr, c.lateIndex_ = -1, ++listHoles_;
}

void World::CallAwake(Component& c) {
    if (c.awoken_)
        return;
    // Marked first, so Awake runs at most once even if it throws or leads back here.
    c.awoken_ = true;
    Guarded(c, "Awake", [&] { c.Awake(); });
}

// enabledCalled_ pairs each OnEnable with one OnDisable. All bookkeeping is done before OnEnable
// runs, so a component that disables itself there is taken out of the lists again correctly.
void World::CallEnable(Component& c) {
    if (c.enabledCalled_ || !c.enabled_ || c.IsDestroyPending())
        return;
    c.enabledCalled_ = true;
    Enlist(c);
    // started_ survives disabling, so a component enabled a second time gets OnEnable but no
    // second Start.
    if (!c.started_ && !c.startQueued_) {
        c.startQueued_ = true;
        startQueue_.emplace_back(&c);
    }
    Guarded(c, "OnEnable", [&] { c.OnEnable(); });
}

void World::CallDisable(Component& c) {
    if (!c.enabledCalled_)
        return;
    c.enabledCalled_ = false;
    Delist(c);
    Guarded(c, "OnDisable", [&] { c.OnDisable(); });
}

void World::OnComponentAdded(Component& c) {
    // On an inactive object nothing happens yet; ActivateRecursive makes up for it when the object
    // becomes active.
    if (!c.GetGameObject()->ActiveInHierarchy())
        return;
    CallAwake(c);
    // Awake may have deactivated the object.
    if (c.GetGameObject()->ActiveInHierarchy())
        CallEnable(c);
}

void World::OnEnabledChanged(Component& c) {
    if (!c.GetGameObject()->ActiveInHierarchy())
        return;
    if (c.enabled_) {
        CallAwake(c);
        CallEnable(c);
    } else {
        CallDisable(c);
    }
}

void World::ActivateRecursive(GameObject& go) {
    // By index and with re-checks: a step may add components or children, or deactivate.
    for (std::size_t i = 0; i < go.components_.size(); ++i) {
        if (!go.ActiveInHierarchy())
            return;
        Component& c = *go.components_[i];
        CallAwake(c);
        if (go.ActiveInHierarchy())
            CallEnable(c);
    }
    // Children follow after all components of their parent. A child switched off itself keeps its
    // whole branch inactive.
    for (std::size_t i = 0; i < go.children_.size(); ++i) {
        GameObject& child = *go.children_[i];
        if (child.activeSelf_ && go.ActiveInHierarchy())
            ActivateRecursive(child);
    }
}

void World::DeactivateRecursive(GameObject& go) {
    for (std::size_t i = 0; i < go.components_.size(); ++i) {
        Component& c = *go.components_[i];
        CallDisable(c);
        // Deactivating an object ends its routines, whereas disabling just a component goes
        // through CallDisable alone and leaves them running.
        StopAllRoutines(c);
    }
    for (std::size_t i = 0; i < go.children_.size(); ++i) {
        GameObject& child = *go.children_[i];
        if (child.activeSelf_)
            DeactivateRecursive(child);
    }
}

void World::OnActivationChanged(GameObject& go, bool nowActive) {
    if (nowActive)
        ActivateRecursive(go);
    else
        DeactivateRecursive(go);
}

void World::ActivateTree(GameObject& root) {
    if (root.ActiveInHierarchy())
        ActivateRecursive(root);
}

// ---------------------------------------------------------------- destruction

void World::MarkPending(GameObject& go) {
    // The whole subtree is marked at once though only its root is queued: a later Destroy of a
    // child returns early, and CallEnable refuses its components.
    static_cast<Object&>(go).destroyPending_ = true;
    for (auto& c : go.Components())
        static_cast<Object&>(*c).destroyPending_ = true;
    for (auto& ch : go.Children())
        MarkPending(*ch);
}

void World::Destroy(Object* object) {
    if (!object || object->destroyPending_)
        return;
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        if (!go->GetScene()) {
            Log::Warning("Destroy of a pre-built template ignored: '" + go->GetName() + "'");
            return;
        }
        MarkPending(*go);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        if (dynamic_cast<Transform*>(c)) {
            Log::Error("a Transform cannot be destroyed apart from its object '" +
                       c->GetGameObject()->GetName() + "'");
            return;
        }
        object->destroyPending_ = true;
    } else {
        object->destroyPending_ = true;
    }
    // Only queued here; FinishDestructions does the work at the end of the frame.
    destroyQueue_.emplace_back(object);
}

void World::FinishDestructions() {
    // OnDestroy may ask for more destructions; they complete in this same pass.
    for (int round = 0; round < 64 && !destroyQueue_.empty(); ++round) {
        // The queue is taken out before the walk because OnDestroy may append to it. After 64
        // rounds, whatever is left waits for the next frame, so objects that keep creating and
        // destroying others cannot hang this one.
        auto queue = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& r : queue)
            if (Object* o = r.Get())
                DestroyNow(o);
    }
}

// Ends routines and calls OnDestroy, parents before children, but frees nothing; the callers
// release the memory. A component that was never awake gets no OnDestroy.
void World::DestroyObjectTree(GameObject& go) {
    for (std::size_t i = 0; i < go.components_.size(); ++i) {
        Component& c = *go.components_[i];
        StopAllRoutines(c);
        if (c.awoken_)
            Guarded(c, "OnDestroy", [&] { c.OnDestroy(); });
    }
    for (std::size_t i = 0; i < go.children_.size(); ++i)
        DestroyObjectTree(*go.children_[i]);
}

void World::DestroyNow(Object* object) {
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        if (go->ActiveInHierarchy())
            DeactivateRecursive(*go);
        DestroyObjectTree(*go);
        // Holds the tree once it is unlinked from its parent or scene, so that DelistTree can
        // blank its list entries before the memory goes.
        std::unique_ptr<GameObject> owned;
        if (GameObject* parent = go->parent_) {
            auto& list = parent->children_;
            for (auto it = list.begin(); it != list.end(); ++it)
                if (it->get() == go) {
                    owned = std::move(*it);
                    list.erase(it);
                    break;
                }
        } else if (go->scene_) {
            owned = go->scene_->TakeRoot(go);
        }
        // Nothing outside the tree changes activity, and the tree itself is going away.
        DelistTree(*go);
        owned.reset();
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        GameObject* go = c->gameObject_;
        CallDisable(*c);
        StopAllRoutines(*c);
        if (c->awoken_)
            Guarded(*c, "OnDestroy", [&] { c->OnDestroy(); });
        Delist(*c);
        auto& list = go->components_;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->get() == c) {
                // Frees the component, so its routines and list entries have to be gone by now.
                list.erase(it);
                break;
            }
    }
}

void World::DelistTree(GameObject& root) {
    // Components of a tree that is going away leave the per-frame lists, inactive ones included.
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        for (auto& c : g->components_)
            Delist(*c);
        for (auto& ch : g->children_)
            stack.push_back(ch.get());
    }
}

// ---------------------------------------------------------------- scenes

void World::UnloadScene() {
    // Systems hear of it first, while the scene's objects still exist.
    EachSystem(systems_, "scene unloading", [](EngineSystem& s) { s.OnSceneUnloading(); });
    destroyQueue_.clear();
    if (scene_) {
        // Separate passes over the roots: the OnDisable calls for all trees come before the first
        // OnDestroy, so an OnDisable can still reach objects of other trees.
        for (auto& root : scene_->roots_)
            if (root->ActiveInHierarchy())
                DeactivateRecursive(*root);
        for (auto& root : scene_->roots_)
            DestroyObjectTree(*root);
        for (auto& root : scene_->roots_)
            DelistTree(*root);
        scene_->roots_.clear();
    }
    startQueue_.clear();
    // Forced, since the lists are now mostly holes; this also drops the records of ended routines.
    CompactLists(true);
}

Scene& World::NewScene(const std::string& name) {
    UnloadScene();
    scene_ = std::make_unique<Scene>(name, "", -1);
    return *scene_;
}

bool World::LoadSceneNow(const std::string& path, int buildIndex) {
    UnloadScene();
    std::string name = path;
    // "Levels/Forest.v2.scene" gives "Forest.v2": the folder goes first, so a dot in a folder name
    // does no harm, then the text from the last dot on.
    if (auto slash = name.find_last_of('/'); slash != std::string::npos)
        name = name.substr(slash + 1);
    if (auto dot = name.find_last_of('.'); dot != std::string::npos)
        name = name.substr(0, dot);
    scene_ = std::make_unique<Scene>(name, path, buildIndex);
    SceneLoader loader(*assets_);
    bool ok = loader.LoadScene(path, *scene_);
    sceneLoadErrors_ = loader.Errors();
    // Called even if loading failed; the result and sceneLoadErrors_ tell the difference.
    if (onSceneLoaded)
        onSceneLoaded(*scene_);
    return ok;
}

bool World::LoadSceneList() {
    // Read into a local list, so a failure leaves the previous one in place.
    std::vector<std::string> list;
    if (!SceneLoader::ReadSceneList(*assets_, list))
        return false;
    sceneList_ = std::move(list);
    return true;
}

bool World::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(sceneList_.size())) {
        Log::Errorf("scene index {} is not in the scene list ({} scenes)", buildIndex, sceneList_.size());
        return false;
    }
    // Only notes the request. Tick loads the scene at the end of the frame, and of several
    // requests in one frame the last wins.
    pendingScene_ = buildIndex;
    return true;
}

// ---------------------------------------------------------------- objects

GameObject* World::Instantiate(const GameObject& original, Transform* parent) {
    Cloner cloner;
    GameObject* clone = cloner.Clone(original, parent ? parent->GetGameObject() : nullptr, *scene_);
    ActivateTree(*clone);
    return clone;
}

GameObject* World::Instantiate(const GameObject& original, const Vector3& position,
                               const Quaternion& rotation, Transform* parent) {
    // The pose is set before the clone's lifecycle runs, so its Awake already sees it.
    Cloner cloner;
    GameObject* clone = cloner.Clone(original, parent ? parent->GetGameObject() : nullptr, *scene_);
    // A world pose, even when a parent is given.
    clone->GetTransform()->SetPositionAndRotation(position, rotation);
    ActivateTree(*clone);
    return clone;
}

Component* World::InstantiateComponent(const Component& original, Transform* parent) {
    Cloner cloner;
    GameObject* clone =
        cloner.Clone(*original.GetGameObject(), parent ? parent->GetGameObject() : nullptr, *scene_);
    // Clones the whole object, then uses the cloner's map from originals to copies to find the
    // counterpart of the given component.
    Component* match = static_cast<Component*>(cloner.Map().Lookup(&original));
    ActivateTree(*clone);
    return match;
}

namespace {
void CollectAll(const GameObject& go, const TypeInfo& type, bool includeInactive,
                std::vector<Component*>& out) {
    // The walk comes down from a root, so stopping at an object that is switched off skips its
    // whole branch, just as inactivity is inherited.
    if (!includeInactive && !go.ActiveSelf())
        return;
    for (auto& c : go.Components())
        if (c->GetType().IsA(&type))
            out.push_back(c.get());
    for (auto& ch : go.Children())
        CollectAll(*ch, type, includeInactive, out);
}
// Depth first, so a match deep under an earlier sibling wins over a later sibling. Inactive
// branches are not searched.
GameObject* FindByName(GameObject& go, std::string_view name) {
    if (!go.ActiveSelf())
        return nullptr;
    if (go.GetName() == name)
        return &go;
    for (auto& ch : go.Children())
        if (GameObject* f = FindByName(*ch, name))
            return f;
    return nullptr;
}
}  // namespace

std::vector<Component*> World::FindObjectsOfType(const TypeInfo& type, bool includeInactive) const {
    std::vector<Component*> out;
    for (auto& root : scene_->Roots())
        CollectAll(*root, type, includeInactive, out);
    return out;
}

Component* World::FindObjectOfType(const TypeInfo& type, bool includeInactive) const {
    auto all = FindObjectsOfType(type, includeInactive);
    return all.empty() ? nullptr : all.front();
}

GameObject* World::Find(std::string_view name) const {
    for (auto& root : scene_->Roots())
        if (GameObject* f = FindByName(*root, name))
            return f;
    return nullptr;
}

// ---------------------------------------------------------------- routines

RoutineHandle World::StartRoutine(Component& owner, Routine routine) {
    if (!routine.Valid())
        return {};
    // Only the object has to be active; a disabled component may start routines.
    if (!owner.GetGameObject()->ActiveInHierarchy() || owner.IsDestroyPending()) {
        Log::Error("Routine couldn't be started because the object '" + owner.GetGameObject()->GetName() +
                   "' is inactive");
        return {};
    }
    auto rec = std::make_unique<Record>();
    Record& r = *rec;
    r.id = nextRoutineId_++;
    r.owner = &owner;
    r.ownerRef.Reset(&owner);
    r.top = routine.Release();
    r.resume = r.top;
    // Registered everywhere before the first resume, because the routine runs up to its first wait
    // inside this call and may stop itself there.
    routines_.push_back(std::move(rec));
    routineById_[r.id] = &r;
    owner.routineIds_.push_back(r.id);
    Resume(r);
    // If the routine has already finished, its id is no longer known and stopping it does nothing.
    return RoutineHandle{r.id};
}

void World::Resume(Record& r) {
    // Saved because a routine may start another while it runs, which nests this call; waits asked
    // for afterwards must go to the outer record again.
    Record* previous = running_;
    running_ = &r;
    r.running = true;
    // A routine that suspends without asking for a wait keeps this kind and is not resumed by
    // ResumeRoutines.
    r.kind = WaitKind::None;
    r.resume.resume();
    r.running = false;
    running_ = previous;
    bool finished = !r.top || r.top.done();
    // Read before EndRecord, which destroys the frame that holds the promise.
    if (finished && r.top && r.top.promise().failure) {
        std::string where = "routine of " + (r.ownerRef ? r.owner->GetType().DisplayName() + " on '" +
                                                              r.owner->GetGameObject()->GetName() + "'"
                                                        : std::string("a destroyed component"));
        Log::Exception(r.top.promise().failure, where);
    }
    if (finished || r.ended)
        EndRecord(r);
}

// May run twice for one routine: a routine that stops itself is unregistered at once, and Resume
// calls again after it has suspended to destroy the frame.
void World::EndRecord(Record& r) {
    if (!r.ended) {
        r.ended = true;
        routineById_.erase(r.id);
        if (r.ownerRef) {
            auto& ids = r.owner->routineIds_;
            for (std::size_t i = 0; i < ids.size(); ++i)
                if (ids[i] == r.id) {
                    // The order of the ids does not matter, so the last one fills the gap.
                    ids[i] = ids.back();
                    ids.pop_back();
                    break;
                }
        }
    }
    // A routine that ends itself while it runs is destroyed once it has suspended.
    if (!r.running)
        r.DestroyFrame();
}

void detail::SetWait(std::coroutine_handle<> h, WaitKind kind, double seconds) {
    World* w = World::Current();
    if (!w || !w->running_)
        throw std::logic_error("a routine wait was awaited outside a started routine");
    World::Record& r = *w->running_;
    r.resume = h;
    r.kind = kind;
    // Counted in scaled game time: 2.5 seconds asked at time 10 are over in the first frame with
    // time at or past 12.5, which at half speed takes 5 real seconds.
    r.until = w->time_.time + seconds;
    r.askedFrame = w->time_.frameCount;
    r.askedStep = w->time_.fixedStepCount;
}

void detail::SetWaitCondition(std::coroutine_handle<> h, std::function<bool()> cond) {
    // First, because it throws when no routine is running, which makes the access to running_
    // below valid.
    SetWait(h, WaitKind::Condition, 0);
    World::Current()->running_->cond = std::move(cond);
}

void World::ResumeRoutines(WaitKind phase) {
    // A stopped clock holds every routine where it is: routines step the game's state frame by
    // frame (a jump's arc, a turn), so letting frames pass while time does not would move it on.
    if (time_.timeScale <= 0)
        return;
    // Routines started during this pass have already run up to their first wait, so they are left
    // for the next one.
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Record& r = *routines_[i];
        if (r.ended || r.running)
            continue;
        bool due = false;
        if (phase == WaitKind::FixedStep) {
            // A wait asked in FixedUpdate of step 7 is not met by the pass that closes step 7, but
            // by that of step 8.
            due = r.kind == WaitKind::FixedStep && r.askedStep < time_.fixedStepCount;
        } else if (r.askedFrame < time_.frameCount) {
            switch (r.kind) {
                case WaitKind::Frame:
                    due = true;
                    break;
                case WaitKind::Seconds:
                    due = time_.time >= r.until;
                    break;
                case WaitKind::Condition:
                    try {
                        due = r.cond();
                    } catch (...) {
                        Log::Exception(std::current_exception(), "routine wait condition");
                        // A condition that throws ends its routine, as it would otherwise fail
                        // again every frame.
                        EndRecord(r);
                        continue;
                    }
                    break;
                default:
                    break;
            }
        }
        if (due)
            Resume(r);
    }
}

void World::StopRoutine(Component& owner, RoutineHandle handle) {
    auto it = routineById_.find(handle.id);
    // A finished routine, or one that belongs to another component, is left alone.
    if (it == routineById_.end() || it->second->owner != &owner)
        return;
    EndRecord(*it->second);
}

void World::StopAllRoutines(Component& owner) {
    // By the owner's own list: a scene unload stops every component's routines, and walking all
    // routines for each component would make that quadratic.
    while (!owner.routineIds_.empty()) {
        auto it = routineById_.find(owner.routineIds_.back());
        if (it == routineById_.end()) {
            owner.routineIds_.pop_back();
            continue;
        }
        // Takes the id off the owner's list, which is what brings this loop to an end.
        EndRecord(*it->second);
    }
}

std::size_t World::RoutineCount() const {
    // Counts routines not yet ended; routines_ may hold ended records until the next compaction.
    return routineById_.size();
}

// ---------------------------------------------------------------- component shortcuts

Component::~Component() = default;

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    // Counts the switches from off to on, even while the object is inactive or no world exists.
    if (enabled)
        ++enablings_;
    if (World::Current() && gameObject_)
        World::Current()->OnEnabledChanged(*this);
}

bool Component::IsActiveAndEnabled() const {
    // Turns false as soon as Destroy is called, although the object lasts until the end of the
    // frame.
    return enabled_ && gameObject_ && gameObject_->ActiveInHierarchy() && !IsDestroyPending();
}

RoutineHandle Component::StartRoutine(Routine routine) {
    return World::Get().StartRoutine(*this, std::move(routine));
}
void Component::StopRoutine(RoutineHandle handle) {
    if (World::Current())
        World::Current()->StopRoutine(*this, handle);
}
void Component::StopAllRoutines() {
    if (World::Current())
        World::Current()->StopAllRoutines(*this);
}

bool Component::Invoke(const std::string& method, const MethodArg& arg) {
    const MethodInfo* m = type_ ? type_->FindMethod(method) : nullptr;
    if (!m || !m->invoke) {
        Log::Errorf("{} has no method '{}' callable by name", type_ ? type_->DisplayName() : "component",
                    method);
        return false;
    }
    // The method may come from a base class, and `invoke` takes a void*, so the pointer is first
    // converted to the class that declares the method; with several bases the address can differ.
    void* self = m->owner->fromComponent ? m->owner->fromComponent(this) : this;
    m->invoke(self, arg);
    return true;
}

}  // namespace engine
