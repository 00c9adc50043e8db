#pragma once
// Gathers advertising consent, starts the mobile-ads service once ads may be requested, and
// ends the first scene by starting the ad service's scene move, whatever consent's outcome.
#include <optional>
#include <string>

#include "platform/core/events.h"
#include "platform/core/object.h"

namespace gearloft {

class Velmora_Consent_Manager : public eng::Behaviour {
public:
    // none: not begun (or failed, may be tried again); false: pending; true: done.
    static inline std::optional<bool> _isInitialized;

    bool CanRequestAds() const;

    void InisilizeAdmob();
    void InitializeGoogleMobileAdsConsent();
    void GatherConsent(eng::Callback<std::optional<std::string>> onComplete);
    void InitializeGoogleMobileAds();
    void OpenAdInspector();
    void OpenPrivacyOptions();
    void ShowPrivacyOptionsForm(eng::Callback<std::optional<std::string>> onComplete);
    void ResetConsentInformation();
};

}  // namespace gearloft
