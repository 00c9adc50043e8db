/*
 * Checks the queue that delivers SDK callbacks on later frames. A call is queued with a delay in
 * frames or seconds, runs when a frame finds it due, and is dropped if its owner has gone or been
 * renewed or the queue was cleared.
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
    // With game time stopped, the one second delay must still pass, so it cannot depend on the
    // time scale.
    Time::setTimeScale(0);
    std::vector<std::string> got;
    sdk::dispatcher().afterFrames(2, [&] { got.push_back("frames"); });
    sdk::dispatcher().afterSeconds(1.0, [&] { got.push_back("seconds"); });
    sdk::dispatcher().afterSeconds(0, [&] { got.push_back("now"); });
    EXPECT_TRUE(got.empty());
    frame();
    EXPECT_THAT(got, ElementsAre("now"));
    frame();
    EXPECT_THAT(got, ElementsAre("now", "frames"));
    // Two frames have run and this adds 57, making 59 frames or about 0.983 seconds. The next
    // frame is the 60th and reaches 1.0.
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
        // A zero delay means the next frame, even when queued while callbacks are running.
        // Otherwise a callback that queues itself again could keep one frame going forever.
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

TEST_F(DispatchTest, DelayedCallToAGoneOwnerOrQueuedBeforeAClearIsDropped) {
    std::vector<std::string> got;
    auto* asker = Engine::createObject("Asker");
    auto* stays = Engine::createObject("Stays");
    // One owner is renewed and the other left alone, to show that renewing affects its own calls
    // and no others.
    CallbackOwner standIn, renewed;
    sdk::dispatcher().afterFrames(1, {asker, [&] { got.push_back("asker"); }});
    sdk::dispatcher().afterSeconds(0, {stays, [&] { got.push_back("stays"); }});
    sdk::dispatcher().afterFrames(2, standIn, [&] { got.push_back("stand-in"); });
    sdk::dispatcher().afterSeconds(0, renewed, [&] { got.push_back("before renew"); });
    renewed.renew();  // a stand-in's reset: what it queued before is stale
    sdk::dispatcher().afterSeconds(0, renewed, [&] { got.push_back("after renew"); });
    // Destroyed before any frame runs, while its call is still waiting.
    Engine::destroyImmediate(asker);
    frames(2);
    EXPECT_THAT(got, ElementsAre("stays", "after renew", "stand-in"));

    got.clear();
    // Both calls fall due in the same frame, so clear must also stop those that are due but have
    // not yet run.
    sdk::dispatcher().afterFrames(1, [&] { sdk::dispatcher().clear(); });
    sdk::dispatcher().afterFrames(1, [&] { got.push_back("cleared"); });
    frames(3);
    EXPECT_TRUE(got.empty());
}

}  // namespace
