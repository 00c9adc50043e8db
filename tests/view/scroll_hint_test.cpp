/*
 * Drives a scrollbar through a sweep to 1 and back to 0, checking the two state flags along the
 * way. The helper builds the object, and the tests then advance engine time or single frames and
 * read the bar's value. The waits before each sweep are in seconds, while the sweeps themselves
 * move by speed per frame.
 */
#include "view/scroll_hint.h"

#include "tests/core/world_fixture.h"

using namespace eng;
using namespace gearloft;

namespace {

class ScrollHintTest : public eng::testing::WorldTest {
protected:
    static ScrollViewSliderANim* hint(float speed) {
        GameObject* go = Engine::createObject("CarList");
        // Kept inactive until the scrollbar and speed are set, so the component is first enabled
        // with both in place.
        go->SetActive(false);
        auto* bar = go->AddComponent<Scrollbar>();
        auto* h = go->AddComponent<ScrollViewSliderANim>();
        h->scrollbar = bar;
        h->speed = speed;
        go->SetActive(true);
        return h;
    }
};

TEST_F(ScrollHintTest, RunsForwardOnceAndBackOnceAfterItsDelays) {
    ScrollViewSliderANim* h = hint(0.1f);
    Engine::runFor(0.9);
    EXPECT_FALSE(h->isAnimationPlay);
    EXPECT_FLOAT_EQ(h->scrollbar->value(), 0);
    Engine::runFor(0.15);
    EXPECT_TRUE(h->isAnimationPlay);
    Engine::runFor(12.0 / 60);  // ten steps of 0.1 a frame, and the frame that sees the end
    EXPECT_FLOAT_EQ(h->scrollbar->value(), 1);
    EXPECT_FALSE(h->isAnimationPlay);
    EXPECT_FALSE(h->isAnimationReverse);
    Engine::runFor(1.0);
    EXPECT_TRUE(h->isAnimationReverse);
    Engine::runFor(0.5);
    EXPECT_FLOAT_EQ(h->scrollbar->value(), 0);
    EXPECT_FALSE(h->isAnimationReverse);
    EXPECT_FALSE(h->isAnimationPlay);
    Engine::runFor(5);
    EXPECT_FLOAT_EQ(h->scrollbar->value(), 0) << "once per showing";

    h->gameObject()->SetActive(false);
    h->gameObject()->SetActive(true);
    // Long enough for the delay of about 1 s and ten steps forward, but short of the second
    // delay's end, so the bar still rests at 1.
    Engine::runFor(1.5);
    EXPECT_FLOAT_EQ(h->scrollbar->value(), 1) << "shown again, it runs again";
}

// The steps are per frame: the sweep takes as many frames whatever their length.
TEST_F(ScrollHintTest, StepsArePerFrameAndSpeedZeroNeverFinishes) {
    ScrollViewSliderANim* slow = hint(0);
    ScrollViewSliderANim* fast = hint(0.25f);
    // Stops on the frame the flag turns on, before any step is taken; the cap of 120 frames keeps
    // a hint that never starts from hanging the test.
    for (int i = 0; i < 120 && !fast->isAnimationPlay; ++i) frame();
    ASSERT_TRUE(fast->isAnimationPlay);
    EXPECT_FLOAT_EQ(fast->scrollbar->value(), 0);
    Engine::runFrames(2, 1.0 / 10);  // two long frames: two steps
    EXPECT_FLOAT_EQ(fast->scrollbar->value(), 0.5f);
    Engine::runFor(60);
    EXPECT_TRUE(slow->isAnimationPlay);
    EXPECT_FLOAT_EQ(slow->scrollbar->value(), 0);
    EXPECT_FALSE(slow->isAnimationReverse);
}

}  // namespace
