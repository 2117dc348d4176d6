/*
 * Wires a behaviour to its scene from the type registry: Inject fills marked fields, and the
 * subscribe pair connects marked methods to the bus. Both walk the class chain from the run-time
 * type up to its bases, converting the behaviour to each class's own pointer before touching its
 * members. Fields come from the caller's injection list, the behaviour's object, its descendants
 * or the loaded world, depending on the mark. A source that finds no usable type leaves the field
 * as it was.
 */
#include "game/framework/GeneralInstaller.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/framework/InjectedMono.h"
#include "game/framework/SignalBus.h"
#include "game/framework/TypeHelperExtensions.h"

namespace {

using engine::Component;
using engine::FieldInfo;
using engine::FieldShape;
using engine::TypeInfo;

// The first entry whose run-time type is exactly the declared type; none leaves the field alone.
void FillIn(const FieldInfo& field, void* self, const std::vector<Injection>& injection) {
    // An array or list is a type of its own that no entry has.
    if (field.shape == FieldShape::Array || field.shape == FieldShape::List || !field.elementType)
        return;
    // List order decides between entries of one type: the first match wins and later ones are
    // never reached.
    for (const Injection& entry : injection) {
        // Types are compared by address with no walk up the bases, so a field declared as
        // SingleMono does not receive a CameraHandler entry.
        if (entry.type != field.elementType)
            continue;
        if (entry.plain) {
            if (field.assignPlain)
                field.assignPlain(self, entry.plain);
        } else if (field.assignComponent) {
            // A service destroyed since the list was built is received as none.
            field.assignComponent(self, entry.component.Get());
        }
        return;
    }
}

void AssignSingle(const FieldInfo& field, void* self, Component* found) {
    if (field.assignComponent)
        field.assignComponent(self, found);
}

void AssignArray(const FieldInfo& field, void* self, const std::vector<Component*>& found) {
    if (field.assignArray)
        field.assignArray(self, found);
}

// The type searched for: the element type of an array, the declared type otherwise.
const TypeInfo* SearchedType(const FieldInfo& field) {
    // An array field's own type is the array, which no component has, so the search needs the type
    // of its elements.
    return field.shape == FieldShape::Array ? TypeHelperExtensions::GetEnumeratedType(field)
                                            : field.elementType;
}

void FillGet(const FieldInfo& field, void* self, engine::GameObject& go) {
    // Lists are refused with a logged error and the field keeps its value; only arrays and single
    // fields are filled.
    if (field.shape == FieldShape::List) {
        engine::Log::Error("No support for list");
        return;
    }
    const TypeInfo* type = SearchedType(field);
    // The registry search works on component types only, so a field of another type is skipped
    // silently.
    if (!type || !field.elementIsComponent)
        return;
    if (field.shape == FieldShape::Array)
        AssignArray(field, self, go.GetComponents(*type));
    else
        AssignSingle(field, self, go.GetComponent(*type));
}

void FillGetChild(const FieldInfo& field, void* self, engine::GameObject& go) {
    if (field.shape == FieldShape::List) {
        engine::Log::Error("Not support for list");
        return;
    }
    const TypeInfo* type = SearchedType(field);
    if (!type || !field.elementIsComponent)
        return;
    // A single field looks through inactive descendants too; an array takes active ones only.
    if (field.shape == FieldShape::Array)
        AssignArray(field, self, go.GetComponentsInChildren(*type, false));
    else
        AssignSingle(field, self, go.GetComponentInChildren(*type, true));
}

void FillFind(const FieldInfo& field, void* self) {
    if (field.shape == FieldShape::List) {
        engine::Log::Error("No support for list");
        return;
    }
    const TypeInfo* type = SearchedType(field);
    engine::World* world = engine::World::Current();
    // Unlike the searches on an object, this one needs a current world; without one the field is
    // left alone.
    if (!type || !field.elementIsComponent || !world)
        return;
    if (field.shape == FieldShape::Array)
        AssignArray(field, self, world->FindObjectsOfType(*type));
    else
        AssignSingle(field, self, world->FindObjectOfType(*type));
}

}  // namespace

void GeneralInstaller::Inject(InjectedMono* to, const std::vector<Injection>& injection) const {
    for (const TypeInfo* t = &to->GetType(); t; t = t->base) {
        if (t->fields.empty() || !t->fromComponent)
            continue;
        // The registered setters expect a pointer to the class that declares the field, which may
        // differ from the InjectedMono pointer, so it is converted anew for each class in the
        // chain.
        void* self = t->fromComponent(to);
        for (const FieldInfo& field : t->fields) {
            // In takes precedence: a field marked both In and Get is filled from the list only,
            // even when the list has no match. It also runs without the liveness test below, as it
            // does not search the behaviour's object.
            if (field.marks & engine::In) {
                FillIn(field, self, injection);
                continue;
            }
            // Searches of the scene make sense only for a behaviour that is still there.
            if (!engine::Alive(to))
                continue;
            // One search per field at most, in the order Get, GetChild, Find; a field with none of
            // these marks is untouched.
            if (field.marks & engine::Get)
                FillGet(field, self, *to->GetGameObject());
            else if (field.marks & engine::GetChild)
                FillGetChild(field, self, *to->GetGameObject());
            else if (field.marks & engine::Find)
                FillFind(field, self);
        }
    }
}

// Shared by subscribing and unsubscribing so that both visit the same methods; a filter added to
// only one of them would leave subscriptions behind.
template <class F>
void GeneralInstaller::EachSubMethod(InjectedMono* to, F&& f) {
    const TypeInfo* own = &to->GetType();
    for (const TypeInfo* t = own; t; t = t->base) {
        if (t->methods.empty() || !t->fromComponent)
            continue;
        void* self = t->fromComponent(to);
        for (const engine::MethodInfo& m : t->methods) {
            // A private method counts only on the behaviour's own class: with B derived from A, a
            // private handler of A is skipped for a B but used for a plain A.
            if (!m.sub || !m.invokeRaw || (m.isPrivate && t != own))
                continue;
            f(m, self);
        }
    }
}

void GeneralInstaller::SubscribeSignals(SignalBus& signalBus, InjectedMono* to) const {
    const engine::Object* object = to;
    EachSubMethod(to, [&](const engine::MethodInfo& m, void* self) {
        // The Object base serves as identity and as liveness source, while self is the pointer the
        // method is called on.
        signalBus.Sub(m.paramType, object, self, object, MethodHandle::Of(m));
    });
}

void GeneralInstaller::UnSubscribeSignals(SignalBus& signalBus, InjectedMono* to) const {
    const engine::Object* object = to;
    EachSubMethod(to, [&](const engine::MethodInfo& m, void*) {
        // The handle made here equals the one used to subscribe because it holds the address of
        // the same registry entry; a copied MethodInfo would not match.
        signalBus.UnSub(m.paramType, object, MethodHandle::Of(m));
    });
}
