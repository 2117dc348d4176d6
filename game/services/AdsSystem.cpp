#include "game/services/AdsSystem.h"

#include "engine/core/Log.h"
#include "game/services/FakeAdsProvider.h"

SWL_TYPE(AdsSystem, engine::Behaviour) {}

void AdsSystem::Awake() {
    if (!_adsProvider)
        Init();
}

void AdsSystem::Init() {
    _adsProvider = std::make_shared<FakeAdsProvider>();
    _adsProvider->Init();
}

bool AdsSystem::IsAvailable() {
    return _adsProvider && _adsProvider->IsAvailable();
}

void AdsSystem::ShowAds(std::function<void(bool)> onFinish) {
    if (_current)
        StopRoutine(_current);
    _current = {};
    if (!IsActiveAndEnabled()) {
        // A routine cannot run on an inactive service; the caller still hears that no ad ran.
        engine::Log::Warning("AdsSystem: ShowAds on an inactive service; no ad shown");
        if (onFinish)
            onFinish(false);
        return;
    }
    _current = StartRoutine(ShowAdsRoutine(std::move(onFinish)));
}

engine::Routine AdsSystem::ShowAdsRoutine(std::function<void(bool)> onFinish) {
    if (IsAvailable()) {
        // Keep the provider alive for the call even if another scene's service replaced it.
        std::shared_ptr<IAdsProvider> provider = _adsProvider;
        provider->ShowAds([onFinish](bool success) {
            if (onFinish)
                onFinish(success);
        });
    } else if (onFinish) {
        onFinish(false);
    }
    co_return;
}
