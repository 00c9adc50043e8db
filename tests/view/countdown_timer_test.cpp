/*
 * Checks a countdown that starts when its panel is activated, writes the time left to a label and
 * an optional slider, and on running out raises its own completion event and a static one that
 * asks for the fail panel. The fixture listens to both and counts the calls, so tests can tell one
 * completion from several. The static event outlives any timer, so its listeners have to be
 * cleared between tests.
 */
#include "view/countdown_timer.h"

#include "platform/core/time.h"
#include "tests/core/world_fixture.h"

using namespace eng;
using namespace gearloft;

namespace {

class TimerTest : public eng::testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        failPanel_ = Engine::createObject("pnl_stuntFail");
        failPanel_->SetActive(false);
        // Stands in for the gameplay HUD: listens tied to itself, counts how often it is asked.
        hud_ = Engine::createObject("Hud");
        Timer_Kivex::showStuntFailPanel.AddListener(hud_, [this] {
            ++panelAsks_;
            failPanel_->SetActive(true);
        });
    }
    void TearDown() override {
        // The listener captures this fixture, so leaving it in the static event would let a later
        // test call into a destroyed object.
        Timer_Kivex::showStuntFailPanel.RemoveAllListeners();
        WorldTest::TearDown();
    }
    struct Panel {
        GameObject* object;
        Timer_Kivex* timer;
        Text* label;
        Slider* slider;
    };
    // Builds the panel inactive and fills in the fields first, because activation starts the
    // countdown from timeLeft and sets the slider's range from it. Completions of all panels in a
    // test add up in one counter.
    Panel timerPanel(float from, bool withSlider = true) {
        GameObject* go = Engine::createObject("pnl_timer");
        go->SetActive(false);
        Panel p{go, go->AddComponent<Timer_Kivex>(),
                Engine::createObject("Label")->AddComponent<Text>(),
                withSlider ? Engine::createObject("Bar")->AddComponent<Slider>() : nullptr};
        p.timer->timeLeft = from;
        p.timer->timerText = p.label;
        p.timer->timeSlider = p.slider;
        p.timer->TimeCompleteEvent.AddListener([this] { ++completions_; });
        go->SetActive(true);
        return p;
    }

    GameObject* failPanel_ = nullptr;
    GameObject* hud_ = nullptr;
    int panelAsks_ = 0;
    int completions_ = 0;
};

// The label rounds down: one frame takes 60 to about 59.98, shown as 00:59. After 59.9 s more
// about 0.08 s is left, so it reads 00:00 while still running. The end comes only when timeLeft
// drops below zero, and the two further seconds show that neither event fires again.
TEST_F(TimerTest, SixtySecondsCountDownToTheStuntFailedPanel) {
    Panel p = timerPanel(60);
    EXPECT_FALSE(p.timer->isTimerStop);
    EXPECT_FLOAT_EQ(p.slider->maxValue, 60);
    frame();
    EXPECT_EQ(p.label->text, "00:59");
    EXPECT_FLOAT_EQ(p.slider->value(), p.timer->timeLeft);
    Engine::runFor(59.9);
    EXPECT_EQ(p.label->text, "00:00");
    EXPECT_FALSE(p.timer->isTimerStop) << "still within the last second";
    EXPECT_FALSE(failPanel_->activeSelf());

    Engine::runFor(0.2);
    EXPECT_TRUE(p.timer->isTimerStop);
    // The last step's overshoot stays in timeLeft, while the label, the minutes and seconds and
    // the slider hold at zero.
    EXPECT_LT(p.timer->timeLeft, 0);
    EXPECT_EQ(p.label->text, "00:00");
    EXPECT_EQ(p.timer->minutes, 0);
    EXPECT_EQ(p.timer->seconds, 0);
    EXPECT_TRUE(failPanel_->activeSelf());
    Engine::runFor(2);
    EXPECT_EQ(panelAsks_, 1);
    EXPECT_EQ(completions_, 1);
    EXPECT_FLOAT_EQ(p.slider->value(), 0) << "the slider stops at its end";
}

TEST_F(TimerTest, LabelShowsMinutesAndSeconds) {
    struct Case {
        float left;  // before one 1/60 s frame
        const char* text;
    };
    // 60.0 is the edge case: one frame makes it 59.98, so the minute is already gone. 6000.5 shows
    // that minutes do not roll over into hours but widen to three digits.
    const Case cases[] = {
        {65.5f, "01:05"},    {60.0f, "00:59"}, {600.5f, "10:00"},
        {6000.5f, "100:00"}, {10.5f, "00:10"}, {0.5f, "00:00"},
    };
    for (const Case& c : cases) {
        Panel p = timerPanel(c.left);
        frame();
        EXPECT_EQ(p.label->text, c.text) << c.left;
        EXPECT_EQ(p.timer->minuteText + ":" + p.timer->secondsText, c.text) << c.left;
        EXPECT_FALSE(p.timer->isTimerStop) << c.left;
        // Removes the panel so that its timer does not keep running through the frames of later
        // cases.
        Engine::destroyImmediate(p.object);
    }
}

TEST_F(TimerTest, ShownAgainAfterRunningOutItStopsAtOnce) {
    Panel p = timerPanel(0.05f, false);  // no slider: works all the same
    Engine::runFor(0.2);
    ASSERT_TRUE(p.timer->isTimerStop);
    // Hidden by hand so that the check further down proves the second completion showed it again.
    failPanel_->SetActive(false);

    p.object->SetActive(false);
    p.object->SetActive(true);
    EXPECT_FALSE(p.timer->isTimerStop) << "activation starts it from what is left";
    frame();
    EXPECT_TRUE(p.timer->isTimerStop);
    EXPECT_EQ(p.label->text, "00:00");
    EXPECT_EQ(completions_, 2);
    EXPECT_TRUE(failPanel_->activeSelf());

    // Started afresh, as the stunt start does, it runs again.
    p.timer->StartTimer(30);
    // Starting with a new time clears the stopped state without hiding and showing the panel; 30
    // less one frame reads 00:29.
    frame();
    EXPECT_EQ(p.label->text, "00:29");
}

TEST_F(TimerTest, WithoutTheHudNothingIsShown) {
    Timer_Kivex::showStuntFailPanel.RemoveAllListeners();
    Panel p = timerPanel(0.05f);
    Engine::runFor(0.2);
    EXPECT_TRUE(p.timer->isTimerStop);
    EXPECT_EQ(completions_, 1);
    EXPECT_FALSE(failPanel_->activeSelf());
    // A HUD that has gone hears nothing more.
    Timer_Kivex::showStuntFailPanel.AddListener(hud_, [this] { failPanel_->SetActive(true); });
    // The listener was tied to the HUD object, so destroying that object drops it. The timer's own
    // event still fires, which takes completions to two.
    Engine::destroyImmediate(hud_);
    p.timer->StartTimer(0.01f);
    Engine::runFor(0.1);
    EXPECT_EQ(completions_, 2);
    EXPECT_FALSE(failPanel_->activeSelf());
}

// The countdown runs on scaled time, so a time scale of zero must leave timeLeft exactly where it
// was.
TEST_F(TimerTest, PausedGameHoldsTheClock) {
    Panel p = timerPanel(60);
    frame();
    Time::setTimeScale(0);
    float left = p.timer->timeLeft;
    Engine::runFor(5);
    EXPECT_FLOAT_EQ(p.timer->timeLeft, left);
}

}  // namespace
