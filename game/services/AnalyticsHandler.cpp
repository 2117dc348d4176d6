/*
 * Passes level events to a provider list that is built on first need, either in Awake or by the
 * first event that goes out. Starts go straight through, while completion, failure and restart
 * share one gate that closes after the first of them.
 */
#include "game/services/AnalyticsHandler.h"

#include "game/services/GameAnalyticsProvider.h"

SWL_TYPE(AnalyticsHandler, engine::Behaviour) {}

void AnalyticsHandler::Awake() {
    _wasSentTransition = false;
    EnsureProviders();
}

void AnalyticsHandler::EnsureProviders() {
    // A caller may reach the service before its creation step (an inactive system object).
    if (_providersMade)
        return;
    _providersMade = true;
    _providers.clear();
    _providers.push_back(std::make_unique<GameAnalyticsProvider>());
}

void AnalyticsHandler::SetProviders(std::vector<std::unique_ptr<IAnalytics>> providers) {
    // Marks the list as made, so that a later Awake keeps these providers; even an empty list is
    // kept.
    _providersMade = true;
    _providers = std::move(providers);
}

void AnalyticsHandler::CustomEvent(const std::string&) {
    // Custom events are not forwarded.
}

void AnalyticsHandler::LevelStart(int index) {
    EnsureProviders();
    for (auto& p : _providers)
        p->LevelStart(index);
}

template <class F>
void AnalyticsHandler::Gated(F&& call) {
    if (_wasSentTransition)
        return;
    EnsureProviders();
    for (auto& p : _providers)
        call(*p);
    // Closed only after the loop, so an exception from a provider leaves the gate open.
    _wasSentTransition = true;
}

void AnalyticsHandler::LevelFinish(int index) {
    Gated([index](IAnalytics& p) { p.LevelFinish(index); });
}

void AnalyticsHandler::LevelFail(int index) {
    Gated([index](IAnalytics& p) { p.FailLevel(index); });
}

void AnalyticsHandler::Restart(int index) {
    Gated([index](IAnalytics& p) { p.Restart(index); });
}
