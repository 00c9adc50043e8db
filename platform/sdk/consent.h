#pragma once
// The user-consent service: asks whether a consent form is needed, shows it, and remembers
// the answer between runs so a returning player is not asked again.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/events.h"

namespace eng::sdk {

enum class DebugGeography { Disabled, EEA, NotEEA };

struct DebugSettings {
    DebugGeography debugGeography = DebugGeography::Disabled;
    std::vector<std::string> testDeviceIds;
};

struct RequestParameters {
    bool tagForUnderAgeOfConsent = false;
    DebugSettings debugSettings;
};

struct FormError {
    int code = 0;
    std::string message;
};

using ConsentCompletion = Callback<std::optional<FormError>>;

// The names are written to the stored answer's file.
#define ENG_CONSENT_STATUSES(X) X(Unknown) X(NotRequired) X(Required) X(Obtained)
ENG_ENUM(ConsentStatus, ENG_CONSENT_STATUSES)

class UserConsentSdk {
public:
    virtual ~UserConsentSdk() = default;
    // Whether ads may be requested under the consent held now.
    virtual bool canRequestAds() const = 0;
    virtual ConsentStatus consentStatus() const = 0;
    virtual void requestConsentInfoUpdate(const RequestParameters& params,
                                          ConsentCompletion done) = 0;
    // Completes at once (a few frames later) with no error when no form is needed.
    virtual void loadAndShowConsentFormIfRequired(ConsentCompletion done) = 0;
    virtual void showPrivacyOptionsForm(ConsentCompletion done) = 0;
    // Forgets the stored answer.
    virtual void reset() = 0;
};

class StandInConsent : public UserConsentSdk {
public:
    // What the update finds on a machine with nothing stored.
#define ENG_CONSENT_FOUND(X) X(Required) X(NotRequired)
    ENG_NESTED_ENUM(Found, ENG_CONSENT_FOUND)
    // What the player does with a form.
#define ENG_CONSENT_FORM_ANSWERS(X) X(Accept) X(Refuse) X(Error)
    ENG_NESTED_ENUM(FormAnswer, ENG_CONSENT_FORM_ANSWERS)

    // Reads <file> in the data folder when first used, and again whenever the data folder
    // changes.
    explicit StandInConsent(std::string file = "consent.json");

    bool canRequestAds() const override;
    ConsentStatus consentStatus() const override;
    void requestConsentInfoUpdate(const RequestParameters& params, ConsentCompletion done) override;
    void loadAndShowConsentFormIfRequired(ConsentCompletion done) override;
    void showPrivacyOptionsForm(ConsentCompletion done) override;
    void reset() override;

    // ---- controls ----
    // Settings back to defaults, queued answers dropped; the stored answer is read again.
    void resetDefaults();
    void setFound(Found f) { found_ = f; }
    Found found() const { return found_; }
    void setFormAnswer(FormAnswer a, std::string errorMessage = {});
    FormAnswer formAnswer() const { return formAnswer_; }
    // Set: the next updates complete with this error and change nothing. nullopt clears.
    void setUpdateError(std::optional<std::string> message) { updateError_ = std::move(message); }
    const std::optional<std::string>& updateError() const { return updateError_; }
    // While set, a consent form that shows stays up until answerForm(), as it does for a
    // player at the window; the answer set above then only says whether it fails to show
    // (Error). Otherwise the form is answered as set, at once.
    void setFormWaitsForAnswer(bool waits) { formWaits_ = waits; }
    // A form is up, waiting for the player.
    bool formWaiting() const { return !waiting_.empty(); }
    // The player answers the waiting form: the answer is stored and the form's caller hears
    // next frame. False when no form waits.
    bool answerForm(bool accept);
    // Reads the stored answer again, as a new launch would.
    void reload();
    // Stores an answer as an earlier launch would have left it: Obtained and NotRequired
    // allow ads, Required does not, Unknown forgets it.
    void storeAnswer(ConsentStatus status);
    // Empty without a data folder.
    std::string storePath() const;
    int formsShown() const { return formsShown_; }
    const std::optional<RequestParameters>& lastParameters() const { return lastParams_; }

    static constexpr int kUpdateFrames = 3;
    static constexpr int kFormFrames = 4;
    static constexpr int kUpdateErrorCode = 1;
    static constexpr int kFormErrorCode = 2;
    static constexpr int kNotUpdatedCode = 3;

private:
    struct Stored {
        ConsentStatus status = ConsentStatus::Unknown;
        bool canRequestAds = false;
    };
    void ensureLoaded() const;
    void save();
    void storeFormAnswer(bool accept);
    void presentForm(ConsentCompletion done);
    void after(int frames, std::function<void()> fn);

    std::string file_;
    mutable std::optional<std::string> loadedFrom_;  // data folder the state was read from
    mutable Stored state_;
    CallbackOwner alive_;
    Found found_ = Found::Required;
    FormAnswer formAnswer_ = FormAnswer::Accept;
    std::string formError_;
    std::optional<std::string> updateError_;
    std::optional<RequestParameters> lastParams_;
    int formsShown_ = 0;
    bool formWaits_ = false;
    std::vector<ConsentCompletion> waiting_;  // the callers of the form that is up
};

UserConsentSdk& Consent();
void setConsent(UserConsentSdk* impl);  // nullptr puts the stand-in back
StandInConsent& ConsentStandIn();

}  // namespace eng::sdk
