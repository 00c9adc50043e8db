/*
 * Keeps one consent state, a status and whether ads may be requested, in memory and in a JSON file
 * under the data folder. Queries read that file on first use, while requests answer through the
 * dispatcher some frames later, so their outcome depends on the settings and state at delivery. An
 * Unknown status has to be settled, normally by an update, before either form request shows
 * anything; a form answer then replaces the state and saves it. The console commands at the end
 * drive the same object through its controls.
 */
#include "platform/sdk/consent.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/core/commands.h"
#include "platform/core/json_file.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/sdk/dispatch.h"
#include "platform/services/services.h"

namespace eng::sdk {
namespace fs = std::filesystem;

StandInConsent::StandInConsent(std::string file) : file_(std::move(file)) {}

std::string StandInConsent::storePath() const { return detail::dataFile(file_); }

// Ties fn to alive_, so the callbacks below may capture this: once resetDefaults() renews the
// owner, those still queued are not called.
void StandInConsent::after(int frames, std::function<void()> fn) {
    dispatcher().afterFrames(frames, alive_, std::move(fn));
}

// Const queries can load because the state and its folder are mutable. A different folder discards
// the state in memory; the same one returns at once, even if its file has changed since.
void StandInConsent::ensureLoaded() const {
    const std::string& dir = Application::persistentDataPath();
    if (loadedFrom_ && *loadedFrom_ == dir) return;
    // Marked before reading, so a missing or unreadable file counts as loaded and is not tried, or
    // logged, again on each query.
    loadedFrom_ = dir;
    state_ = {};
    const std::string path = storePath();
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec)) return;
    try {
        const nlohmann::json j = readJsonObject(path);
        const auto& name =
            jsonMember(j, "status", JsonKind::String, path).get_ref<const std::string&>();
        auto status = enumFromName<ConsentStatus>(name);
        if (!status) throw JsonError(path, fmt::format("status: unknown status \"{}\"", name));
        state_.status = *status;
        // The status is already set here; if this read throws a JsonError, the handler clears both
        // fields so half a record is never used.
        state_.canRequestAds = jsonMember(j, "canRequestAds", JsonKind::Boolean, path).get<bool>();
    } catch (const JsonError& e) {
        // Asking again is the safe answer; the next save replaces the file.
        state_ = {};
        Debug::LogWarning(fmt::format("sdk: ignoring unreadable consent file {}", e.what()));
    }
}

void StandInConsent::save() {
    const std::string path = storePath();
    if (path.empty()) return;
    nlohmann::json j{{"status", std::string(enumName(state_.status))},
                     {"canRequestAds", state_.canRequestAds}};
    // written aside and renamed, so a crash never leaves half a file
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << j.dump() << '\n';
        // Flushed before the check, because a full disk may only show up when buffered text is
        // written out.
        out.flush();
        if (!out) {
            Debug::LogError(fmt::format("sdk: cannot write consent file {}", tmp));
            return;
        }
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec)
        Debug::LogError(fmt::format("sdk: cannot write consent file {}: {}", path, ec.message()));
}

bool StandInConsent::canRequestAds() const {
    ensureLoaded();
    return state_.canRequestAds;
}

ConsentStatus StandInConsent::consentStatus() const {
    ensureLoaded();
    return state_.status;
}

void StandInConsent::requestConsentInfoUpdate(const RequestParameters& params,
                                              ConsentCompletion done) {
    lastParams_ = params;
    after(kUpdateFrames, [this, params, done = std::move(done)] {
        ensureLoaded();
        // Read at delivery: an error set or cleared within kUpdateFrames of the call still counts.
        // It comes before the status check, so a failed update leaves the status alone.
        if (updateError_) {
            if (done) done(FormError{kUpdateErrorCode, *updateError_});
            return;
        }
        // Only an undecided status is settled; a stored Obtained stays even with a debug
        // geography. From Unknown, found_ Required with NotEEA gives NotRequired and true, so no
        // form is needed.
        if (state_.status == ConsentStatus::Unknown) {
            // a debug geography decides as the real service's test mode does
            bool required = found_ == Found::Required;
            if (params.debugSettings.debugGeography == DebugGeography::EEA) required = true;
            if (params.debugSettings.debugGeography == DebugGeography::NotEEA) required = false;
            state_ = required ? Stored{ConsentStatus::Required, false}
                              : Stored{ConsentStatus::NotRequired, true};
            save();
        }
        if (done) done(std::nullopt);
    });
}

// Refusing goes back to Required rather than to a status of its own, so the next
// loadAndShowConsentFormIfRequired() shows the form again.
void StandInConsent::storeFormAnswer(bool accept) {
    state_ =
        accept ? Stored{ConsentStatus::Obtained, true} : Stored{ConsentStatus::Required, false};
    save();
}

void StandInConsent::loadAndShowConsentFormIfRequired(ConsentCompletion done) {
    after(kFormFrames, [this, done = std::move(done)] {
        ensureLoaded();
        if (state_.status == ConsentStatus::Unknown) {
            if (done) done(FormError{kNotUpdatedCode, "Consent information has not been updated"});
        } else if (state_.status == ConsentStatus::Required) {
            presentForm(done);
        } else if (done) {
            done(std::nullopt);
        }
    });
}

// The form as the player meets it: it fails to show, waits for them, or they answer it.
void StandInConsent::presentForm(ConsentCompletion done) {
    ++formsShown_;
    if (formAnswer_ == FormAnswer::Error) {
        if (done) done(FormError{kFormErrorCode, formError_});
        return;
    }
    if (formWaits_) {
        // Kept even when done is empty, since formWaiting() and answerForm() go by this list. A
        // second request joins it, and one answer then completes both.
        waiting_.push_back(std::move(done));
        return;
    }
    storeFormAnswer(formAnswer_ == FormAnswer::Accept);
    if (done) done(std::nullopt);
}

bool StandInConsent::answerForm(bool accept) {
    if (waiting_.empty()) return false;
    ensureLoaded();
    // Stored before the callers are queued, so canRequestAds() gives the new answer at once and
    // when they run.
    storeFormAnswer(accept);
    // The form closes now; its callers hear a frame later, as from the real service.
    after(1, [callers = std::exchange(waiting_, {})] {
        // The exchange has emptied waiting_ already, so formWaiting() is false from the moment of
        // the answer, and a form shown before this runs starts a new list.
        for (const ConsentCompletion& done : callers)
            if (done) done(std::nullopt);
    });
    return true;
}

// Unlike the form-if-required request, this one also shows the form for Obtained, so a player who
// agreed can withdraw: Refuse turns Obtained and true into Required and false.
void StandInConsent::showPrivacyOptionsForm(ConsentCompletion done) {
    after(kFormFrames, [this, done = std::move(done)] {
        ensureLoaded();
        if (state_.status == ConsentStatus::Unknown) {
            if (done) done(FormError{kNotUpdatedCode, "Consent information has not been updated"});
        } else if (state_.status != ConsentStatus::NotRequired) {
            // outside consent regions there is nothing to change
            presentForm(done);
        } else if (done) {
            done(std::nullopt);
        }
    });
}

void StandInConsent::reset() {
    // Marks the current folder as loaded, so the next query keeps the cleared state instead of
    // reading the file back, even if removing it fails.
    loadedFrom_ = Application::persistentDataPath();
    state_ = {};
    const std::string path = storePath();
    std::error_code ec;
    if (!path.empty() && fs::exists(path, ec) && !fs::remove(path, ec))
        Debug::LogError(fmt::format("sdk: cannot remove consent file {}: {}", path, ec.message()));
}

void StandInConsent::setFormAnswer(FormAnswer a, std::string errorMessage) {
    formAnswer_ = a;
    formError_ = std::move(errorMessage);
}

void StandInConsent::storeAnswer(ConsentStatus status) {
    // Loading first records the current folder. Without it the next query could load over the new
    // answer, and with no data folder that would lose it.
    ensureLoaded();
    state_ =
        Stored{status, status == ConsentStatus::Obtained || status == ConsentStatus::NotRequired};
    save();
}

void StandInConsent::reload() {
    loadedFrom_.reset();
    ensureLoaded();
}

void StandInConsent::resetDefaults() {
    // Queued callbacks hold a pointer to this object and would otherwise arrive after the reset
    // and act on the default settings.
    alive_.renew();
    found_ = Found::Required;
    formAnswer_ = FormAnswer::Accept;
    formError_.clear();
    updateError_.reset();
    lastParams_.reset();
    formsShown_ = 0;
    formWaits_ = false;
    waiting_.clear();
    loadedFrom_.reset();
}

using ConsentSlot = ServiceSlot<UserConsentSdk, StandInConsent>;
StandInConsent& ConsentStandIn() { return ConsentSlot::standIn(); }
UserConsentSdk& Consent() { return ConsentSlot::get(); }
void setConsent(UserConsentSdk* impl) { ConsentSlot::install(impl); }

// ---- console ----------------------------------------------------------------------------------

namespace {

constexpr std::string_view kConsentUsage =
    "consent found required|notrequired\n"
    "consent form accept|refuse|error \"MESSAGE\"\n"
    "consent updateerror \"MESSAGE\"|none\n"
    "consent reset\n"
    "consent stored obtained|notrequired|required|none\n"
    "consent answer accept|refuse";
constexpr std::string_view kConsentExpectUsage = "consent expect canrequest true|false";

// A stored answer as the console names it: "none" is no answer at all.
std::optional<ConsentStatus> storedFromWord(std::string_view word) {
    if (word == "none") return ConsentStatus::Unknown;
    auto s = enumFromWord<ConsentStatus>(word);
    // The word for Unknown is turned down, leaving "none" as its only spelling; an unrecognised
    // word passes through as nullopt.
    return s == ConsentStatus::Unknown ? std::nullopt : s;
}

CommandResult consentCommand(const CommandArgs& a) {
    auto& c = ConsentStandIn();
    const std::string verb = a.empty() ? "" : a[0];
    if (verb == "found" && a.size() == 2) {
        auto found = enumFromWord<StandInConsent::Found>(a[1]);
        if (!found) return CommandResult::usage(kConsentUsage);
        c.setFound(*found);
        return CommandResult::ok();
    }
    if (verb == "form" && a.size() >= 2) {
        using Answer = StandInConsent::FormAnswer;
        auto answer = enumFromWord<Answer>(a[1]);
        const std::string message = a.joinedFrom(2);
        // An error needs its message; the answers take nothing more.
        if (!answer || (answer == Answer::Error) != (a.size() >= 3) ||
            (answer == Answer::Error && message.empty()))
            return CommandResult::usage(kConsentUsage);
        c.setFormAnswer(*answer, message);
        return CommandResult::ok();
    }
    if (verb == "updateerror" && a.size() >= 2) {
        if (a.size() == 2 && a[1] == "none")
            c.setUpdateError(std::nullopt);
        else if (auto msg = a.joinedFrom(1); !msg.empty())
            c.setUpdateError(msg);
        else
            return CommandResult::usage(kConsentUsage);
        return CommandResult::ok();
    }
    if (verb == "reset" && a.size() == 1) {
        Consent().reset();
        return CommandResult::ok();
    }
    // As if an earlier launch had left this answer behind.
    if (verb == "stored" && a.size() == 2) {
        auto status = storedFromWord(a[1]);
        if (!status) return CommandResult::usage(kConsentUsage);
        c.storeAnswer(*status);
        return CommandResult::ok();
    }
    // The player's button on a form that waits for them.
    if (verb == "answer" && a.size() == 2 && (a[1] == "accept" || a[1] == "refuse")) {
        if (!c.answerForm(a[1] == "accept"))
            return CommandResult::error("consent answer: no consent form is waiting");
        return CommandResult::ok();
    }
    return CommandResult::usage(kConsentUsage);
}

CommandResult consentExpect(const CommandArgs& a) {
    auto wanted = a.size() == 2 && a[0] == "canrequest" ? fromText<bool>(a[1]) : std::nullopt;
    if (!wanted) return CommandResult::usage(kConsentExpectUsage);
    return CommandResult::expectFlag("canrequest", Consent().canRequestAds(), *wanted);
}

}  // namespace

REGISTER_COMMAND("consent",
                 "found required|notrequired, form accept|refuse|error \"MESSAGE\", "
                 "updateerror \"MESSAGE\"|none, reset, stored obtained|notrequired|required|none: "
                 "what the stand-in consent service finds and remembers; answer accept|refuse: "
                 "the player answers a form that waits",
                 consentCommand);
REGISTER_EXPECT("consent expect", "canrequest true|false: whether ads may be requested",
                consentExpect);

}  // namespace eng::sdk
