/*
 * Reports success inside the call itself; an empty callback is accepted.
 */
#include "game/services/FakeAdsProvider.h"

void FakeAdsProvider::ShowAds(std::function<void(bool)> onFinish) {
    if (onFinish)
        onFinish(true);
}
