/*
 * Checks the queue that delivers SDK callbacks: work is queued by frame count or by seconds and
 * runs on later engine frames. Delays go on while game time is stopped, a callback may queue or
 * clear other work, and one that throws does not hold up the rest.
 */
#include "platform/sdk/dispatch.h"

#include <gmock/gmock.h>

#include <stdexcept>

#include "platform/core/time.h"
#include "tests/sdk/sdk_fixture.h"

using namespace eng;
using ::testing::ElementsAre;

namespace {

using DispatchTest = eng::testing::SdkTest;

TEST_F(DispatchTest, DeliversLaterNeverInsideTheCallAlsoWhilePaused) {
    Time::setTimeScale(0);
    std::vector<std::string> got;
    sdk::dispatcher().afterFrames(2, [&] { got.push_back("frames"); });
    sdk::dispatcher().afterSeconds(1.0, [&] { got.push_back("seconds"); });
    // A delay of zero still waits for the next frame.
    sdk::dispatcher().afterSeconds(0, [&] { got.push_back("now"); });
    EXPECT_TRUE(got.empty());
    frame();
    EXPECT_THAT(got, ElementsAre("now"));
    frame();
    EXPECT_THAT(got, ElementsAre("now", "frames"));
    // Two frames have passed, so this brings the clock to 2/60 + 57/60 = 59/60 of a second. The
    // next frame reaches 1.0.
    Engine::runFor(1.0 - 3.0 / 60.0);
    EXPECT_EQ(got.size(), 2u);
    frame();
    EXPECT_THAT(got, ElementsAre("now", "frames", "seconds"));
    EXPECT_EQ(sdk::dispatcher().pending(), 0u);
}

TEST_F(DispatchTest, CallbackQueuedFromACallbackWaitsForTheNextFrame) {
    int runs = 0;
    sdk::dispatcher().afterFrames(1, [&] {
        ++runs;
        sdk::dispatcher().afterSeconds(0, [&] { ++runs; });
    });
    frame();
    EXPECT_EQ(runs, 1);
    frame();
    EXPECT_EQ(runs, 2);
}

TEST_F(DispatchTest, ThrowingCallbackIsLoggedAndTheOthersStillRunInOrder) {
    std::vector<int> got;
    sdk::dispatcher().afterFrames(1, [&] { got.push_back(1); });
    sdk::dispatcher().afterFrames(1, [] { throw std::runtime_error("boom"); });
    sdk::dispatcher().afterFrames(1, [&] { got.push_back(3); });
    frame();
    EXPECT_THAT(got, ElementsAre(1, 3));
    EXPECT_TRUE(Logger::contains("boom"));
}

TEST_F(DispatchTest, ExpiredGuardOrClearSkipsWhatIsQueued) {
    int runs = 0;
    auto guard = std::make_shared<int>(0);
    sdk::dispatcher().afterFrames(1, guard, [&] { ++runs; });
    guard.reset();
    // Clearing from inside a running batch must also drop the third callback, which is due in the
    // same frame.
    sdk::dispatcher().afterFrames(1, [&] { sdk::dispatcher().clear(); });
    sdk::dispatcher().afterFrames(1, [&] { ++runs; });
    frames(3);
    EXPECT_EQ(runs, 0);
}

}  // namespace
