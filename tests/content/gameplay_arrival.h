#pragma once
// The bundled open world as the player reaches it: boot with the ad service, the menu, then
// "Gameplay", with the manager and the HUD at hand. Shared by the tests of that scene's content.
#include <gtest/gtest.h>

#include <string>

#include "ads/hud_rewards.h"
#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/store/settings_store.h"
#include "shell/sound.h"
#include "tests/ads/ad_service_fixture.h"
#include "tests/world/world_signals.h"
#include "view/countdown_timer.h"
#include "world/gameplay_hud.h"
#include "world/gameplay_manager.h"

namespace gearloft::testing {

class GameplayArrivalTest : public AdServiceTest {
protected:
    void SetUp() override {
        AdServiceTest::SetUp();
        eng::Runtime::installHooks();
        eng::Physics::resetSettings();
        eng::Input::reset();
        oldRoot_ = eng::Assets::root();
        eng::Assets::setRoot(eng::Runtime::defaultContentDir());
        eng::Prefs().DeleteAll();
        eng::Random::InitState(7);
    }
    void TearDown() override {
        forgetWorldSignalListeners();
        eng::Prefs().DeleteAll();
        eng::Random::reset();
        AdServiceTest::TearDown();
        eng::Input::reset();
        eng::Physics::resetSettings();
        eng::Assets::setRoot(oldRoot_);
    }

    // Start-up as the game runs it, then into the open world; the log is kept from the load on.
    void arrive(bool firstVisit = false) {
        using namespace eng;
        if (!firstVisit) Prefs().SetInt("FirstEntry", 1);
        SceneManager::clearRegistry();
        registerSceneFolder(Runtime::defaultContentDir() + "/scenes");
        makeAdService();
        for (int i = 0; i < 2000 && SceneManager::GetActiveScene().name != "MainMenu"; ++i) frame();
        ASSERT_EQ(SceneManager::GetActiveScene().name, "MainMenu");
        Logger::clear();
        SceneManager::LoadScene("Gameplay");
        frame();
        ASSERT_EQ(SceneManager::GetActiveScene().name, "Gameplay");
        frame();
        gm = Gamemanager::instance.get();
        hud = UiManager_Game::instance.get();
        ASSERT_TRUE(gm && hud);
    }

    Gamemanager* gm = nullptr;
    UiManager_Game* hud = nullptr;

private:
    std::string oldRoot_;
};

}  // namespace gearloft::testing
