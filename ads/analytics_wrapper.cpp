/*
 * Reports screens, levels and scores to the analytics service and keeps a short text log of what
 * the service does. InIt checks the dependencies, and only an available result leads to startUp,
 * which sets the user properties, hooks up messaging and finally sets isFirebaseInitialized. Game
 * events test that flag and are dropped while it is false. Results of messaging requests arrive
 * later through taskLogger, and they end up in DebugLog, which writes to both the engine log and
 * the bounded logText.
 */
#include "ads/analytics_wrapper.h"

#include <fmt/format.h>

#include <chrono>

#include "ads/ad_sdk_wrapper.h"
#include "ads/ad_service.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/services/services.h"

namespace gearloft {
using namespace eng;
using Self = Velmora_QuillonAnalytics;

REGISTER(Velmora_QuillonAnalytics)
    .FIELD(deviceId)
    .FIELD(logText)
    .FIELD(dependencyStatus)
    .FIELD(firebaseInitialized)
    .FIELD(isFirebaseInitialized)
    .FIELD(topic)
    .method("InIt", &Self::InIt)
    .method("Splash_Screen_Event", &Self::Splash_Screen_Event)
    .method("Main_Menu_Screen_Event", &Self::Main_Menu_Screen_Event)
    .method("Character_Selection_Screen_Event", &Self::Character_Selection_Screen_Event)
    .method("Loading_Screen_Event", &Self::Loading_Screen_Event)
    .method("Gameplay_Screen_Event", &Self::Gameplay_Screen_Event)
    .method("GameComplete_Screen_Event", &Self::GameComplete_Screen_Event)
    .method("GameFailed_Screen_Event", &Self::GameFailed_Screen_Event)
    .method("GamePaused_Screen_Event", &Self::GamePaused_Screen_Event)
    .method("Shop_Screen_Event", &Self::Shop_Screen_Event)
    .method("Setting_Screen_Event", &Self::Setting_Screen_Event)
    .method("Exit_Screen_Event", &Self::Exit_Screen_Event)
    .method("Garage_Screen_Event", &Self::Garage_Screen_Event)
    .method("LevelSelection_Screen_Event", &Self::LevelSelection_Screen_Event)
    .method("Mode_Screen_Event", &Self::Mode_Screen_Event)
    .method("Weather_Screen_Event", &Self::Weather_Screen_Event)
    .method("Enviorment_Screen_Event", &Self::Enviorment_Screen_Event)
    .method("Difficulity_Screen_Event", &Self::Difficulity_Screen_Event)
    .method("Carrer_Modes_Event", &Self::Carrer_Modes_Event)
    .method("Cargo_Modes_Event", &Self::Cargo_Modes_Event)
    .method("LevelNumber_Event", &Self::LevelNumber_Event)
    .method("Score_Event", &Self::Score_Event)
    .method("Modes_Start_Level_Event", &Self::Modes_Start_Level_Event)
    .method("Modes_End_Level_Event", &Self::Modes_End_Level_Event)
    .method("AnalyticsLogin", &Self::AnalyticsLogin)
    .method("AnalyticsProgress", &Self::AnalyticsProgress)
    .method("AnalyticsScore", &Self::AnalyticsScore)
    .method("AnalyticsGroupJoin", &Self::AnalyticsGroupJoin)
    .method("AnalyticsLevelUp", &Self::AnalyticsLevelUp)
    .method("ResetAnalyticsData", &Self::ResetAnalyticsData)
    .method("DisplayAnalyticsInstanceId", &Self::DisplayAnalyticsInstanceId)
    .method("Subscribe", &Self::Subscribe)
    .method("Unsubscribe", &Self::Unsubscribe)
    .method("GetToken", &Self::GetToken)
    .method("DeleteToken", &Self::DeleteToken)
    .method("ToggleTokenOnInit", &Self::ToggleTokenOnInit)
    .method("Toggle_Token_On_Init", &Self::Toggle_Token_On_Init);

namespace {

// Characters, not bytes: a UTF-8 continuation byte does not start one.
std::size_t charCount(std::string_view s) {
    // A continuation byte has 10 as its top two bits, which the mask 0xC0 isolates. The two-byte
    // letter C3 A9 counts as one: C3 masks to C0 and is counted, A9 masks to 80 and is not.
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// The messaging token addresses this device; logs and the on-screen log keep only its tail.
std::string maskToken(const std::string& token) {
    // Showing the last four would reveal a token this short completely, so it becomes only
    // asterisks. A longer one such as "abcdefgh" turns into "****efgh (8 characters)".
    if (token.size() <= 4) return std::string(token.size(), '*');
    return fmt::format("****{} ({} characters)", token.substr(token.size() - 4), token.size());
}

}  // namespace

void Self::Awake() {
    // A value set in the scene wins; otherwise this device's own id.
    if (deviceId.empty()) deviceId = SystemInfo::deviceUniqueIdentifier();
}

// Returns before the check is answered; startUp runs from the completion. On any other status both
// initialized flags stay as they were, the error is logged, and since flag 3 in the ad wrapper is
// not set, its next wait() calls this again.
void Self::InIt() {
    auto checked = [this](sdk::DependencyStatus status) {
        dependencyStatus = status;
        if (status == sdk::DependencyStatus::Available)
            startUp();
        else
            Debug::LogError("Could not resolve all Firebase dependencies: " +
                            std::string(enumName(status)));
    };
    // Tied to this wrapper, as every completion and handler here: none arrives once it is gone.
    sdk::Analytics().checkAndFixDependencies({this, checked});
}

// The order matters at the end: isFirebaseInitialized is set last, so game events are let through
// only after the user, the session and messaging have been set up.
void Self::startUp() {
    auto& a = sdk::Analytics();
    DebugLog("Enabling data collection.");
    a.setAnalyticsCollectionEnabled(true);

    DebugLog("Set user properties.");
    a.setUserProperty(sdk::kUserPropertySignUpMethod, "Google");
    // Awake has filled deviceId by now, either from the scene or from the device, so events are
    // tied to that identifier.
    a.setUserId(deviceId);
    a.setSessionTimeoutDuration(std::chrono::minutes(30));
    firebaseInitialized = true;

    // A second start-up (two checks answered) replaces the handlers rather than doubling them.
    if (messageHandler_) a.removeMessageReceived(messageHandler_);
    if (tokenHandler_) a.removeTokenReceived(tokenHandler_);
    auto message = [this](const sdk::Message& m) {
        DebugLog("Received a new message");
        logMessage(m);
    };
    auto token = [this](const std::string& t) {
        // Masked because DebugLog also feeds the on-screen text.
        DebugLog("Received Registration Token: " + maskToken(t));
    };
    // The returned registrations are kept so that another start-up can remove these handlers
    // before adding its own.
    messageHandler_ = a.addMessageReceived({this, message});
    tokenHandler_ = a.addTokenReceived({this, token});

    // Only sends the request. The line logged next does not wait for the answer, which taskLogger
    // reports separately as completed, canceled or failed.
    a.subscribe(topic, taskLogger("SubscribeAsync"));
    DebugLog("Firebase Messaging Initialized");
    a.requestPermission(taskLogger("RequestPermissionAsync"));

    isFirebaseInitialized = true;
    // Tells the ad wrapper that analytics is running, so wait() stops calling InIt. Without an ad
    // manager or wrapper the step is skipped and analytics still works.
    if (auto ads = Velmora_AdManager::Instance; ads && ads->QuillonAdManager)
        ads->QuillonAdManager->isInisilized[3] = true;
}

// Logs only the parts a message carries. The notification block is optional, as a message may hold
// nothing but data pairs, and blank fields are left out instead of being printed as empty labels.
void Self::logMessage(const sdk::Message& m) {
    if (m.notification) {
        const auto& n = *m.notification;
        if (!n.title.empty()) DebugLog("title: " + n.title);
        if (!n.body.empty()) DebugLog("body: " + n.body);
        if (!n.androidChannelId.empty()) DebugLog("android channel_id: " + n.androidChannelId);
    }
    if (!m.from.empty()) DebugLog("from: " + m.from);
    if (!m.link.empty()) DebugLog("link: " + m.link);
    if (!m.data.empty()) {
        DebugLog("data:");
        for (const auto& [key, value] : m.data) DebugLog("  " + key + ": " + value);
    }
}

// Builds a completion that remembers which operation it belongs to. The name is moved into the
// lambda, not referenced, because the answer comes after the calling method has returned.
sdk::TaskCompletion Self::taskLogger(std::string operation) {
    return {this, [this, operation = std::move(operation)](const sdk::TaskOutcome& o) {
                logTaskOutcome(operation, o);
            }};
}

// Cancellation is tested first, so an outcome marked both canceled and faulted is logged as
// canceled and its errors are not listed.
void Self::logTaskOutcome(const std::string& operation, const sdk::TaskOutcome& outcome) {
    if (outcome.canceled) {
        DebugLog(operation + " canceled.");
    } else if (outcome.faulted) {
        DebugLog(operation + " encounted an error.");
        for (const auto& e : outcome.errors) {
            // Errors raised by the service carry a name, printed as "Error.<name>: " before the
            // message; others have only their message.
            if (e.sdkError)
                DebugLog(fmt::format("Error.{}: ", e.errorName) + e.message);
            else
                DebugLog(e.message);
        }
    } else {
        DebugLog(operation + " completed");
    }
}

// Adds a line to the engine log and to logText, then drops whole lines from the front until
// logText holds at most kMaxLogSize characters. The oldest lines go first, so the newest stay
// readable.
void Self::DebugLog(const std::string& s) {
    Debug::Log(s);
    logText += s;
    logText += '\n';
    // Counted in full once; the loop then subtracts what it removes instead of counting the whole
    // text again for each line.
    std::size_t length = charCount(logText);
    while (length > std::size_t(kMaxLogSize)) {
        // With a limit of 10, "aaaa", "bbbb" and "ccc" with their line breaks make 14 characters;
        // removing the first line takes 5 and leaves 9, which ends the loop. A single line over
        // the limit is removed whole and leaves the log empty.
        const auto cut = logText.find('\n');
        if (cut == std::string::npos) {
            logText.clear();
            break;
        }
        // Has to come before the erase, since it measures the text about to be removed. The + 1
        // takes in the line break, which was counted in length as well.
        length -= charCount(std::string_view(logText).substr(0, cut + 1));
        logText.erase(0, cut + 1);
    }
}

// Common gate for the screen and mode events below. Events before start-up has finished are
// dropped, not queued, so an early screen may be absent from the reports.
void Self::logScreen(const char* eventName) {
    if (!isFirebaseInitialized) return;
    sdk::Analytics().logEvent(eventName);
}

// The strings in this group are the names the service records and need not match the method names.
// Changing one would start a separate event and split it from the data already collected.
void Self::Splash_Screen_Event() { logScreen("Splash_Screen"); }
void Self::Main_Menu_Screen_Event() { logScreen("Main_Menu_Screen"); }
void Self::Character_Selection_Screen_Event() { logScreen("Caharcter_Selection_Screen"); }
void Self::Loading_Screen_Event() { logScreen("Loading_Screen"); }
void Self::Gameplay_Screen_Event() { logScreen("Gameplay_Screen"); }
void Self::GameComplete_Screen_Event() { logScreen("GameComplete_Screen"); }
void Self::GameFailed_Screen_Event() { logScreen("GameFailed_Screen"); }
void Self::GamePaused_Screen_Event() { logScreen("GamePasued_Screen"); }
void Self::Shop_Screen_Event() { logScreen("Shop_Screen"); }
void Self::Setting_Screen_Event() { logScreen("Setting_Screen"); }
void Self::Exit_Screen_Event() { logScreen("Exit_Screen"); }
void Self::Garage_Screen_Event() { logScreen("Garage_Screen"); }
void Self::LevelSelection_Screen_Event() { logScreen("LevelSelection_Screen"); }
void Self::Mode_Screen_Event() { logScreen("Mode_Screen"); }
void Self::Weather_Screen_Event() { logScreen("Weather_Screen"); }
void Self::Enviorment_Screen_Event() { logScreen("Enviorment_Screen"); }
void Self::Difficulity_Screen_Event() { logScreen("Difficulity_Screen"); }
void Self::Carrer_Modes_Event() { logScreen("Carrer_Mode"); }
void Self::Cargo_Modes_Event() { logScreen("Cargo_Mode"); }

// Sends the number exactly as given, unlike the Modes events below, which add 1.
void Self::LevelNumber_Event(int levelnumber) {
    if (!isFirebaseInitialized) return;
    sdk::Analytics().logEvent(sdk::kEventLevelUp,
                              sdk::Parameter(sdk::kParameterLevel, levelnumber));
}

void Self::Score_Event(int score) {
    if (!isFirebaseInitialized) return;
    sdk::Analytics().logEvent(sdk::kEventPostScore, sdk::Parameter(sdk::kParameterScore, score));
}

// Widened before the + 1 so the last int still names a level.
void Self::Modes_Start_Level_Event(int LevelNumber) {
    if (!isFirebaseInitialized) return;
    // Levels are passed counting from 0 and named from 1: 0 gives "Level1Start", and 2147483647
    // gives "Level2147483648Start" where an int sum would overflow.
    const std::string name = fmt::format("Level{}Start", static_cast<long long>(LevelNumber) + 1);
    sdk::Analytics().logEvent(name);
    Debug::Log(name);
}

// Uses the same numbering as the start event so the two can be paired: 4 gives "Level5End" to
// match "Level5Start".
void Self::Modes_End_Level_Event(int LevelNumber) {
    if (!isFirebaseInitialized) return;
    sdk::Analytics().logEvent(fmt::format("Level{}End", static_cast<long long>(LevelNumber) + 1));
}

// ---- kept for controls wired in the scene ----

void Self::AnalyticsLogin() {
    if (!isFirebaseInitialized) return;
    DebugLog("Logging a login event.");
    sdk::Analytics().logEvent(sdk::kEventLogin);
}

void Self::AnalyticsProgress() {
    if (!isFirebaseInitialized) return;
    DebugLog("Logging a progress event.");
    // A constant, like the values in the score, group and level-up methods below: these report
    // fixed figures, not the state of the game.
    sdk::Analytics().logEvent("progress", sdk::Parameter("percent", 0.4));
}

void Self::AnalyticsScore() {
    if (!isFirebaseInitialized) return;
    DebugLog("Logging a post-score event.");
    sdk::Analytics().logEvent(sdk::kEventPostScore, sdk::Parameter(sdk::kParameterScore, 42));
}

void Self::AnalyticsGroupJoin() {
    if (!isFirebaseInitialized) return;
    DebugLog("Logging a group join event.");
    sdk::Analytics().logEvent(sdk::kEventJoinGroup,
                              sdk::Parameter(sdk::kParameterGroupId, "gearloft_drivers"));
}

void Self::AnalyticsLevelUp() {
    if (!isFirebaseInitialized) return;
    DebugLog("Logging a level up event.");
    sdk::Analytics().logEvent(sdk::kEventLevelUp,
                              std::vector<sdk::Parameter>{{sdk::kParameterLevel, 5},
                                                          {sdk::kParameterCharacter, "driver"}});
}

// Like the messaging methods below, this does not test isFirebaseInitialized, so it reaches the
// service even before start-up has finished.
void Self::ResetAnalyticsData() {
    DebugLog("Reset analytics data.");
    sdk::Analytics().resetAnalyticsData();
}

// The identifier arrives through the completion, so the log line appears some time after the call.
void Self::DisplayAnalyticsInstanceId() {
    sdk::Analytics().getAnalyticsInstanceId(
        {this, [this](const std::string& id) { DebugLog("App instance ID: " + id); }});
}

// Uses whatever topic holds at the time of the call. The "Subscribed" line records the request;
// the actual outcome is the SubscribeAsync line from taskLogger. Unsubscribe follows the same
// pattern.
void Self::Subscribe() {
    sdk::Analytics().subscribe(topic, taskLogger("SubscribeAsync"));
    DebugLog("Subscribed to " + topic);
}

// Drops the subscription for the current value of topic, so if the field has changed since
// Subscribe, the earlier topic stays subscribed.
void Self::Unsubscribe() {
    sdk::Analytics().unsubscribe(topic, taskLogger("UnsubscribeAsync"));
    DebugLog("Unsubscribed from " + topic);
}

void Self::GetToken() {
    sdk::Analytics().getToken({this, [this](const std::string& token) {
                                   DebugLog("GetTokenAsync " + maskToken(token));
                               }});
}

void Self::DeleteToken() { sdk::Analytics().deleteToken(taskLogger("DeleteTokenAsync")); }

// Reads the service's own setting and writes back the opposite, so no copy is kept here that could
// drift from it.
void Self::ToggleTokenOnInit() {
    auto& a = sdk::Analytics();
    const bool enabled = !a.tokenRegistrationOnInitEnabled();
    a.setTokenRegistrationOnInitEnabled(enabled);
    DebugLog(fmt::format("Set TokenRegistrationOnInitEnabled to {}", enabled));
}

// A second registered name for the same toggle, so controls bound to either name behave alike.
void Self::Toggle_Token_On_Init() { ToggleTokenOnInit(); }

}  // namespace gearloft
