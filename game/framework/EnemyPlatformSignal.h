#pragma once
#include "engine/core/Object.h"
#include "game/framework/ISignal.h"

class EnemyPlatform;  // game/track/EnemyPlatform.h

/// An enemy platform's fight begins (true) or the platform is beaten (false).
struct EnemyPlatformSignal : ISignal {
    EnemyPlatformSignal() = default;
    EnemyPlatformSignal(bool isStart, engine::Ref<EnemyPlatform> platform)
        : isStart(isStart), platform(platform) {}

    bool isStart = false;
    engine::Ref<EnemyPlatform> platform;
};
