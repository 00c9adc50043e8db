/*
 * A scene component gathers the service's state, one method per screen or progress event and the
 * messaging calls behind plain methods, so callers need neither event names nor SDK types. Level
 * and score methods take the number to report. Task results are logged by completions that outlive
 * the call that made them.
 */
#pragma once
// Starts the analytics service with its messaging and logs the game's named events; every
// event is dropped until start-up has finished.
#include <string>

#include "platform/core/object.h"
#include "platform/sdk/analytics.h"

namespace gearloft {

class Velmora_QuillonAnalytics : public eng::Behaviour {
public:
    std::string deviceId;
    std::string logText;
    static constexpr int kMaxLogSize = 16382;
    // Starts as a failure value, so an object whose check has not run does not read as available.
    eng::sdk::DependencyStatus dependencyStatus = eng::sdk::DependencyStatus::UnavailableOther;
    // Independent of isFirebaseInitialized: writing one leaves the other as it was, so see which
    // one a reader tests before changing either.
    bool firebaseInitialized = false;
    bool isFirebaseInitialized = false;
    std::string topic = "TestTopic";

    void Awake() override;

    void InIt();
    void DebugLog(const std::string& s);

    void Splash_Screen_Event();
    void Main_Menu_Screen_Event();
    void Character_Selection_Screen_Event();
    void Loading_Screen_Event();
    void Gameplay_Screen_Event();
    void GameComplete_Screen_Event();
    void GameFailed_Screen_Event();
    void GamePaused_Screen_Event();
    void Shop_Screen_Event();
    void Setting_Screen_Event();
    void Exit_Screen_Event();
    void Garage_Screen_Event();
    void LevelSelection_Screen_Event();
    void Mode_Screen_Event();
    void Weather_Screen_Event();
    void Enviorment_Screen_Event();
    void Difficulity_Screen_Event();
    void Carrer_Modes_Event();
    void Cargo_Modes_Event();
    void LevelNumber_Event(int levelnumber);
    void Score_Event(int score);
    void Modes_Start_Level_Event(int LevelNumber);
    void Modes_End_Level_Event(int LevelNumber);

    void AnalyticsLogin();
    void AnalyticsProgress();
    void AnalyticsScore();
    void AnalyticsGroupJoin();
    void AnalyticsLevelUp();
    void ResetAnalyticsData();
    void DisplayAnalyticsInstanceId();
    void Subscribe();
    void Unsubscribe();
    void GetToken();
    void DeleteToken();
    void ToggleTokenOnInit();
    void Toggle_Token_On_Init();

private:
    void startUp();
    // The message is borrowed for the call; copy whatever must be kept.
    void logMessage(const eng::sdk::Message& m);
    // A completion that logs how the task ended, while this wrapper lives.
    eng::sdk::TaskCompletion taskLogger(std::string operation);
    void logTaskOutcome(const std::string& operation, const eng::sdk::TaskOutcome& outcome);
    void logScreen(const char* eventName);
    // Both are 0 until an id is stored, and are kept apart so that either handler can be handled
    // alone.
    eng::ListenerId messageHandler_ = 0, tokenHandler_ = 0;
};

}  // namespace gearloft
