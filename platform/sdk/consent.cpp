#include "platform/sdk/consent.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/sdk/dispatch.h"
#include "platform/services/services.h"

namespace eng::sdk {
namespace fs = std::filesystem;

namespace {
constexpr ConsentStatus kStatuses[] = {ConsentStatus::Unknown, ConsentStatus::NotRequired,
                                       ConsentStatus::Required, ConsentStatus::Obtained};
}

const char* consentStatusName(ConsentStatus s) {
    switch (s) {
        case ConsentStatus::Unknown:
            return "Unknown";
        case ConsentStatus::NotRequired:
            return "NotRequired";
        case ConsentStatus::Required:
            return "Required";
        case ConsentStatus::Obtained:
            return "Obtained";
    }
    return "Unknown";
}

StandInConsent::StandInConsent(std::string file) : file_(std::move(file)) {}

std::string StandInConsent::storePath() const { return detail::dataFile(file_); }

void StandInConsent::after(int frames, std::function<void()> fn) {
    dispatcher().afterFrames(frames, alive_, std::move(fn));
}

void StandInConsent::ensureLoaded() const {
    const std::string& dir = Application::persistentDataPath();
    if (loadedFrom_ && *loadedFrom_ == dir) return;
    loadedFrom_ = dir;
    state_ = {};
    const std::string path = storePath();
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec)) return;
    try {
        std::ifstream in(path);
        auto j = nlohmann::json::parse(in);
        auto name = j.at("status").get<std::string>();
        bool found = false;
        for (ConsentStatus s : kStatuses)
            if (name == consentStatusName(s)) {
                state_.status = s;
                found = true;
            }
        if (!found) throw std::runtime_error("unknown status \"" + name + "\"");
        state_.canRequestAds = j.at("canRequestAds").get<bool>();
    } catch (const std::exception& e) {
        // Asking again is the safe answer; the next save replaces the file.
        state_ = {};
        Debug::LogWarning(
            fmt::format("sdk: ignoring unreadable consent file {}: {}", path, e.what()));
    }
}

void StandInConsent::save() {
    const std::string path = storePath();
    if (path.empty()) return;
    nlohmann::json j{{"status", consentStatusName(state_.status)},
                     {"canRequestAds", state_.canRequestAds}};
    // written aside and renamed, so a crash never leaves half a file
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << j.dump() << '\n';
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
        if (updateError_) {
            if (done) done(FormError{kUpdateErrorCode, *updateError_});
            return;
        }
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

void StandInConsent::answerForm() {
    ++formsShown_;
    if (formAnswer_ == FormAnswer::Accept)
        state_ = {ConsentStatus::Obtained, true};
    else
        state_ = {ConsentStatus::Required, false};
    save();
}

void StandInConsent::loadAndShowConsentFormIfRequired(ConsentCompletion done) {
    after(kFormFrames, [this, done = std::move(done)] {
        ensureLoaded();
        std::optional<FormError> error;
        if (state_.status == ConsentStatus::Unknown) {
            error = FormError{kNotUpdatedCode, "Consent information has not been updated"};
        } else if (state_.status == ConsentStatus::Required) {
            error = presentForm();
        }
        if (done) done(error);
    });
}

// The form as the player meets it: it fails to show, or they answer it.
std::optional<FormError> StandInConsent::presentForm() {
    if (formAnswer_ == FormAnswer::Error) {
        ++formsShown_;
        return FormError{kFormErrorCode, formError_};
    }
    answerForm();
    return std::nullopt;
}

void StandInConsent::showPrivacyOptionsForm(ConsentCompletion done) {
    after(kFormFrames, [this, done = std::move(done)] {
        ensureLoaded();
        std::optional<FormError> error;
        if (state_.status == ConsentStatus::Unknown) {
            error = FormError{kNotUpdatedCode, "Consent information has not been updated"};
        } else if (state_.status != ConsentStatus::NotRequired) {
            // outside consent regions there is nothing to change
            error = presentForm();
        }
        if (done) done(error);
    });
}

void StandInConsent::reset() {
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
    alive_ = std::make_shared<int>(0);
    found_ = Found::Required;
    formAnswer_ = FormAnswer::Accept;
    formError_.clear();
    updateError_.reset();
    lastParams_.reset();
    formsShown_ = 0;
    loadedFrom_.reset();
}

using ConsentSlot = ServiceSlot<UserConsentSdk, StandInConsent>;
StandInConsent& ConsentStandIn() { return ConsentSlot::standIn(); }
UserConsentSdk& Consent() { return ConsentSlot::get(); }
void setConsent(UserConsentSdk* impl) { ConsentSlot::install(impl); }

}  // namespace eng::sdk
