#pragma once
// The world a console script meets, each time from a fresh install and in memory only: the
// script mutation run and the console fuzz target both use it, so they hold the console to
// its promises against the same state.
#include <string>

#include "ads/consent.h"
#include "ads/hud_rewards.h"
#include "platform/audio/audio.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/runtime.h"
#include "platform/sdk/dispatch.h"
#include "platform/services/services.h"
#include "platform/store/settings_store.h"
#include "shell/sound.h"

namespace gearloft::testing {

// Everything a script can change, back to how a fresh install starts: objects and clock,
// store, log, input, network, the stand-in services and the game's own statics.
inline void resetScriptWorld() {
    eng::Engine::reset();
    eng::Runtime::installHooks();  // input, the stand-ins' answers, saving: as the game runs
    eng::sdk::resetAll();
    eng::Prefs().DeleteAll();
    // Materials and car data read afresh, as a new process would: the garage changes them.
    eng::Assets::setRoot(eng::Assets::root());
    eng::Logger::clear();
    eng::Input::reset();
    eng::Application::setReachabilityOverride(true);
    eng::Application::resetQuit();
    // A script may ask for a web page: never start a browser from a test.
    eng::Application::setUrlLauncher([](const std::string&) { return true; });
    eng::AudioListener::setVolume(1);
    Velmora_Consent_Manager::_isInitialized.reset();
    GameplayHudLink::OnDummyPanelRewarded2x.RemoveAllListeners();
    GameplayHudLink::hideDummyCarPanel.RemoveAllListeners();
    VL_SoundManager::vfxClick.RemoveAllListeners();
}

}  // namespace gearloft::testing
