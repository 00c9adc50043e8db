/*
 * Pins down how queued device events become the state a frame reads. Tests queue events with calls
 * such as pressKey(), moveMouse() or holdAxis(), call Input::beginFrame() to apply them, and then
 * read keys, mouse, touches, axes and buttons. Two parameterised suites run tables of cases for
 * key edges and axis sums, and the other tests cover one device or rule each. Input is static, so
 * the fixture resets it before and after each test. The key names are tested without the fixture,
 * since they are a fixed table.
 */
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "platform/core/log.h"

namespace eng {
namespace {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Input::reset();
        Logger::clear();
    }
    void TearDown() override { Input::reset(); }
};

// One frame: the events queued before it ('P' press, 'R' release) and what R reads after it.
struct Frame {
    // Applied in string order before the frame begins, so "PR" is a full tap within one batch.
    std::string events;
    bool held, down, up;
};

struct KeyCase {
    const char* name;
    std::vector<Frame> frames;
};

// GoogleTest finds this by argument lookup and prints the case's name in a failure instead of its
// raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyFrames : public InputTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyFrames, DownHeldUpPerFrame) {
    const auto& frames = GetParam().frames;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // The whole batch is queued before the one beginFrame() call, as events arriving between
        // two frames would be.
        for (char e : frames[i].events)
            e == 'P' ? Input::pressKey(KeyCode::R) : Input::releaseKey(KeyCode::R);
        Input::beginFrame();
        SCOPED_TRACE("frame " + std::to_string(i) + " after \"" + frames[i].events + "\"");
        EXPECT_EQ(Input::GetKey(KeyCode::R), frames[i].held);
        EXPECT_EQ(Input::GetKeyDown(KeyCode::R), frames[i].down);
        EXPECT_EQ(Input::GetKeyUp(KeyCode::R), frames[i].up);
        // other keys never move
        EXPECT_FALSE(Input::GetKey(KeyCode::T) || Input::GetKeyDown(KeyCode::T) ||
                     Input::GetKeyUp(KeyCode::T));
    }
}

// The values after each batch are held, down, up. A tap in one batch still reads as held for a
// frame, and its release is put off to the next, so a short tap is not lost. If a new press
// arrives with that late release, the frame shows down and up together. "PRP" from rest ends held,
// so no release is reported at all. A repeated press gives no second down, and a release without a
// press gives no up.
INSTANTIATE_TEST_SUITE_P(
    Input, KeyFrames,
    ::testing::Values(
        KeyCase{"PressHoldRelease",
                {{"P", 1, 1, 0}, {"", 1, 0, 0}, {"", 1, 0, 0}, {"R", 0, 0, 1}, {"", 0, 0, 0}}},
        KeyCase{"TapInOneBatch", {{"PR", 1, 1, 0}, {"", 0, 0, 1}, {"", 0, 0, 0}}},
        KeyCase{"TapThenPressAgain", {{"PR", 1, 1, 0}, {"P", 1, 1, 1}, {"", 1, 0, 0}}},
        KeyCase{"PressReleasePressInOneBatch", {{"PRP", 1, 1, 0}, {"", 1, 0, 0}}},
        KeyCase{"ReleaseAndPressWhileHeld", {{"P", 1, 1, 0}, {"RP", 1, 1, 1}, {"", 1, 0, 0}}},
        KeyCase{"RepeatedPressWhileHeld", {{"P", 1, 1, 0}, {"P", 1, 0, 0}, {"R", 0, 0, 1}}},
        KeyCase{"ReleaseWithoutPress", {{"R", 0, 0, 0}, {"", 0, 0, 0}}},
        KeyCase{"NothingUntilFrameBegins", {{"", 0, 0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputTest, EventsWaitForTheNextFrame) {
    Input::beginFrame();
    Input::pressKey(KeyCode::Space);
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));
    Input::beginFrame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
}

// Mouse button 1 and KeyCode::Mouse1 are one state, so either way of reading sees the press.
TEST_F(InputTest, MouseButtonsShareKeyState) {
    Input::pressMouse(1);
    Input::beginFrame();
    EXPECT_TRUE(Input::GetMouseButton(1));
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetKey(KeyCode::Mouse1));
    EXPECT_FALSE(Input::GetMouseButton(0));

    Input::releaseMouse(1);
    Input::beginFrame();
    EXPECT_TRUE(Input::GetMouseButtonUp(1));
    EXPECT_FALSE(Input::GetMouseButton(1));

    // Numbers outside the buttons are dropped with a warning for each call, hence two, and reading
    // them gives false.
    Input::pressMouse(3);
    Input::pressMouse(-1);
    Input::beginFrame();
    EXPECT_EQ(Logger::count("ignored unknown mouse button"), 2u);
    EXPECT_FALSE(Input::GetMouseButton(3));
    EXPECT_FALSE(Input::GetMouseButtonDown(-1));
}

TEST_F(InputTest, MouseDeltaAndScrollAreCountedPerFrame) {
    // the first position reported is not a movement
    Input::moveMouse({10, 20});
    Input::beginFrame();
    EXPECT_EQ(Input::mousePosition(), Vector2(10, 20));
    EXPECT_EQ(Input::mouseDelta(), Vector2(0, 0));

    // The delta runs from the last frame's position to the newest one: (15, 18) - (10, 20) = (5,
    // -2), with the point in between left out. Scroll steps are added up instead: 0 + 0.5 and 1 +
    // 1.
    Input::moveMouse({12, 19});
    Input::moveMouse({15, 18});
    Input::scroll({0, 1});
    Input::scroll({0.5f, 1});
    Input::beginFrame();
    EXPECT_EQ(Input::mousePosition(), Vector2(15, 18));
    EXPECT_EQ(Input::mouseDelta(), Vector2(5, -2));
    EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0.5f, 2));

    // A frame without events keeps the position but sets the delta and scroll back to zero.
    Input::beginFrame();
    EXPECT_EQ(Input::mousePosition(), Vector2(15, 18));
    EXPECT_EQ(Input::mouseDelta(), Vector2(0, 0));
    EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 0));
}

TEST_F(InputTest, TouchesCarryOnUntilLifted) {
    // The fields are finger id, position, delta and phase.
    Input::setTouches({{7, {100, 50}, {0, 0}, TouchPhase::Began}});
    Input::beginFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);

    Input::setTouches({{7, {110, 50}, {10, 0}, TouchPhase::Moved}});
    Input::beginFrame();
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(10, 0));

    // No new touches were set, so the finger is carried over at its last position. Its phase
    // becomes Stationary and its delta zero, or the old movement would count again.
    Input::beginFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 7);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(110, 50));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(0, 0));

    Input::setTouches({{7, {110, 50}, {0, 0}, TouchPhase::Ended}});
    Input::beginFrame();
    EXPECT_EQ(Input::touches().at(0).phase, TouchPhase::Ended);
    // An ended touch is listed for one frame and then dropped. After that index 0 is out of range,
    // and GetTouch() throws rather than returning an empty touch.
    Input::beginFrame();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_THROW(Input::GetTouch(0), std::out_of_range);
    EXPECT_THROW(Input::GetTouch(-1), std::out_of_range);
}

TEST_F(InputTest, ResetReleasesEverythingAndDropsQueuedEvents) {
    Input::pressKey(KeyCode::A);
    Input::pressMouse(0);
    Input::moveMouse({5, 5});
    Input::setTouches({{1, {}, {}, TouchPhase::Began}});
    Input::beginFrame();
    // Queued after the frame, so reset() has two kinds of state to clear: what was already applied
    // and what still waits.
    Input::pressKey(KeyCode::B);
    Input::scroll({0, 3});

    Input::reset();
    Input::beginFrame();
    EXPECT_FALSE(Input::GetKey(KeyCode::A));
    // A reset is not a release: A stops being held without reporting an up.
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::A));
    EXPECT_FALSE(Input::GetKey(KeyCode::B));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), Vector2(0, 0));
    EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 0));
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST(KeyCodeNames, RoundTripAndExactNames) {
    const auto& names = keyCodeNames();
    // An assertion that stops the test, since the loop below uses the index in this list as the
    // key's value.
    ASSERT_EQ(names.size(), kKeyCodeCount);
    // A set drops duplicates, so equal sizes mean that no two keys share a name, which the lookup
    // by name depends on.
    std::set<std::string_view> unique(names.begin(), names.end());
    EXPECT_EQ(unique.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        KeyCode key = KeyCode(i);
        EXPECT_EQ(keyCodeName(key), names[i]);
        EXPECT_EQ(keyCodeFromName(names[i]), key) << names[i];
    }

    // The round trip would also pass with misspelt or swapped names, so some are fixed here by
    // hand. The first and last entries are fixed too, so a key added at the end has to be added to
    // this check as well.
    EXPECT_EQ(keyCodeFromName("Return"), KeyCode::Return);
    EXPECT_EQ(keyCodeFromName("R"), KeyCode::R);
    EXPECT_EQ(keyCodeFromName("Escape"), KeyCode::Escape);
    EXPECT_EQ(keyCodeFromName("LeftArrow"), KeyCode::LeftArrow);
    EXPECT_EQ(keyCodeFromName("Alpha1"), KeyCode::Alpha1);
    EXPECT_EQ(keyCodeFromName("F12"), KeyCode::F12);
    EXPECT_EQ(keyCodeFromName("KeypadEnter"), KeyCode::KeypadEnter);
    EXPECT_EQ(keyCodeFromName("Mouse2"), KeyCode::Mouse2);
    EXPECT_EQ(names.front(), "None");
    EXPECT_EQ(keyCodeFromName("BackQuote"), KeyCode::BackQuote);
    EXPECT_EQ(keyCodeFromName("GamepadA"), KeyCode::GamepadA);
    EXPECT_EQ(names.back(), "GamepadDpadRight");

    // Near misses: names must match exactly in case and spacing, and "F13" or "Alpha10" are not
    // accepted by their prefix.
    for (std::string_view bad : {"", "return", "RETURN", "F13", "Alpha10", " R", "Enter"})
        EXPECT_EQ(keyCodeFromName(bad), std::nullopt) << '"' << bad << '"';
    // A value past the table gives an empty name rather than a read beyond its end.
    EXPECT_EQ(keyCodeName(KeyCode(kKeyCodeCount + 5)), "");
}

// Keys held (and a value held by a feed) against what Horizontal reads.
struct AxisCase {
    const char* name;
    std::vector<KeyCode> keys;
    // A value of 0 means that the case does not call holdAxis() at all.
    float held;
    float expected;
};

class AxisFromKeys : public InputTest, public ::testing::WithParamInterface<AxisCase> {};

TEST_P(AxisFromKeys, SumsKeysAndHeldValueWithinOne) {
    const auto& c = GetParam();
    for (KeyCode k : c.keys) Input::pressKey(k);
    if (c.held != 0) {
        // The return value says that the axis name and the value were accepted.
        EXPECT_TRUE(Input::holdAxis("Horizontal", c.held));
    }
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);  // nothing before the frame
    Input::beginFrame();
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), c.expected);
    // The keys and the held value for Horizontal must not leak into the other axis.
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
}

// Opposite keys cancel, and the total is limited to -1 to 1: D with 0.5 held would be 1.5 and
// reads 1, two keys the same way read 1, and a held 7 reads 1. A against 0.25 gives -1 + 0.25 =
// -0.75, so a held value does not simply override the keys.
INSTANTIATE_TEST_SUITE_P(
    Input, AxisFromKeys,
    ::testing::Values(AxisCase{"None", {}, 0, 0}, AxisCase{"D", {KeyCode::D}, 0, 1},
                      AxisCase{"LeftArrow", {KeyCode::LeftArrow}, 0, -1},
                      AxisCase{"BothWaysCancel", {KeyCode::A, KeyCode::RightArrow}, 0, 0},
                      AxisCase{"TwoKeysOneWay", {KeyCode::D, KeyCode::RightArrow}, 0, 1},
                      AxisCase{"HeldHalf", {}, 0.5f, 0.5f},
                      AxisCase{"HeldPlusKeyClamped", {KeyCode::D}, 0.5f, 1},
                      AxisCase{"HeldAgainstKey", {KeyCode::A}, 0.25f, -0.75f},
                      AxisCase{"HeldBeyondOne", {}, 7, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputTest, HeldAxisStaysUntilReleasedAndArrowsDriveVertical) {
    Input::holdAxis("Vertical", -0.5f);
    Input::beginFrame();
    // A second frame without a new call shows that the held value is not used up by the first.
    Input::beginFrame();
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), -0.5f);
    // Were the value still held, the arrow key would read 1 - 0.5 = 0.5 instead of 1.
    Input::releaseAxis("Vertical");
    Input::pressKey(KeyCode::UpArrow);
    Input::beginFrame();
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1);
    Input::releaseKey(KeyCode::UpArrow);
    Input::pressKey(KeyCode::S);
    Input::beginFrame();
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), -1);
}

TEST_F(InputTest, ButtonsFromKeysOrFeedWithOneDownAndOneUp) {
    auto read = [] {
        // Packs held, down and up into three characters, so the whole history can be compared as
        // one list: "HD-" is a fresh press, "H--" still held and "--U" just let go.
        return std::string(Input::GetButton("Jump") ? "H" : "-") +
               (Input::GetButtonDown("Jump") ? "D" : "-") +
               (Input::GetButtonUp("Jump") ? "U" : "-");
    };
    std::vector<std::string> seen;
    Input::pressKey(KeyCode::Space);
    Input::beginFrame();
    seen.push_back(read());
    Input::pressButton("Jump");  // a second source while held: no new press
    Input::beginFrame();
    seen.push_back(read());
    // The button is held while at least one source holds it. Letting go of the key gives no up
    // here; the up comes when the feed lets go as well.
    Input::releaseKey(KeyCode::Space);
    Input::beginFrame();
    seen.push_back(read());  // the feed still holds it
    Input::releaseButton("Jump");
    Input::beginFrame();
    seen.push_back(read());
    Input::pressButton("Jump");  // a tap in one batch is still seen
    Input::releaseButton("Jump");
    Input::beginFrame();
    seen.push_back(read());
    // The tap's release is put off by a frame, as it is for keys.
    Input::beginFrame();
    seen.push_back(read());
    EXPECT_EQ(seen, (std::vector<std::string>{"HD-", "H--", "H--", "--U", "HD-", "--U"}));
    EXPECT_FALSE(Input::GetButton("Handbrake"));
    // Space is bound to both Jump and Handbrake, so one key can work two buttons.
    Input::pressKey(KeyCode::Space);
    Input::pressKey(KeyCode::LeftShift);
    Input::beginFrame();
    EXPECT_TRUE(Input::GetButton("Handbrake"));
    EXPECT_TRUE(Input::GetButton("Nitrous"));
}

TEST_F(InputTest, UnknownAxisOrButtonReadsNothingWarnsOnceAndFeedsNothing) {
    EXPECT_FALSE(Input::holdAxis("Sideways", 1));
    // A NaN is refused even for a known axis; let in, it would make the sum NaN.
    EXPECT_FALSE(Input::holdAxis("Horizontal", NAN));
    EXPECT_FALSE(Input::pressButton("Fire"));
    EXPECT_FALSE(Input::releaseButton("Fire"));
    Input::beginFrame();
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    // Reading an unknown name every frame must not flood the log, so three rounds leave one
    // warning per name.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Input::GetAxis("Sideways"), 0.0f);
        EXPECT_FALSE(Input::GetButtonDown("Fire"));
    }
    EXPECT_EQ(Logger::count("no input axis named \"Sideways\""), 1u);
    EXPECT_EQ(Logger::count("no input button named \"Fire\""), 1u);
    // The order is compared too, so a new axis or button has to be added here in its place.
    EXPECT_EQ(Input::axisNames(), (std::vector<std::string_view>{"Horizontal", "Vertical", "Lift"}));
    EXPECT_EQ(Input::buttonNames(),
              (std::vector<std::string_view>{"Jump", "Handbrake", "Nitrous", "Pause", "Submit",
                                             "Recover", "Cancel", "GetInOut"}));
}

}  // namespace
}  // namespace eng
