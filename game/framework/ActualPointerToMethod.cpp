#include "game/framework/ActualPointerToMethod.h"

#include <exception>

#include "engine/core/Log.h"

MethodHandle MethodHandle::Of(const engine::MethodInfo& method) {
    MethodHandle h;
    const engine::MethodInfo* m = &method;
    std::memcpy(h._bytes, &m, sizeof m);
    h._class = nullptr;
    h._thunk = [](const unsigned char* bytes, void* self, const void* record) {
        const engine::MethodInfo* info;
        std::memcpy(&info, bytes, sizeof info);
        info->invokeRaw(self, record);
    };
    return h;
}

MethodHandle MethodHandle::Nothing() {
    MethodHandle h;
    h._thunk = [](const unsigned char*, void*, const void*) {};
    return h;
}

ActualPointerToMethod::ActualPointerToMethod(const void* identity, void* self, const engine::Object* object,
                                             MethodHandle info)
    : _info(info), _self(self), _obj(identity) {
    // An entry without a receiver or a method is kept (it still counts and unsubscribes) but calls
    // nothing: it gets the handler that does nothing, so delivery needs no test for it.
    if (!(identity && self && info))
        _info = MethodHandle::Nothing();
    if (object) {
        _slot = object->Slot();
        _generation = object->Generation();
    }
}

std::size_t signal_detail::CallRunGeneric(const ActualPointerToMethod* first,
                                          const ActualPointerToMethod* end, const void* record,
                                          const std::uint64_t*) {
    // Handlers of the type registry and the do-nothing one go entry by entry: theirs is not a
    // typed member function worth reading once for a run.
    (void)end;
    first->CallAll(record);
    return 1;
}

void ActualPointerToMethod::LogFailure() {
    engine::Log::Exception(std::current_exception(), "signal handler");
}
