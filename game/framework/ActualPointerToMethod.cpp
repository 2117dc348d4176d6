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

ActualPointerToMethod::ActualPointerToMethod(const void* identity, void* self, const engine::Object* object,
                                             MethodHandle info)
    : _obj(identity), _self(self), _info(info), _callable(identity && self && info) {
    if (object) {
        _isSceneObject = true;
        _slot = object->Slot();
        _generation = object->Generation();
    }
}

void ActualPointerToMethod::LogFailure() {
    engine::Log::Exception(std::current_exception(), "signal handler");
}
