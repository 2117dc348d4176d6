/*
 * Runs the opening as a routine spread over several frames. Start only launches it; after one
 * frame it starts the services and sets the shadows, and after another it sets the frame rate and
 * asks the scene progression for the level. The load comes last, so services and settings are in
 * place before a level begins.
 */
#include "game/flow/FirstScene.h"

#include "engine/core/GameObject.h"
#include "engine/platform/Application.h"
#include "engine/platform/Attribution.h"
#include "engine/platform/FacebookSdk.h"
#include "engine/platform/GameAnalytics.h"
#include "engine/platform/PublisherAnalytics.h"
#include "engine/platform/ServiceSettings.h"
#include "game/flow/SceneProgression.h"

SWL_TYPE(FirstScene, InjectedMono) {}

void FirstScene::Start() {
    StartRoutine(Opening());
}

engine::Routine FirstScene::Opening() {
    co_await engine::NextFrame();
    QuarnV3();
    engine::QualitySettings::SetShadows(engine::ShadowQuality::All);
    co_await engine::NextFrame();
    engine::Application::SetTargetFrameRate(60);
    if (_sceneProgression)
        _sceneProgression->LoadNextSceneFromFirstScene();
}

void FirstScene::QuarnV3() {
    // Activation is called only on an SDK that is already initialized; otherwise this call just
    // begins the initialization.
    if (engine::FacebookSdk::IsInitialized())
        engine::FacebookSdk::ActivateApp();
    else
        engine::FacebookSdk::Init();

    engine::GameAnalytics::Initialize();

    engine::PublisherAnalytics::GameStarted();
    engine::PublisherAnalytics::HideDebugger();

    // The token is a setting; in this game it is empty and the service is never started.
    const std::string token = engine::ServiceSettings::Get("attribution.appToken");
    // This return ends the whole method, so a service added below it would start only when a token
    // is set.
    if (token.empty())
        return;
    engine::AttributionConfig config(token, engine::AttributionEnvironment::Production, true);
    config.SetLogLevel(engine::AttributionLogLevel::Info);
    config.SetSendInBackground(true);
    engine::GameObject* go = engine::GameObject::Create("Adjust");
    go->AddComponent<engine::AttributionAgent>()->Begin(config);
}
