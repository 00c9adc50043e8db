#include "platform/sdk/analytics.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "platform/core/commands.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/core/time.h"

namespace eng::sdk {

REGISTER_ENUM(DependencyStatus);

namespace {
// The messaging service's own rule for topic names.
bool validTopic(const std::string& t) {
    // The limit counts bytes, not letters. A letter outside ASCII fails below anyway, because its
    // UTF-8 bytes match none of the ranges; "news/eu" fails on the slash.
    if (t.empty() || t.size() > 900) return false;
    for (char c : t) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~' ||
                        c == '%';
        if (!ok) return false;
    }
    return true;
}
}  // namespace

std::string parameterText(const Parameter::Value& v) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    if (auto* i = std::get_if<long long>(&v)) return std::to_string(*i);
    // With text and integer ruled out, double is the only alternative left. fmt prints the
    // shortest digits that read back as the same number, so 0.0015 stays 0.0015 rather than being
    // padded to fixed decimals.
    return fmt::format("{}", std::get<double>(v));
}

StandInAnalytics::StandInAnalytics(std::string file) : file_(std::move(file)) {}

// Two 64-bit draws, each padded with zeros to 16 hex digits, so an id has 32 characters however
// small the draws are.
std::string StandInAnalytics::freshId() { return fmt::format("{:016x}{:016x}", rng_(), rng_()); }

void StandInAnalytics::checkAndFixDependencies(Callback<DependencyStatus> done) {
    dispatcher().afterFrames(kTaskFrames, alive_, [this, done = std::move(done)] {
        // deps_ is read when the callback runs, so a setDependencyResult made while the check is
        // pending decides what it reports.
        if (done) done(deps_);
    });
}

void StandInAnalytics::setUserProperty(const std::string& name, const std::string& value) {
    userProperties_[name] = value;
}

void StandInAnalytics::record(const std::string& name, std::vector<Parameter> params) {
    // This test comes first, so with collection off even a nameless event passes without a
    // warning.
    if (!collection_) return;
    if (name.empty()) {
        Debug::LogWarning("sdk: analytics event without a name dropped");
        return;
    }
    // The time is taken once here, so the file line and the kept event carry the same t.
    LoggedEvent e{name, std::move(params), Time::realClock()};
    nlohmann::json ps = nlohmann::json::array();
    for (auto& p : e.params) {
        nlohmann::json value;
        // Assigns whichever alternative is held, so numbers stay JSON numbers: Parameter("level",
        // 5) is written with the value 5, not "5".
        std::visit([&](auto& v) { value = v; }, p.value);
        // One object per parameter in an array keeps the call order and lets a repeated name
        // appear twice, which a single object keyed by name could not.
        ps.push_back({{"name", p.name}, {"value", value}});
    }
    // Must come before the push below, which moves e away and leaves its name and params unusable.
    detail::appendJsonLine(file_, {{"name", e.name}, {"params", ps}, {"t", e.t}});
    events_.push(std::move(e));
}

void StandInAnalytics::logEvent(const std::string& name) { record(name, {}); }
void StandInAnalytics::logEvent(const std::string& name, const Parameter& parameter) {
    record(name, {parameter});
}
void StandInAnalytics::logEvent(const std::string& name, const std::vector<Parameter>& parameters) {
    record(name, parameters);
}

// Forgets who the user is, but leaves logged events, the messaging token, topics and the
// collection switch as they are.
void StandInAnalytics::resetAnalyticsData() {
    userProperties_.clear();
    userId_.clear();
    instanceId_.clear();  // a new one on the next ask
}

void StandInAnalytics::getAnalyticsInstanceId(Callback<const std::string&> done) {
    if (instanceId_.empty()) instanceId_ = freshId();
    dispatcher().afterFrames(kTaskFrames, alive_, [this, done = std::move(done)] {
        if (done) done(instanceId_);
    });
}

// ---- messaging ----

ListenerId StandInAnalytics::addMessageReceived(Callback<const Message&> handler) {
    return messageHandlers_.AddListener(std::move(handler));
}

ListenerId StandInAnalytics::addTokenReceived(Callback<const std::string&> handler) {
    ListenerId id = tokenHandlers_.AddListener(std::move(handler));
    // The switch is looked at only while a handler is being added. Turning it on later does not
    // bring the token to handlers added while it was off.
    if (tokenOnInit_) {
        // the service registers the device and tells the new handler its token
        dispatcher().afterFrames(kTokenFrames, alive_, [this, id] {
            // this handler alone, so earlier ones do not hear the token twice
            tokenHandlers_.InvokeOne(id, token());
        });
    }
    return id;
}

// Settles the outcome now and delivers it kTaskFrames later, so a change to taskFailure_ in
// between does not touch tasks already under way. An error passed by the caller wins over
// taskFailure_: a bad topic reports InvalidArgument even when another failure is set.
void StandInAnalytics::finishTask(TaskCompletion done, std::optional<TaskError> error) {
    if (!error && taskFailure_) error = taskFailure_;
    TaskOutcome outcome;
    if (error) {
        outcome.faulted = true;
        outcome.errors.push_back(*error);
    }
    dispatcher().afterFrames(kTaskFrames, alive_, [done = std::move(done), outcome] {
        if (done) done(outcome);
    });
}

void StandInAnalytics::subscribe(const std::string& topic, TaskCompletion done) {
    if (!validTopic(topic))
        return finishTask(std::move(done), TaskError{true, "InvalidArgument",
                                                     fmt::format("invalid topic \"{}\"", topic)});
    // The set changes before done is called, so topics() already shows the topic during the wait.
    // With a failure set it stays untouched, in step with the faulted outcome that finishTask will
    // report.
    if (!taskFailure_) topics_.insert(topic);
    finishTask(std::move(done));
}

void StandInAnalytics::unsubscribe(const std::string& topic, TaskCompletion done) {
    if (!validTopic(topic))
        return finishTask(std::move(done), TaskError{true, "InvalidArgument",
                                                     fmt::format("invalid topic \"{}\"", topic)});
    // Erasing a topic that was not subscribed does nothing, and the task still completes.
    if (!taskFailure_) topics_.erase(topic);
    finishTask(std::move(done));
}

void StandInAnalytics::requestPermission(TaskCompletion done) {
    // Records that the request was made, not that it was granted, so it is set even when the task
    // goes on to fault.
    permissionRequested_ = true;
    finishTask(std::move(done));
}

// An empty token_ means none exists yet. The first ask makes one, and later asks return the same
// text until deleteToken or resetDefaults clears it.
const std::string& StandInAnalytics::token() {
    if (token_.empty()) token_ = "standin-" + freshId();
    return token_;
}

void StandInAnalytics::getToken(Callback<const std::string&> done) {
    // Copied now, so a deleteToken during the wait does not change the answer. taskFailure_ plays
    // no part, as this callback has no way to carry an error.
    const std::string t = token();
    dispatcher().afterFrames(kTaskFrames, alive_, [done = std::move(done), t] {
        if (done) done(t);
    });
}

void StandInAnalytics::deleteToken(TaskCompletion done) {
    if (!taskFailure_) token_.clear();  // the next ask makes a new one
    finishTask(std::move(done));
}

void StandInAnalytics::deliverMessage(Message m) {
    // The message is moved into the callback because the parameter is gone by the time the frame
    // comes.
    dispatcher().afterFrames(1, alive_, [this, m = std::move(m)] { messageHandlers_.Invoke(m); });
}

// ---- queries and controls ----

std::size_t StandInAnalytics::count(std::string_view name) const {
    std::size_t n = 0;
    for (auto& e : events_)
        if (e.name == name) ++n;
    return n;
}

// The result points into the event window, so use it before further logging or a reset can drop
// the entry.
const LoggedEvent* StandInAnalytics::event(std::string_view name, std::size_t index) const {
    for (auto& e : events_)
        if (e.name == name && index-- == 0) return &e;
    return nullptr;
}

void StandInAnalytics::resetDefaults() {
    // alive_ is the owner given to every delayed callback in this class, so it is renewed together
    // with the state those callbacks use.
    alive_.renew();
    events_.clear();
    deps_ = DependencyStatus::Available;
    collection_ = true;
    userProperties_.clear();
    userId_.clear();
    // The defaults here repeat the member initializers in the header; change both together. The
    // JSON file is not emptied, so earlier lines remain there.
    timeout_ = std::chrono::seconds(1800);
    instanceId_.clear();
    token_.clear();
    tokenOnInit_ = true;
    permissionRequested_ = false;
    topics_.clear();
    taskFailure_.reset();
    messageHandlers_.RemoveAllListeners();
    tokenHandlers_.RemoveAllListeners();
}

using AnalyticsSlot = ServiceSlot<AnalyticsSdk, StandInAnalytics>;
StandInAnalytics& AnalyticsStandIn() { return AnalyticsSlot::standIn(); }
AnalyticsSdk& Analytics() { return AnalyticsSlot::get(); }
void setAnalytics(AnalyticsSdk* impl) { AnalyticsSlot::install(impl); }

// ---- console ----------------------------------------------------------------------------------

namespace {

constexpr std::string_view kAnalyticsUsage =
    "analytics deps available|unavailable|DEPENDENCY_STATUS";
constexpr std::string_view kAnalyticsExpectUsage =
    "analytics expect count NAME N\n"
    "analytics expect param NAME INDEX PARAM VALUE";

// Numbers compare by value, so "0.0015" matches however the event wrote it.
bool valueMatches(const Parameter::Value& v, const std::string& wanted) {
    // Text must match exactly. Only the numeric kinds go on to the parse below, where wanted text
    // that is not a number simply fails to match.
    if (std::holds_alternative<std::string>(v)) return std::get<std::string>(v) == wanted;
    auto n = fromText<double>(wanted);
    if (!n) return false;
    if (auto* i = std::get_if<long long>(&v)) return double(*i) == *n;
    return std::get<double>(v) == *n;
}

CommandResult analyticsCommand(const CommandArgs& a) {
    if (a.size() != 2 || a[0] != "deps") return CommandResult::usage(kAnalyticsUsage);
    std::optional<DependencyStatus> s;
    if (a[1] == "available")
        s = DependencyStatus::Available;
    else if (a[1] == "unavailable")
        s = DependencyStatus::UnavailableOther;
    else
        s = enumFromName<DependencyStatus>(a[1]);
    if (!s) return CommandResult::usage(kAnalyticsUsage);
    AnalyticsStandIn().setDependencyResult(*s);
    return CommandResult::ok();
}

std::string kept(const StandInAnalytics& an) {
    return detail::windowNote(an.events().size(), an.events().dropped());
}

CommandResult analyticsExpect(const CommandArgs& a) {
    auto& an = AnalyticsStandIn();
    if (a.size() == 3 && a[0] == "count") {
        auto n = countFromText(a[2]);
        if (!n) return CommandResult::usage(kAnalyticsExpectUsage);
        size_t actual = an.count(a[1]);
        if (actual == size_t(*n)) return CommandResult::ok();
        return CommandResult::failed(fmt::format("{} events named {}{}", actual, a[1], kept(an)));
    }
    if (a.size() == 5 && a[0] == "param") {
        auto index = countFromText(a[2]);
        if (!index) return CommandResult::usage(kAnalyticsExpectUsage);
        // INDEX is 0-based and counts only events of that name: "param level_up 0 level 5" looks
        // at the oldest level_up still kept.
        const LoggedEvent* e = an.event(a[1], size_t(*index));
        if (!e)
            return CommandResult::failed(
                fmt::format("{} events named {}{}", an.count(a[1]), a[1], kept(an)));
        for (const auto& p : e->params)
            if (p.name == a[3]) {
                // The first parameter with the name decides; a later one with the same name is not
                // tried.
                if (valueMatches(p.value, a[4])) return CommandResult::ok();
                return CommandResult::failed(fmt::format("{} = {}", a[3], parameterText(p.value)));
            }
        return CommandResult::failed(fmt::format("no parameter {}", a[3]));
    }
    return CommandResult::usage(kAnalyticsExpectUsage);
}

}  // namespace

REGISTER_COMMAND("analytics",
                 "deps available|unavailable|DEPENDENCY_STATUS: the stand-in's dependency check",
                 analyticsCommand);
REGISTER_EXPECT("analytics expect",
                "count NAME N, param NAME INDEX PARAM VALUE: the events logged so far",
                analyticsExpect);

}  // namespace eng::sdk
