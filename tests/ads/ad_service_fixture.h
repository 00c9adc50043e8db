#pragma once
// The ad service object of the first scene, with its stand-in services, for ad tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <unistd.h>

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

namespace gearloft::testing {

class AdServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Engine::reset();
        eng::sdk::installHooks();
        eng::sdk::resetAll();
        eng::Logger::clear();
        dataDir_ = std::filesystem::temp_directory_path() /
                   ("gl-ads-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dataDir_);
        std::filesystem::create_directories(dataDir_);
        eng::Application::setPersistentDataPath(dataDir_.string());
        eng::Application::setReachabilityOverride(true);
        Velmora_Consent_Manager::_isInitialized.reset();
        eng::Resources::clear();
        eng::Resources::registerFolder(eng::Runtime::defaultContentDir() + "/resources");
        eng::SceneManager::clearRegistry();
        eng::SceneManager::registerScene({"MainMenu", 1, {}, [](eng::Scene&) { eng::Engine::createObject("Menu"); }});
        eng::sdk::ConsentStandIn().setFound(eng::sdk::StandInConsent::Found::NotRequired);
    }
    void TearDown() override {
        eng::Engine::reset();
        eng::sdk::resetAll();
        eng::Application::setReachabilityOverride(std::nullopt);
        eng::SceneManager::clearRegistry();
        eng::Resources::clear();
        std::filesystem::remove_all(dataDir_);
    }

    // The ad service object as the first scene holds it.
    Velmora_AdManager* makeAdService() {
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
    Velmora_QuillonAdManager& wrapper() { return *Velmora_AdManager::Instance->QuillonAdManager; }
    const Velmora_Ids& ids() { return *wrapper().Ids; }
    static eng::sdk::StandInMediation& mediation() { return eng::sdk::MediationStandIn(); }

    std::filesystem::path dataDir_;
};

}  // namespace gearloft::testing
