/*
 * Draws the test ads and the privacy form over the game and turns presses on them into answers,
 * closes and clicks. What is showing is asked of the sdk's consent and mediation objects on each
 * call; nothing is stored here. draw and press both take their rectangles from shown and the
 * button methods, so they agree as long as they get the same width, height and scale. shown lists
 * the views from bottom to top: draw goes through it forwards and press backwards, and the form
 * comes above them all in both.
 */
#include "platform/window/service_screens.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/render/ui_layout.h"

namespace eng {
namespace {

using sdk::AdFormat;

// These formats cover the whole window and have a close button; the other two are views with a
// place on the screen.
bool fullScreen(AdFormat f) {
    return f == AdFormat::Interstitial || f == AdFormat::Rewarded || f == AdFormat::AppOpen;
}

// Nine places on the screen, for banners and the medium rectangle alike.
ui::Rect at(int position, float w, float h, int sw, int sh, float margin) {
    // The numbers run left, centre, right in the top row (0 to 2) and the bottom row (6 to 8), but
    // centre, left, right in the middle one (3 to 5). Row 2 is the top because y grows upwards. A
    // 728 by 90 banner at position 7 without margin, in a 1920 by 1080 window, spans x 596 to 1324
    // and y 0 to 90.
    const int col = position == 0 || position == 4 || position == 6   ? 0
                    : position == 2 || position == 5 || position == 8 ? 2
                                                                      : 1;
    const int row = position <= 2 ? 2 : position >= 6 ? 0 : 1;
    const float x = col == 0 ? margin : col == 2 ? float(sw) - w - margin : (float(sw) - w) * 0.5f;
    const float y = row == 0 ? margin : row == 2 ? float(sh) - h - margin : (float(sh) - h) * 0.5f;
    return {x, y, x + w, y + h};
}

const char* title(AdFormat f) {
    switch (f) {
        case AdFormat::Interstitial:
            return "Interstitial ad";
        case AdFormat::Rewarded:
            return "Rewarded ad";
        case AdFormat::AppOpen:
            return "App-open ad";
        case AdFormat::Banner:
            return "Banner ad";
        case AdFormat::Mrec:
            return "Ad";
    }
    return "Ad";
}

const Color kCard{0.96f, 0.96f, 0.98f, 1}, kInk{0.1f, 0.11f, 0.14f, 1}, kBlue{0.2f, 0.5f, 0.95f, 1};

}  // namespace

ServiceScreens::ServiceScreens(bool interactive) {
    // The two settings belong to shared objects, not to this one, which is why the destructor has
    // to put them back: without these screens there is nothing here to answer the form or close an
    // ad.
    sdk::ConsentStandIn().setFormWaitsForAnswer(interactive);
    sdk::MediationStandIn().setWaitsForClose(interactive);
}

ServiceScreens::~ServiceScreens() {
    sdk::ConsentStandIn().setFormWaitsForAnswer(false);
    sdk::MediationStandIn().setWaitsForClose(false);
}

bool ServiceScreens::consentFormShown() const { return sdk::ConsentStandIn().formWaiting(); }
void ServiceScreens::answer(bool accept) { sdk::ConsentStandIn().answerForm(accept); }

bool ServiceScreens::fullScreenAdShown() const {
    auto& ads = sdk::MediationStandIn();
    return ads.isShowing(AdFormat::Interstitial) || ads.isShowing(AdFormat::Rewarded) ||
           ads.isShowing(AdFormat::AppOpen);
}

void ServiceScreens::closeAds() {
    auto& ads = sdk::MediationStandIn();
    // Each full-screen unit is closed without asking whether it is showing; banners and medium
    // rectangles stay up.
    for (const std::string& id : ads.units())
        if (auto f = ads.formatOf(id); f && fullScreen(*f)) ads.close(id);
}

std::vector<ServiceScreens::Shown> ServiceScreens::shown(int w, int h, float scale) {
    auto& ads = sdk::MediationStandIn();
    // Full-screen ads are gathered apart and appended at the end, so they lie over the banners and
    // rectangles whatever the order of the units.
    std::vector<Shown> views, full;
    for (const std::string& id : ads.units()) {
        auto f = ads.formatOf(id);
        // A unit without a known format is left out, as there would be no size to give it.
        if (!f || !ads.isShowing(id)) continue;
        if (fullScreen(*f)) {
            full.push_back({id, *f, {0, 0, float(w), float(h)}, ads.secondsLeft(id)});
        } else if (*f == AdFormat::Banner) {
            auto pos = ads.bannerPosition(id).value_or(sdk::BannerPosition::BottomCenter);
            // A banner sits flush with the window's edge, while the medium rectangle below keeps a
            // margin of 8 times the scale.
            views.push_back({id, *f, at(int(pos), 728 * scale, 90 * scale, w, h, 0)});
        } else {
            auto pos = ads.mrecPosition(id).value_or(sdk::AdViewPosition::Centered);
            views.push_back({id, *f, at(int(pos), 450 * scale, 375 * scale, w, h, 8 * scale)});
        }
    }
    views.insert(views.end(), full.begin(), full.end());
    return views;
}

ui::Rect ServiceScreens::acceptButton(int w, int h, float scale) const {
    // Only the lower left corner of the form's 900 by 520 card is worked out here. The same sum
    // stands in refuseButton and in draw, so a change to the card's size has to be made in all
    // three. At 1920 by 1080 and scale 1 the corner is at 510, 280 and this button spans x 990 to
    // 1370 and y 330 to 430.
    ui::Rect c{(float(w) - 900 * scale) * 0.5f, (float(h) - 520 * scale) * 0.5f, 0, 0};
    return {c.x0 + 480 * scale, c.y0 + 50 * scale, c.x0 + 860 * scale, c.y0 + 150 * scale};
}

ui::Rect ServiceScreens::refuseButton(int w, int h, float scale) const {
    // On the same card the refuse button spans x 550 to 930: as large as the accept button, level
    // with it and 60 to its left.
    ui::Rect c{(float(w) - 900 * scale) * 0.5f, (float(h) - 520 * scale) * 0.5f, 0, 0};
    return {c.x0 + 40 * scale, c.y0 + 50 * scale, c.x0 + 420 * scale, c.y0 + 150 * scale};
}

// The top right corner, where players look for it.
ui::Rect ServiceScreens::closeButton(int w, int h, float scale) const {
    const float side = 90 * scale, gap = 36 * scale;
    return {float(w) - side - gap, float(h) - side - gap, float(w) - gap, float(h) - gap};
}

void ServiceScreens::draw(Painter& p, int w, int h, float scale) {
    for (const Shown& s : shown(w, h, scale)) {
        if (s.format == AdFormat::Banner) {
            auto bg = sdk::MediationStandIn().backgroundColor(s.unit);
            // The strip behind the banner runs the full width of the window; with no colour set,
            // or a fully transparent one, the game shows on both sides.
            if (bg && bg->a > 0) p.rect({0, s.rect.y0, float(w), s.rect.y1}, *bg);
            p.rect(s.rect, Color{0.98f, 0.93f, 0.55f, 1});
            p.frame(s.rect, std::max(2 * scale, 1.0f), Color{0.5f, 0.45f, 0.2f, 1});
            p.text(s.rect, "Test banner ad", 34 * scale, kInk);
            continue;
        }
        if (s.format == AdFormat::Mrec) {
            p.rect(s.rect, Color{0.55f, 0.85f, 0.98f, 1});
            p.frame(s.rect, std::max(2 * scale, 1.0f), Color{0.15f, 0.35f, 0.5f, 1});
            p.text(s.rect, "Test ad\nmedium rectangle", 34 * scale, kInk);
            continue;
        }
        p.rect(s.rect, Color{0.08f, 0.09f, 0.13f, 1});
        ui::Rect card{float(w) * 0.2f, float(h) * 0.2f, float(w) * 0.8f, float(h) * 0.8f};
        p.rect(card, kCard);
        p.text({card.x0, card.center().y, card.x1, card.y1}, title(s.format), 72 * scale, kInk);
        const char* body = s.format == AdFormat::Rewarded ? "Watch to the end for your reward"
                                                          : "A test advertisement";
        p.text({card.x0, card.y0, card.x1, card.center().y}, body, 36 * scale, kInk);
        // The close button, and beside it the seconds left until the ad is done (a rewarded
        // one has then earned its reward).
        const ui::Rect close = closeButton(w, h, scale);
        p.rect(close, Color{0, 0, 0, 0.6f});
        p.frame(close, std::max(2 * scale, 1.0f), Color{1, 1, 1, 0.8f});
        p.text(close, "X", 44 * scale, Color::white());
        // Rounding up keeps the count from showing 0 early: 4.2 seconds left reads 5, and the box
        // goes away once nothing is left.
        if (const int left = int(std::ceil(s.secondsLeft)); left > 0) {
            // The box is three close buttons wide and ends a fifth of a button to the left of the
            // close button.
            const ui::Rect count{close.x0 - close.width() * 3.2f, close.y0,
                                 close.x0 - close.width() * 0.2f, close.y1};
            p.rect(count, Color{0, 0, 0, 0.6f});
            const std::string what = s.format == AdFormat::Rewarded
                                         ? fmt::format("Reward in {}", left)
                                         : std::to_string(left);
            p.text(count, what, 32 * scale, Color::white());
        }
    }
    // Drawn last, so the dimming and the card cover any ad, matching press, which asks the form
    // first.
    if (consentFormShown()) {
        p.rect({0, 0, float(w), float(h)}, Color{0, 0, 0, 0.6f});
        ui::Rect c{(float(w) - 900 * scale) * 0.5f, (float(h) - 520 * scale) * 0.5f, 0, 0};
        c.x1 = c.x0 + 900 * scale;
        c.y1 = c.y0 + 520 * scale;
        p.rect(c, kCard);
        p.text({c.x0 + 40 * scale, c.y1 - 150 * scale, c.x1 - 40 * scale, c.y1 - 30 * scale},
               "We value your privacy", 48 * scale, kInk);
        p.text({c.x0 + 40 * scale, c.y0 + 170 * scale, c.x1 - 40 * scale, c.y1 - 160 * scale},
               "We and our partners use your device's data to show ads that suit you. "
               "You can change your choice later in the settings.",
               28 * scale, kInk);
        ui::Rect accept = acceptButton(w, h, scale), refuse = refuseButton(w, h, scale);
        p.rect(accept, kBlue);
        p.text(accept, "Accept", 34 * scale, Color::white());
        p.rect(refuse, Color{0.82f, 0.83f, 0.86f, 1});
        p.text(refuse, "Refuse", 34 * scale, kInk);
    }
}

bool ServiceScreens::press(Vector2 pt, int w, int h, float scale) {
    if (consentFormShown()) {
        // The two buttons do not overlap, so a press gives one answer at most.
        if (acceptButton(w, h, scale).contains(pt)) answer(true);
        if (refuseButton(w, h, scale).contains(pt)) answer(false);
        return true;  // the form is modal
    }
    auto all = shown(w, h, scale);
    // Backwards, so the topmost view gets the press. A full-screen ad fills the window and so
    // keeps presses from the banners under it.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->rect.contains(pt)) {
            auto& ads = sdk::MediationStandIn();
            // The close button works whatever time is left on the ad; a press anywhere else on it
            // counts as a click.
            if (fullScreen(it->format) && closeButton(w, h, scale).contains(pt))
                ads.close(it->unit);
            else
                ads.click(it->unit);
            return true;
        }
    // False tells the caller that the press hit none of these screens.
    return false;
}

}  // namespace eng
