// The outside services' stand-ins as a player sees them, and the console in the window.
#include "platform/sdk/ad_mediation.h"
#include "platform/sdk/consent.h"
#include "platform/store/settings_store.h"
#include "platform/ui/widgets.h"
#include "tests/window/window_fixture.h"

namespace gearloft::testing {
namespace {

using namespace eng;

// The banner's pale yellow. Its blue must stay under 160 while card() asks for more than 240, so
// no pixel can count as both.
bool banner(Rgb p) { return p.r > 240 && p.g > 225 && p.b > 120 && p.b < 160; }
bool card(Rgb p) { return p.r > 240 && p.g > 240 && p.b > 240; }

using ServiceScreensTest = WindowTest;

TEST_F(ServiceScreensTest, AdsShowWhereAndWhileTheStandInShowsThem) {
    auto& ads = sdk::MediationStandIn();
    ads.createBanner("banner-unit", sdk::BannerPosition::TopCenter);
    // The 1.2 seconds run at the end of this test have to outlast this, or the ad would still be
    // up when its closing is checked.
    ads.setShowSeconds(1);
    ads.loadInterstitial("inter-unit");
    frames(4);
    ads.showBanner("banner-unit");
    frames();
    Image8 img = window->readPixels();
    // The area is 480 by 60, or 28800 pixels, so a little over a third of it has to be banner
    // yellow.
    EXPECT_GT(count(img, 400, 0, 880, 60, banner), 10000) << "a banner at the top";
    EXPECT_EQ(count(img, 0, 100, 1280, 720, banner), 0);
    ads.hideBanner("banner-unit");
    frames();
    EXPECT_EQ(count(window->readPixels(), 0, 0, 1280, 720, banner), 0) << "hidden, it is gone";

    ASSERT_TRUE(ads.isInterstitialReady("inter-unit"));
    ads.showInterstitial("inter-unit");
    frames(2);
    ASSERT_TRUE(ads.isShowing(sdk::AdFormat::Interstitial));
    img = window->readPixels();
    // The area is 680 by 320, or 217600 pixels, so nearly half of it has to be near white.
    EXPECT_GT(count(img, 300, 200, 980, 520, card), 100000) << "the full-screen ad's card";
    // A tap on it is the ad's click, and nothing under it hears it.
    int clicks = 0;
    ads.interstitialEvents.clicked.AddListener(
        [&](const std::string&, const sdk::AdInfo&) { ++clicks; });
    click(640, 360);
    frames(3);
    EXPECT_EQ(clicks, 1);
    Engine::runFor(1.2);
    EXPECT_FALSE(ads.isShowing(sdk::AdFormat::Interstitial));
    EXPECT_EQ(count(window->readPixels(), 300, 200, 980, 520, card), 0) << "closed after its time";
}

class InteractiveScreensTest : public WindowTest {
protected:
    // SetUp calls this override while it builds the window, so the flag is in place before the
    // first frame. The other settings stay those of WindowTest.
    WindowOptions options() const override {
        WindowOptions o = WindowTest::options();
        o.interactive = true;
        return o;
    }
};

TEST_F(InteractiveScreensTest, TheConsentFormWaitsForThePlayersAnswer) {
    auto& consent = sdk::ConsentStandIn();
    consent.storeAnswer(sdk::ConsentStatus::Required);
    // Two layers, two questions: the outer one is empty until the callback runs, the inner one is
    // empty when the answer came without an error. That is why the outer one is asserted before it
    // is dereferenced below.
    std::optional<std::optional<sdk::FormError>> answered;
    sdk::Consent().loadAndShowConsentFormIfRequired(
        [&](std::optional<sdk::FormError> e) { answered = e; });
    frames(30);
    EXPECT_FALSE(answered) << "nobody has answered yet";
    ASSERT_TRUE(window->services().consentFormShown());
    // Window pixels per canvas unit: 1280 / 1920 and 720 / 1080 are both two thirds.
    const float scale = 2.0f / 3.0f;
    ui::Rect refuse = window->services().refuseButton(1280, 720, scale);
    // The button's rectangle counts y from the bottom and click() counts it from the top, so a
    // centre at y 100 is clicked at row 619.
    click(int(refuse.center().x), 719 - int(refuse.center().y));
    frames(2);
    ASSERT_TRUE(answered);
    EXPECT_FALSE(*answered) << "a refusal is an answer, not an error";
    EXPECT_FALSE(consent.canRequestAds());
    EXPECT_FALSE(window->services().consentFormShown());

    // Asked again, Accept stores consent that allows ads.
    answered.reset();
    // The status is not put back to Required first, so a stored refusal has to bring the form up
    // again by itself.
    sdk::Consent().loadAndShowConsentFormIfRequired(
        [&](std::optional<sdk::FormError> e) { answered = e; });
    frames(sdk::StandInConsent::kFormFrames + 1);
    ui::Rect accept = window->services().acceptButton(1280, 720, scale);
    click(int(accept.center().x), 719 - int(accept.center().y));
    frames(2);
    ASSERT_TRUE(answered);
    EXPECT_TRUE(consent.canRequestAds());

    // The pad's A answers the form and presses nothing the pad had chosen beneath it.
    GameObject* canvas = Engine::createObject("Canvas");
    canvas->AddComponent<Canvas>();
    // An ordinary button under the form, there to show whether a press meant for the form also
    // reaches the game's own interface.
    GameObject* play = Engine::createObject("Play");
    play->transform()->SetParent(canvas->transform());
    play->AddComponent<Image>();
    int presses = 0;
    play->AddComponent<Button>()->onClick.AddListener([&] { ++presses; });
    frames();
    pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // the button has the focus
    // Accept has just stored an answer, so the status goes back to Required or there would be no
    // form for the pad to answer.
    consent.storeAnswer(sdk::ConsentStatus::Required);
    sdk::Consent().loadAndShowConsentFormIfRequired(nullptr);
    frames(sdk::StandInConsent::kFormFrames + 1);
    ASSERT_TRUE(window->services().consentFormShown());
    pad(SDL_CONTROLLER_BUTTON_A);
    EXPECT_FALSE(window->services().consentFormShown());
    EXPECT_TRUE(consent.canRequestAds());
    EXPECT_EQ(presses, 0);
    pad(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(presses, 1) << "with the form gone, A presses the button again";
}

TEST_F(InteractiveScreensTest, TheCloseButtonBeforeTheTimeSkipsTheRewardAndAfterItPays) {
    auto& ads = sdk::MediationStandIn();
    ads.setShowSeconds(1);
    // One list for both events, so the comparisons below check their order as well as their
    // number.
    std::vector<std::string> heard;
    ads.rewardedEvents.rewardReceived.AddListener(
        [&](const std::string&, const sdk::Reward&, const sdk::AdInfo&) {
            heard.push_back("reward");
        });
    ads.rewardedEvents.hidden.AddListener(
        [&](const std::string&, const sdk::AdInfo&) { heard.push_back("hidden"); });
    const ui::Rect close = window->services().closeButton(1280, 720, 2.0f / 3.0f);
    // Each showing loads its own ad first, and the frames in between give the load time to finish
    // and the ad time to appear.
    auto show = [&] {
        ads.loadRewardedAd("rewarded-unit");
        frames(3);
        ads.showRewardedAd("rewarded-unit");
        frames(2);
    };

    show();
    Image8 img = window->readPixels();
    // Turning y over swaps the edges: the upper edge y1 becomes the smaller row, so it goes first.
    // A button from y 600 to 640 is counted from row 79 to row 119; the other way round, count()
    // would loop over nothing.
    EXPECT_GT(count(img, int(close.x0), 719 - int(close.y1), int(close.x1), 719 - int(close.y0),
                    [](Rgb p) { return p.r > 200 && p.g > 200 && p.b > 200; }),
              100)
        << "the close button's frame and cross";
    click(int(close.center().x), 719 - int(close.center().y));
    frames(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"hidden"})) << "closed early: no reward";
    EXPECT_FALSE(ads.isShowing(sdk::AdFormat::Rewarded));
    Engine::runFor(1.5);
    EXPECT_EQ(heard.size(), 1u) << "its time running out later changes nothing";

    heard.clear();
    show();
    // Half a second past the show time. Time alone brings the reward, while the hidden event still
    // waits for the click below.
    Engine::runFor(1.5);
    EXPECT_EQ(heard, (std::vector<std::string>{"reward"})) << "earned once its time is up";
    EXPECT_TRUE(ads.isShowing(sdk::AdFormat::Rewarded)) << "and up until the player closes it";
    click(int(close.center().x), 719 - int(close.center().y));
    frames(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"reward", "hidden"})) << "closed after: paid";

    // With a gamepad, B is the close button, not A.
    show();
    // pad() runs only two frames, far less than the one second of show time, so the ad is still
    // unearned when B closes it.
    pad(SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(ads.isShowing(sdk::AdFormat::Rewarded));
    pad(SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(ads.isShowing(sdk::AdFormat::Rewarded));
}

TEST_F(ServiceScreensTest, TheBackquoteOpensAConsoleThatRunsLinesBetweenFrames) {
    std::vector<std::string> ran;
    window->console().setRunner([&](const std::string& line) {
        ran.push_back(line);
        return std::string("done");
    });
    // Press and release are queued together, so the next frame reads both. One event serves for
    // the two because push() takes it by value.
    auto key = [&](SDL_Scancode sc) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = sc;
        push(e);
        e.type = SDL_KEYUP;
        push(e);
    };
    auto text = [&](const char* t) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // SDL's text field is a fixed array, so the copy is bounded by its size and always ends in
        // a zero.
        std::snprintf(e.text.text, sizeof e.text.text, "%s", t);
        push(e);
    };
    EXPECT_FALSE(window->console().isOpen()) << "closed by default";
    key(SDL_SCANCODE_GRAVE);
    // A keyboard sends the character along with the key. This one must not land in the input line,
    // which the exact comparison with the command below would show.
    text("`");
    frames();
    ASSERT_TRUE(window->console().isOpen());
    text("pref set int X 5");
    // A game key pressed while the console is open. It must neither add to the line nor reach
    // Input, which is checked after the line has run.
    key(SDL_SCANCODE_W);
    key(SDL_SCANCODE_RETURN);
    frames();
    EXPECT_TRUE(ran.empty()) << "lines wait for the gap between frames";
    // The test stands in for the main loop here: frames() alone collects finished lines, and this
    // call hands them to the runner and puts its reply in the output.
    EXPECT_TRUE(window->console().runPending());
    EXPECT_EQ(ran, (std::vector<std::string>{"pref set int X 5"}));
    EXPECT_EQ(window->console().output().back(), "done");
    frames();
    EXPECT_FALSE(Input::GetKey(KeyCode::W)) << "keys typed into the console stay out of the game";
    key(SDL_SCANCODE_GRAVE);
    frames();
    EXPECT_FALSE(window->console().isOpen());
}

}  // namespace
}  // namespace gearloft::testing
