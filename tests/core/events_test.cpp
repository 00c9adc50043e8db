/*
 * Checks how signals, wired events and callbacks call their listeners: in the order added, past
 * one that throws, and no longer once the object a listener is tied to is gone. A failure shows up
 * twice, as a false result from Invoke and as a line in the log. Recorder supplies the methods
 * that an Event reaches through the reflection registry, so it has to be registered under the
 * names the tests look up.
 */
#include "platform/core/events.h"

#include <gmock/gmock.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/reflection.h"
#include "platform/ui/widgets.h"
#include "tests/core/world_fixture.h"

using namespace eng;
using ::testing::ElementsAre;

namespace {

using SignalTest = eng::testing::WorldTest;

struct Recorder : Behaviour {
    std::vector<std::string> heard;
    void Hear(int n) { heard.push_back("hear " + std::to_string(n)); }
    void Fail() { throw std::runtime_error("wired call broke"); }
};
REGISTER(Recorder).method("Hear", &Recorder::Hear).method("Fail", &Recorder::Fail);

TEST_F(SignalTest, EveryListenerRunsInOrderAndAFailureIsReported) {
    Signal<int> s;
    std::vector<int> got;
    ListenerId second = 0;
    // Captures `second` by reference, since its id is known only after this listener has been
    // added.
    s.AddListener([&](int v) {
        got.push_back(v);
        s.RemoveListener(second);  // removed before its turn: not called
        s.AddListener([&](int w) { got.push_back(w * 1000); });  // waits for the next time
    });
    second = s.AddListener([&](int v) { got.push_back(v * 10); });
    s.AddListener([](int) { throw std::runtime_error("listener broke"); });
    s.AddListener([&](int v) { got.push_back(v * 100); });

    // With 2 the first listener pushes 2 and removes the second, so 20 never appears; the third
    // throws, and the fourth still pushes 200.
    EXPECT_FALSE(s.Invoke(2));
    EXPECT_THAT(got, ElementsAre(2, 200));
    EXPECT_TRUE(Logger::contains("listener broke"));
    EXPECT_FALSE(s.RemoveListener(second)) << "already gone";
    // Four were added, one was removed and one joined during the call: 4 - 1 + 1. The one that
    // threw stays.
    EXPECT_EQ(s.listenerCount(), 4);

    got.clear();
    s.RemoveAllListeners();
    EXPECT_TRUE(s.Invoke(3)) << "nobody failed";
    EXPECT_TRUE(got.empty());
}

TEST_F(SignalTest, ListenerTiedToAnObjectStopsWhenItIsDestroyed) {
    Signal<> s;
    int untied = 0, tied = 0, immediate = 0;
    GameObject* owner = Engine::createObject("Owner");
    auto* other = Engine::createObject("Other")->AddComponent<Recorder>();
    s.AddListener([&] { ++untied; });
    s.AddListener(owner, [&] { ++tied; });
    s.AddListener(other, [&] { ++immediate; });
    s.Invoke();

    Destroy(owner);
    s.Invoke();  // destruction waits for the end of the frame
    frame();
    Engine::destroyImmediate(other->gameObject());
    s.Invoke();
    // Of the three calls, the second still reaches the owner, whose destruction is pending; the
    // third reaches neither destroyed object.
    EXPECT_EQ(untied, 3);
    EXPECT_EQ(tied, 2);
    EXPECT_EQ(immediate, 2);
    EXPECT_EQ(s.listenerCount(), 1);
}

TEST_F(SignalTest, CallbackTiedToAComponentIsEmptyOnceItIsGone) {
    auto* c = Engine::createObject("Asker")->AddComponent<Recorder>();
    int answers = 0;
    Callback<int> done(c, [&](int) { ++answers; });
    Callback<int> plain([&](int) { ++answers; });
    done(1);
    EXPECT_TRUE(done);
    Engine::destroyImmediate(c->gameObject());
    EXPECT_FALSE(done);
    EXPECT_TRUE(done.expired());
    done(2);
    plain(3);
    // done(1) and plain(3) count; done(2) does nothing because its component is gone.
    EXPECT_EQ(answers, 2);
    EXPECT_FALSE(Callback<int>(std::function<void(int)>()));
}

// A button whose handler destroys the button: the call ends there, nothing is touched after.
TEST_F(SignalTest, EventDestroyedByItsOwnListenerEndsTheCall) {
    auto* button = Engine::createObject("Button")->AddComponent<Button>();
    int after = 0;
    button->onClick.AddListener([&] { Engine::destroyImmediate(button->gameObject()); });
    button->onClick.AddListener([&] { ++after; });
    Signal<> outer;
    outer.AddListener([&] { button->onClick.Invoke(); });
    outer.Invoke();
    EXPECT_EQ(after, 0);
}

TEST_F(SignalTest, EventRunsWiredCallsThenListenersEachShielded) {
    auto* r = Engine::createObject("R")->AddComponent<Recorder>();
    const TypeInfo* type = Registry::find("Recorder");
    Event<int> e;
    e.persistent.push_back({r, type->method("Fail"), false, {}});
    e.persistent.push_back({r, type->method("Hear"), false, {}});
    // The true flag makes the call pass the stored 7 in place of the invoked 4, hence "hear 7"
    // below.
    e.persistent.push_back({r, type->method("Hear"), true, Arg{7}});
    e.AddListener([&](int n) { r->heard.push_back("listener " + std::to_string(n)); });

    EXPECT_FALSE(e.Invoke(4));
    EXPECT_THAT(r->heard, ElementsAre("hear 4", "hear 7", "listener 4"));
    EXPECT_TRUE(Logger::contains("wired call broke"));
    // Three wired calls and one added listener; the count covers both kinds.
    EXPECT_EQ(e.listenerCount(), 4);
}

TEST_F(SignalTest, InvokeOneCallsOnlyThatListener) {
    Signal<const std::string&> s;
    std::vector<std::string> got;
    s.AddListener([&](const std::string& t) { got.push_back("a " + t); });
    ListenerId b = s.AddListener([&](const std::string& t) { got.push_back("b " + t); });
    s.InvokeOne(b, "x");
    // No listener has this id, so nothing is called.
    s.InvokeOne(b + 100, "y");
    EXPECT_THAT(got, ElementsAre("b x"));
}

}  // namespace
