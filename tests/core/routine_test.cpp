/*
 * Checks coroutines and delayed calls on a behaviour by driving the engine's clock by hand. The
 * routines on Host append words to the shared steps list around each wait, and each test compares
 * that list with the order it expects. Tracker's live count and Engine::routineCount show whether
 * stopped routines were really torn down. The steps list is emptied and a fresh host made before
 * each test, so a routine must be started first and time advanced afterwards.
 */
#include <memory>
#include <string>
#include <vector>

#include "platform/core/reflection.h"
#include "tests/core/world_fixture.h"

using namespace eng;

namespace {

std::vector<std::string> steps;

// Counts how many of its locals are alive, to see a stopped sequence clean up.
struct Tracker {
    // Static, so a test can still read it once the routine and its locals are gone.
    static inline int alive = 0;
    Tracker() { ++alive; }
    ~Tracker() { --alive; }
};

struct Host : Behaviour {
    // Static, so it carries over between tests; a test that reads it sets it to 0 first.
    static inline int pings = 0;  // every host's, so a destroyed one's calls still count
    int invoked = 0;
    void Ping() {
        ++invoked;
        ++pings;
    }

    // The Tracker lives in the coroutine's own frame. It goes when the routine ends or when a
    // waiting routine is destroyed, so Tracker::alive tells whether a stop freed the frame.
    Routine gameTimer(float s) {
        Tracker t;
        steps.push_back("begin");
        co_await WaitSeconds{s};
        steps.push_back("game");
    }
    Routine realTimer(float s) {
        steps.push_back("begin");
        co_await WaitRealtime{s};
        steps.push_back("real");
    }
    Routine hideSelf() {
        steps.push_back("before");
        gameObject()->SetActive(false);
        steps.push_back("after hide");  // the step runs to its end
        co_await NextFrame{};
        steps.push_back("never");
    }
    Routine inner() {
        co_await NextFrame{};
        steps.push_back("inner");
    }
    Routine outer() {
        co_await inner();
        steps.push_back("outer");
        co_await EndOfFrame{};
        steps.push_back("end of frame");
    }
    // The flag is shared and captured by value, so the test can raise it later while the routine
    // keeps it alive.
    Routine until(std::shared_ptr<bool> flag) {
        auto raised = [flag] { return *flag; };
        co_await WaitUntil{raised};
        steps.push_back("until");
    }
    Routine fixed() {
        co_await NextFixedStep{};
        steps.push_back("fixed");
    }
    Routine thrower() {
        co_await NextFrame{};
        throw std::runtime_error("boom");
    }
};
// Registering the method lets Invoke and InvokeRepeating find it by the text "Ping".
REGISTER(Host).method("Ping", &Host::Ping);

class RoutineTest : public eng::testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        steps.clear();
        host = Engine::createObject("host")->AddComponent<Host>();
    }
    Host* host = nullptr;
};

TEST_F(RoutineTest, RunsAtOnceUpToFirstWait) {
    host->StartCoroutine(host->gameTimer(1.0f));
    EXPECT_EQ(steps, (std::vector<std::string>{"begin"}));
    Engine::runFor(0.95);
    EXPECT_EQ(steps.size(), 1u);
    // 0.95 s and 0.05 s add up to the full second the routine waits for.
    Engine::runFor(0.05);
    EXPECT_EQ(steps.back(), "game");
    EXPECT_EQ(Tracker::alive, 0);
}

TEST_F(RoutineTest, GameTimeStandsStillAtTimeScaleZeroRealTimeDoesNot) {
    host->StartCoroutine(host->gameTimer(0.5f));
    host->StartCoroutine(host->realTimer(0.5f));
    Time::setTimeScale(0);
    Engine::runFor(2.0);
    EXPECT_EQ(steps, (std::vector<std::string>{"begin", "begin", "real"}));
    Time::setTimeScale(1);
    Engine::runFor(0.5);
    EXPECT_EQ(steps.back(), "game");
}

TEST_F(RoutineTest, DeactivationStopsAndDestroysLocals) {
    host->StartCoroutine(host->gameTimer(1.0f));
    EXPECT_EQ(Tracker::alive, 1);
    host->gameObject()->SetActive(false);
    // Checked with no frame run in between, so the locals must be gone when SetActive returns.
    EXPECT_EQ(Tracker::alive, 0) << "a stopped sequence's locals are destroyed";
    host->gameObject()->SetActive(true);
    Engine::runFor(2.0);
    EXPECT_EQ(steps, (std::vector<std::string>{"begin"}));
}

TEST_F(RoutineTest, DestroyingOwnerStopsIt) {
    host->StartCoroutine(host->gameTimer(0.1f));
    Destroy(host->gameObject());
    Engine::runFor(1.0);
    EXPECT_EQ(steps, (std::vector<std::string>{"begin"}));
    EXPECT_EQ(Tracker::alive, 0);
    EXPECT_EQ(Engine::routineCount(), 0u);
}

TEST_F(RoutineTest, HidingItsOwnObjectFinishesTheStepThenStops) {
    host->StartCoroutine(host->hideSelf());
    Engine::runFrames(3);
    EXPECT_EQ(steps, (std::vector<std::string>{"before", "after hide"}));
    EXPECT_EQ(Engine::routineCount(), 0u);
}

TEST_F(RoutineTest, NestedSequenceAndEndOfFrame) {
    host->StartCoroutine(host->outer());
    // The first wait is inside inner, so starting outer adds no step yet.
    EXPECT_TRUE(steps.empty());
    // One frame ends inner's wait, resumes outer at once and then reaches the end of that same
    // frame.
    frame();
    EXPECT_EQ(steps, (std::vector<std::string>{"inner", "outer", "end of frame"}));
}

TEST_F(RoutineTest, StopOneLeavesOthers) {
    Coroutine a = host->StartCoroutine(host->gameTimer(0.1f));
    host->StartCoroutine(host->realTimer(0.1f));
    host->StopCoroutine(a);
    EXPECT_FALSE(a.running());
    Engine::runFor(0.5);
    EXPECT_EQ(steps, (std::vector<std::string>{"begin", "begin", "real"}));
    host->StartCoroutine(host->gameTimer(0.1f));
    host->StartCoroutine(host->realTimer(0.1f));
    host->StopAllCoroutines();
    Engine::runFor(0.5);
    // Three steps from the first half plus two new "begin" entries; neither stopped timer adds a
    // sixth.
    EXPECT_EQ(steps.size(), 5u);
}

TEST_F(RoutineTest, UntilAndFixedStepWaits) {
    auto flag = std::make_shared<bool>(false);
    host->StartCoroutine(host->until(flag));
    host->StartCoroutine(host->fixed());
    frame();  // 1/60 s: no fixed step yet
    EXPECT_TRUE(steps.empty());
    frame();
    EXPECT_EQ(steps, (std::vector<std::string>{"fixed"}));
    *flag = true;
    // The condition is tested again as frames pass, so raising the flag takes effect in the next
    // one.
    frame();
    EXPECT_EQ(steps.back(), "until");
}

TEST_F(RoutineTest, ThrowingSequenceIsLoggedAndEnds) {
    host->StartCoroutine(host->thrower());
    Engine::runFrames(2);
    EXPECT_TRUE(Logger::contains("boom"));
    EXPECT_EQ(Engine::routineCount(), 0u);
}

TEST_F(RoutineTest, InvokeCountsGameTimeAndSurvivesDeactivation) {
    host->Invoke("Ping", 0.5f);
    host->InvokeRepeating("Ping", 1.0f, 1.0f);
    EXPECT_TRUE(host->IsInvoking("Ping"));
    host->gameObject()->SetActive(false);
    Time::setTimeScale(0);
    Engine::runFor(1.0);
    EXPECT_EQ(host->invoked, 0);
    Time::setTimeScale(1);
    // 0.55 s of game time passes the single call at 0.5 s but not the first repeat at 1 s.
    Engine::runFor(0.55);
    EXPECT_EQ(host->invoked, 1);
    // Game time is now 0.55 + 2.5 = 3.05 s, so three repeats join the one earlier call, making
    // four.
    Engine::runFor(2.5);  // repeats at 1, 2 and 3 s of game time
    EXPECT_EQ(host->invoked, 4);
    host->CancelInvoke("Ping");
    Engine::runFor(2.0);
    EXPECT_EQ(host->invoked, 4);
    EXPECT_FALSE(host->IsInvoking("Ping"));
}

TEST_F(RoutineTest, InvokeEndsWithItsObject) {
    Host::pings = 0;
    host->Invoke("Ping", 0.1f);
    host->InvokeRepeating("Ping", 0.2f, 0.1f);
    Destroy(host->gameObject());
    Engine::runFor(1.0);
    EXPECT_EQ(Host::pings, 0) << "a delayed call ran on a destroyed object";

    // The same calls on a host that lives run, so the count above can tell.
    auto* other = Engine::createObject("other")->AddComponent<Host>();
    // Due at 0.1 s and run for 0.2 s, this call brings pings from 0 to exactly 1.
    other->Invoke("Ping", 0.1f);
    Engine::runFor(0.2);
    EXPECT_EQ(Host::pings, 1);
}

}  // namespace
