#pragma once
// What a player sees of the outside services' stand-ins: full-screen interstitial, rewarded and
// app-open ads with a countdown, banners and the medium rectangle where they are placed, and
// the consent form with its accept and refuse buttons. Everything is read from the stand-ins'
// public state; the console's SDK commands keep steering them underneath.
#include <string>
#include <vector>

#include "platform/render/painter.h"
#include "platform/sdk/ad_mediation.h"
#include "platform/sdk/consent.h"

namespace eng {

class ServiceScreens {
public:
    // interactive: the consent form waits for the player's answer and a full-screen ad for
    // its close button; otherwise the stand-ins answer the form as set (console: consent form
    // accept|refuse|error) and close ads when their time is up.
    explicit ServiceScreens(bool interactive);
    ~ServiceScreens();
    ServiceScreens(const ServiceScreens&) = delete;
    ServiceScreens& operator=(const ServiceScreens&) = delete;

    struct Shown {
        std::string unit;
        sdk::AdFormat format;
        ui::Rect rect;
        double secondsLeft = 0;  // full-screen ads
    };
    // What is on screen now, in drawing order (views first, then a full-screen ad).
    std::vector<Shown> shown(int width, int height, float scale);
    bool consentFormShown() const;
    // The form's buttons, and a full-screen ad's close button, where they are drawn.
    ui::Rect acceptButton(int width, int height, float scale) const;
    ui::Rect refuseButton(int width, int height, float scale) const;
    ui::Rect closeButton(int width, int height, float scale) const;

    void draw(Painter& p, int width, int height, float scale);
    // A press at p: true when one of these screens took it (the canvas under it does not).
    bool press(Vector2 p, int width, int height, float scale);
    // The player answers the form, as its buttons do.
    void answer(bool accept);
    // A full-screen ad is up: it takes the gamepad, as it takes the pointer.
    bool fullScreenAdShown() const;
    // The player closes the full-screen ads shown, as their close button does.
    void closeAds();
};

}  // namespace eng
