/*
 * Gives ad tests a known start: network reachable, consent not required and MainMenu as the one
 * registered scene. makeAdService builds the service object with its components, and the accessors
 * below it reach them through Velmora_AdManager::Instance, so call it before any of them except
 * mediation().
 */
#pragma once
// The ad service object of the first scene, with its stand-in services, for ad tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "ads/ad_ids.h"
#include "ads/ad_sdk_wrapper.h"
#include "ads/ad_service.h"
#include "ads/consent.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_file.h"
#include "platform/runtime.h"
#include "platform/sdk/ad_mediation.h"
#include "platform/sdk/consent.h"
#include "platform/sdk/dispatch.h"
#include "platform/services/services.h"
#include "tests/sdk/sdk_fixture.h"

namespace gearloft::testing {

class AdServiceTest : public eng::testing::SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        eng::Application::setReachabilityOverride(true);
        // This static outlives a test, so a consent result from an earlier one would carry over.
        Velmora_Consent_Manager::_isInitialized.reset();
        eng::Resources::clear();
        eng::Resources::registerFolder(eng::Runtime::defaultContentDir() + "/resources");
        eng::SceneManager::clearRegistry();
        // Build index 1 tells MainMenu apart from the starting scene, whose index the tests expect
        // to be -1.
        eng::SceneManager::registerScene(
            {"MainMenu", 1, {}, [](eng::Scene&) { eng::Engine::createObject("Menu"); }});
        eng::sdk::ConsentStandIn().setFound(eng::sdk::StandInConsent::Found::NotRequired);
    }
    // The overrides and registries are global; they are undone before the base fixture shuts down.
    void TearDown() override {
        eng::Application::setReachabilityOverride(std::nullopt);
        eng::SceneManager::clearRegistry();
        eng::Resources::clear();
        SdkTest::TearDown();
    }

    // The ad service object as the first scene holds it.
    Velmora_AdManager* makeAdService() {
        // Each ref names the object itself, so the components find one another on this single
        // object.
        auto doc = nlohmann::json::parse(R"({"objects": [ {"name": "AdService", "components": [
            {"type": "Velmora_Ids"},
            {"type": "Velmora_AdManager", "QuillonAdManager": {"ref": "AdService"},
             "QuillonAnalytics": {"ref": "AdService"}},
            {"type": "Velmora_QuillonAdManager", "Ids": {"ref": "AdService"}, "AdManager": {"ref": "AdService"},
             "Analytics": {"ref": "AdService"}, "Consent": {"ref": "AdService"}},
            {"type": "Velmora_Consent_Manager"},
            {"type": "Velmora_QuillonAnalytics"} ]} ]})");
        auto roots = eng::loadObjects(doc, *eng::Engine::activeScene(), "test");
        return roots.front()->GetComponent<Velmora_AdManager>();
    }
    // Dereferences both pointers unchecked, so the service must exist and be wired.
    Velmora_QuillonAdManager& wrapper() { return *Velmora_AdManager::Instance->QuillonAdManager; }
    const Velmora_Ids& ids() { return *wrapper().Ids; }
    static eng::sdk::StandInMediation& mediation() { return eng::sdk::MediationStandIn(); }
};

}  // namespace gearloft::testing
