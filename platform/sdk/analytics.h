#pragma once
// The analytics service and its cloud messaging. The stand-in's sink keeps the latest logged
// events in memory and appends each as one JSON line to analytics.jsonl in the data folder.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/enum_names.h"
#include "platform/core/recent_window.h"
#include "platform/sdk/dispatch.h"

namespace eng::sdk {

// The names listed here are what the "analytics deps" console command looks up when given a
// DEPENDENCY_STATUS.
#define ENG_DEPENDENCY_STATUSES(X) \
    X(Available)                   \
    X(UnavailableDisabled)         \
    X(UnavailableInvalid)          \
    X(UnavailableMissing)          \
    X(UnavailablePermission)       \
    X(UnavailableUpdating)         \
    X(UnavailableUpdaterequired)   \
    X(UnavailableOther)
ENG_ENUM(DependencyStatus, ENG_DEPENDENCY_STATUSES)

struct Parameter {
    using Value = std::variant<std::string, long long, double>;
    std::string name;
    Value value;

    Parameter(std::string n, std::string v) : name(std::move(n)), value(std::move(v)) {}
    // The pointer must not be null, since std::string cannot be built from a null pointer.
    Parameter(std::string n, const char* v) : name(std::move(n)), value(std::string(v)) {}
    // The int and long forms are needed: with only long long and double to choose from, an int
    // argument would be ambiguous and not compile. A bool comes here too by promotion, so
    // Parameter("success", true) stores the integer 1.
    Parameter(std::string n, int v) : name(std::move(n)), value(static_cast<long long>(v)) {}
    Parameter(std::string n, long v) : name(std::move(n)), value(static_cast<long long>(v)) {}
    Parameter(std::string n, long long v) : name(std::move(n)), value(v) {}
    Parameter(std::string n, double v) : name(std::move(n)), value(v) {}
};
// How a value reads in the console and in messages: text as is, numbers in decimal.
std::string parameterText(const Parameter::Value& v);

// Standard names the game's events use.
inline constexpr const char* kEventLevelUp = "level_up";
inline constexpr const char* kEventPostScore = "post_score";
inline constexpr const char* kEventLogin = "login";
inline constexpr const char* kEventJoinGroup = "join_group";
inline constexpr const char* kEventLevelStart = "level_start";
inline constexpr const char* kEventLevelEnd = "level_end";
inline constexpr const char* kEventAdImpression = "ad_impression";
inline constexpr const char* kParameterLevel = "level";
inline constexpr const char* kParameterLevelName = "level_name";
inline constexpr const char* kParameterScore = "score";
inline constexpr const char* kParameterCharacter = "character";
inline constexpr const char* kParameterGroupId = "group_id";
inline constexpr const char* kParameterMethod = "method";
inline constexpr const char* kParameterSuccess = "success";
inline constexpr const char* kUserPropertySignUpMethod = "sign_up_method";

// The visible part of a message, which only some messages carry.
struct MessageNotification {
    std::string title;
    std::string body;
    std::string androidChannelId;
};

struct Message {
    std::string from;
    std::string link;
    std::map<std::string, std::string> data;
    // Empty when the message has data only; check it before reading the title or body.
    std::optional<MessageNotification> notification;
};

struct TaskError {
    bool sdkError = false;  // from the service itself, with an error name
    std::string errorName;
    std::string message;
};

struct TaskOutcome {
    bool canceled = false;
    bool faulted = false;
    std::vector<TaskError> errors;
    // Means success, not merely that the task ended: a faulted or canceled task returns false. An
    // outcome left at its defaults counts as completed.
    bool completed() const { return !canceled && !faulted; }
};

using TaskCompletion = Callback<const TaskOutcome&>;

class AnalyticsSdk {
public:
    virtual ~AnalyticsSdk() = default;

    virtual void checkAndFixDependencies(Callback<DependencyStatus> done) = 0;
    virtual void setAnalyticsCollectionEnabled(bool enabled) = 0;
    virtual void setUserProperty(const std::string& name, const std::string& value) = 0;
    virtual void setUserId(const std::string& id) = 0;
    virtual void setSessionTimeoutDuration(std::chrono::seconds timeout) = 0;
    virtual void logEvent(const std::string& name) = 0;
    virtual void logEvent(const std::string& name, const Parameter& parameter) = 0;
    virtual void logEvent(const std::string& name, const std::vector<Parameter>& parameters) = 0;
    // So a braced list of parameters, {{"a", 1}, {"b", 2}}, is never taken for one parameter.
    void logEvent(const std::string& name, std::initializer_list<Parameter> parameters) {
        // Naming the vector type selects the virtual overload. Passing the list on as it is would
        // call this same function again without end.
        logEvent(name, std::vector<Parameter>(parameters));
    }
    virtual void resetAnalyticsData() = 0;
    virtual void getAnalyticsInstanceId(Callback<const std::string&> done) = 0;

    // ---- messaging ----
    virtual ListenerId addMessageReceived(Callback<const Message&> handler) = 0;
    // Takes the id that addMessageReceived returned.
    virtual bool removeMessageReceived(ListenerId id) = 0;
    virtual ListenerId addTokenReceived(Callback<const std::string&> handler) = 0;
    virtual bool removeTokenReceived(ListenerId id) = 0;
    virtual void subscribe(const std::string& topic, TaskCompletion done) = 0;
    virtual void unsubscribe(const std::string& topic, TaskCompletion done) = 0;
    virtual void requestPermission(TaskCompletion done) = 0;
    virtual void getToken(Callback<const std::string&> done) = 0;
    virtual void deleteToken(TaskCompletion done) = 0;
    virtual bool tokenRegistrationOnInitEnabled() const = 0;
    virtual void setTokenRegistrationOnInitEnabled(bool enabled) = 0;
};

struct LoggedEvent {
    std::string name;
    std::vector<Parameter> params;  // in call order
    double t = 0;                   // real time of the run
};

// Setters take effect at once and can be read back straight away through the queries, while
// callbacks wait for later frames. A test therefore has to let frames pass before it expects an
// answer.
class StandInAnalytics : public AnalyticsSdk {
public:
    explicit StandInAnalytics(std::string file = "analytics.jsonl");

    void checkAndFixDependencies(Callback<DependencyStatus> done) override;
    // Turning collection off stops new events from reaching both memory and the file. Events
    // already kept stay, and the other setters go on working.
    void setAnalyticsCollectionEnabled(bool enabled) override { collection_ = enabled; }
    void setUserProperty(const std::string& name, const std::string& value) override;
    // Held for userId() to read back; event lines in the file do not carry it.
    void setUserId(const std::string& id) override { userId_ = id; }
    void setSessionTimeoutDuration(std::chrono::seconds timeout) override { timeout_ = timeout; }
    using AnalyticsSdk::logEvent;
    // Declaring these overrides hides the base class overloads of the same name. The using line
    // above brings back the braced-list form for callers that hold a StandInAnalytics.
    void logEvent(const std::string& name) override;
    void logEvent(const std::string& name, const Parameter& parameter) override;
    void logEvent(const std::string& name, const std::vector<Parameter>& parameters) override;
    void resetAnalyticsData() override;
    void getAnalyticsInstanceId(Callback<const std::string&> done) override;

    ListenerId addMessageReceived(Callback<const Message&> handler) override;
    bool removeMessageReceived(ListenerId id) override {
        return messageHandlers_.RemoveListener(id);
    }
    ListenerId addTokenReceived(Callback<const std::string&> handler) override;
    bool removeTokenReceived(ListenerId id) override { return tokenHandlers_.RemoveListener(id); }
    void subscribe(const std::string& topic, TaskCompletion done) override;
    void unsubscribe(const std::string& topic, TaskCompletion done) override;
    void requestPermission(TaskCompletion done) override;
    void getToken(Callback<const std::string&> done) override;
    void deleteToken(TaskCompletion done) override;
    bool tokenRegistrationOnInitEnabled() const override { return tokenOnInit_; }
    // Affects only handlers added afterwards; a delivery already scheduled by addTokenReceived
    // still goes ahead.
    void setTokenRegistrationOnInitEnabled(bool enabled) override { tokenOnInit_ = enabled; }

    // ---- controls ----
    // Settings back to defaults, recorded events dropped, handlers removed.
    void resetDefaults();
    void setDependencyResult(DependencyStatus s) { deps_ = s; }
    DependencyStatus dependencyResult() const { return deps_; }
    // Set: every messaging task ends faulted with this error.
    void setTaskFailure(std::optional<TaskError> e) { taskFailure_ = std::move(e); }
    // A message arrives from the cloud: the handlers hear it next frame.
    void deliverMessage(Message m);

    // ---- queries ----
    // The latest kEventWindow events; the file keeps the rest.
    const RecentWindow<LoggedEvent>& events() const { return events_; }
    // Both count within the events kept.
    std::size_t count(std::string_view name) const;
    // The index-th (0-based) event of that name.
    const LoggedEvent* event(std::string_view name, std::size_t index) const;
    bool collectionEnabled() const { return collection_; }
    const std::map<std::string, std::string>& userProperties() const { return userProperties_; }
    const std::string& userId() const { return userId_; }
    std::chrono::seconds sessionTimeout() const { return timeout_; }
    const std::set<std::string>& topics() const { return topics_; }
    bool permissionRequested() const { return permissionRequested_; }
    std::size_t messageHandlerCount() const {
        return std::size_t(messageHandlers_.listenerCount());
    }
    std::size_t tokenHandlerCount() const { return std::size_t(tokenHandlers_.listenerCount()); }
    // Not const, because asking creates the token when there is none.
    const std::string& token();

    // Shared by the dependency check, the id and token requests and the messaging tasks, so
    // requests made in one frame fall due together.
    static constexpr int kTaskFrames = 2;
    // One frame longer than kTaskFrames, so a getToken made in the same frame as addTokenReceived
    // is due before the handler hears the token.
    static constexpr int kTokenFrames = 3;
    // After 1003 events the first three are gone from memory, so count and event start from the
    // fourth.
    static constexpr std::size_t kEventWindow = 1000;

private:
    // The single way into events_, used by each logEvent overload.
    void record(const std::string& name, std::vector<Parameter> params);
    void finishTask(TaskCompletion done, std::optional<TaskError> error = std::nullopt);
    std::string freshId();

    std::string file_;
    CallbackOwner alive_;
    // Seeded from the system, so ids and tokens differ from run to run and a test cannot expect a
    // fixed one.
    std::mt19937_64 rng_{std::random_device{}()};
    RecentWindow<LoggedEvent> events_{kEventWindow};
    DependencyStatus deps_ = DependencyStatus::Available;
    bool collection_ = true;
    // Setting a property again replaces its value, so each name appears once.
    std::map<std::string, std::string> userProperties_;
    std::string userId_;
    std::chrono::seconds timeout_{1800};
    // Empty until someone asks for it; clearing it is how a reset makes the next ask produce a new
    // id.
    std::string instanceId_;
    std::string token_;
    bool tokenOnInit_ = true;
    bool permissionRequested_ = false;
    // A set, so subscribing twice to a topic keeps one entry and a single unsubscribe removes it.
    std::set<std::string> topics_;
    // Stays in force for every later task until setTaskFailure is given nullopt or resetDefaults
    // runs; it is not used up by one failure.
    std::optional<TaskError> taskFailure_;
    Signal<const Message&> messageHandlers_;
    Signal<const std::string&> tokenHandlers_;
};

AnalyticsSdk& Analytics();
void setAnalytics(AnalyticsSdk* impl);  // nullptr puts the stand-in back
StandInAnalytics& AnalyticsStandIn();

}  // namespace eng::sdk
