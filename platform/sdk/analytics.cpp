#include "platform/sdk/analytics.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/time.h"

namespace eng::sdk {

namespace {
constexpr DependencyStatus kDependencyStatuses[] = {DependencyStatus::Available,
                                                    DependencyStatus::UnavailableDisabled,
                                                    DependencyStatus::UnavailableInvalid,
                                                    DependencyStatus::UnavailableMissing,
                                                    DependencyStatus::UnavailablePermission,
                                                    DependencyStatus::UnavailableUpdating,
                                                    DependencyStatus::UnavailableUpdaterequired,
                                                    DependencyStatus::UnavailableOther};

// The messaging service's own rule for topic names.
bool validTopic(const std::string& t) {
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

const char* dependencyStatusName(DependencyStatus s) {
    switch (s) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid:
            return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission:
            return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdating:
            return "UnavailableUpdating";
        case DependencyStatus::UnavailableUpdaterequired:
            return "UnavailableUpdaterequired";
        case DependencyStatus::UnavailableOther:
            return "UnavailableOther";
    }
    return "UnavailableOther";
}

std::optional<DependencyStatus> dependencyStatusFromName(std::string_view name) {
    for (DependencyStatus s : kDependencyStatuses)
        if (name == dependencyStatusName(s)) return s;
    return std::nullopt;
}

std::string parameterText(const Parameter::Value& v) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    if (auto* i = std::get_if<long long>(&v)) return std::to_string(*i);
    return fmt::format("{}", std::get<double>(v));
}

StandInAnalytics::StandInAnalytics(std::string file) : file_(std::move(file)) {}

std::string StandInAnalytics::logPath() const { return detail::dataFile(file_); }

std::string StandInAnalytics::freshId() { return fmt::format("{:016x}{:016x}", rng_(), rng_()); }

void StandInAnalytics::checkAndFixDependencies(std::function<void(DependencyStatus)> done) {
    dispatcher().afterFrames(kTaskFrames, alive_, [this, done = std::move(done)] {
        if (done) done(deps_);
    });
}

void StandInAnalytics::setUserProperty(const std::string& name, const std::string& value) {
    userProperties_[name] = value;
}

void StandInAnalytics::record(const std::string& name, std::vector<Parameter> params) {
    if (!collection_) return;
    if (name.empty()) {
        Debug::LogWarning("sdk: analytics event without a name dropped");
        return;
    }
    LoggedEvent e{name, std::move(params), Time::realClock()};
    nlohmann::json ps = nlohmann::json::array();
    for (auto& p : e.params) {
        nlohmann::json value;
        std::visit([&](auto& v) { value = v; }, p.value);
        ps.push_back({{"name", p.name}, {"value", value}});
    }
    detail::appendJsonLine(file_, {{"name", e.name}, {"params", ps}, {"t", e.t}});
    events_.push_back(std::move(e));
}

void StandInAnalytics::logEvent(const std::string& name) { record(name, {}); }
void StandInAnalytics::logEvent(const std::string& name, const Parameter& parameter) {
    record(name, {parameter});
}
void StandInAnalytics::logEvent(const std::string& name, const std::vector<Parameter>& parameters) {
    record(name, parameters);
}

void StandInAnalytics::resetAnalyticsData() {
    userProperties_.clear();
    userId_.clear();
    instanceId_.clear();  // a new one on the next ask
}

void StandInAnalytics::getAnalyticsInstanceId(std::function<void(const std::string&)> done) {
    if (instanceId_.empty()) instanceId_ = freshId();
    dispatcher().afterFrames(kTaskFrames, alive_, [this, done = std::move(done)] {
        if (done) done(instanceId_);
    });
}

// ---- messaging ----

HandlerId StandInAnalytics::addMessageReceived(std::function<void(const Message&)> handler) {
    return messageHandlers_.add(std::move(handler));
}

HandlerId StandInAnalytics::addTokenReceived(std::function<void(const std::string&)> handler) {
    HandlerId id = tokenHandlers_.add(std::move(handler));
    if (tokenOnInit_) {
        // the service registers the device and tells the new handler its token
        dispatcher().afterFrames(kTokenFrames, alive_, [this, id] {
            // this handler alone, so earlier ones do not hear the token twice
            tokenHandlers_.raiseOne(id, token());
        });
    }
    return id;
}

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
    if (!taskFailure_) topics_.insert(topic);
    finishTask(std::move(done));
}

void StandInAnalytics::unsubscribe(const std::string& topic, TaskCompletion done) {
    if (!validTopic(topic))
        return finishTask(std::move(done), TaskError{true, "InvalidArgument",
                                                     fmt::format("invalid topic \"{}\"", topic)});
    if (!taskFailure_) topics_.erase(topic);
    finishTask(std::move(done));
}

void StandInAnalytics::requestPermission(TaskCompletion done) {
    permissionRequested_ = true;
    finishTask(std::move(done));
}

const std::string& StandInAnalytics::token() {
    if (token_.empty()) token_ = "standin-" + freshId();
    return token_;
}

void StandInAnalytics::getToken(std::function<void(const std::string&)> done) {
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
    dispatcher().afterFrames(1, alive_, [this, m = std::move(m)] { messageHandlers_.raise(m); });
}

// ---- queries and controls ----

std::size_t StandInAnalytics::count(std::string_view name) const {
    std::size_t n = 0;
    for (auto& e : events_)
        if (e.name == name) ++n;
    return n;
}

const LoggedEvent* StandInAnalytics::event(std::string_view name, std::size_t index) const {
    for (auto& e : events_)
        if (e.name == name && index-- == 0) return &e;
    return nullptr;
}

void StandInAnalytics::resetDefaults() {
    alive_ = std::make_shared<int>(0);
    events_.clear();
    deps_ = DependencyStatus::Available;
    collection_ = true;
    userProperties_.clear();
    userId_.clear();
    timeout_ = std::chrono::seconds(1800);
    instanceId_.clear();
    token_.clear();
    tokenOnInit_ = true;
    permissionRequested_ = false;
    topics_.clear();
    taskFailure_.reset();
    messageHandlers_.clear();
    tokenHandlers_.clear();
}

using AnalyticsSlot = ServiceSlot<AnalyticsSdk, StandInAnalytics>;
StandInAnalytics& AnalyticsStandIn() { return AnalyticsSlot::standIn(); }
AnalyticsSdk& Analytics() { return AnalyticsSlot::get(); }
void setAnalytics(AnalyticsSdk* impl) { AnalyticsSlot::install(impl); }

}  // namespace eng::sdk
