/*
 * Turns input events queued from any thread into one fixed state per frame. The feed functions
 * check their arguments and append to a queue under a mutex; beginFrame swaps the queue out,
 * clears the last frame's edges, applies the events in order, and then derives the named axes and
 * buttons from the keys, gamepad and held values. The game-side getters read that result, and
 * takeButtonDown also changes it. Axis and button numbers are positions in axisDefs and
 * buttonDefs, and the state's vectors, the bindings and the queued events all rely on that order.
 */
#include "platform/input/input.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "platform/core/log.h"

namespace eng {
namespace {

// mouseKey adds the button number to Mouse0, so the codes for these must be consecutive.
constexpr int kMouseButtons = 3;

// The named axes and buttons and the keys that drive them: the vehicles and the on-foot
// character read these, so a new key binding goes here and nowhere else.
struct AxisDef {
    std::string_view name;
    std::vector<KeyCode> negative, positive;
};
struct ButtonDef {
    std::string_view name;
    std::vector<KeyCode> keys;
};
// Built on first call, so InputState's initialisers can use it whatever the static start-up order.
// A position here is the axis's index everywhere else; the state vectors take their size from this
// list.
const std::vector<AxisDef>& axisDefs() {
    static const std::vector<AxisDef> all{
        {"Horizontal", {KeyCode::A, KeyCode::LeftArrow}, {KeyCode::D, KeyCode::RightArrow}},
        {"Vertical", {KeyCode::S, KeyCode::DownArrow}, {KeyCode::W, KeyCode::UpArrow}},
        // the helicopter's climb and descent
        {"Lift", {KeyCode::Q, KeyCode::PageDown}, {KeyCode::E, KeyCode::PageUp}},
    };
    return all;
}
// Keys may repeat between entries: Space is both Jump and Handbrake, and one press puts both down.
const std::vector<ButtonDef>& buttonDefs() {
    static const std::vector<ButtonDef> all{
        {"Jump", {KeyCode::Space}},
        {"Handbrake", {KeyCode::Space}},
        {"Nitrous", {KeyCode::LeftShift, KeyCode::RightShift}},
        // Escape pauses in the world; a panel or an ad up takes it first (Cancel)
        {"Pause", {KeyCode::P, KeyCode::Escape}},
        {"Submit", {KeyCode::Return, KeyCode::KeypadEnter}},
        {"Recover", {KeyCode::R}},
        {"Cancel", {KeyCode::Escape}},
        {"GetInOut", {KeyCode::E}},
    };
    return all;
}

template <class Def>
std::vector<std::string_view> namesOf(const std::vector<Def>& defs) {
    std::vector<std::string_view> out;
    for (auto& d : defs) out.push_back(d.name);
    return out;
}

// Returns -1 for an unknown name. Callers must test it before indexing or queueing, because
// beginFrame uses a queued index unchecked.
template <class Def>
int indexOf(const std::vector<Def>& defs, std::string_view name) {
    for (size_t i = 0; i < defs.size(); ++i)
        if (defs[i].name == name) return int(i);
    return -1;
}

// held lasts across frames; down and up are edges that beginFrame clears before it applies the
// next batch.
struct KeyState {
    bool held = false;
    bool down = false;
    bool up = false;
    // Pressed and released in one batch: it reads as held and down this frame and goes up
    // at the next, or a tap would never be seen by GetKey/GetKeyDown.
    bool releasePending = false;
};

enum class EventKind { Press, Release, Move, Scroll, HoldAxis, HoldButton, ReleaseButton, PadAxis };

// Which fields count depends on kind: key for Press and Release, value for Move and Scroll, index
// for the button events, and index with value.x for HoldAxis and PadAxis.
struct Event {
    EventKind kind;
    KeyCode key = KeyCode::None;
    Vector2 value;
    // For PadAxis this is the GamepadAxis number, not a position in axisDefs.
    int index = -1;  // axis or button
};

// held merges the feed with the bound keys, and down and up come from changes in that merged
// value. Pressing a second key of a button already held is therefore no new press.
struct ButtonState {
    KeyState fed;  // what a feed holds, with the same tap handling as a key
    bool held = false, down = false, up = false;
};

struct InputState {
    // Feed side, shared with whichever thread queues events.
    std::mutex queueMutex;
    std::vector<Event> queue;
    // Empty optional means nothing was reported; an optional holding an empty vector means no
    // finger is left on the screen.
    std::optional<std::vector<Touch>> pendingTouches;

    // Frame side, main thread only.
    std::array<KeyState, kKeyCodeCount> keys{};
    Vector2 mousePosition;
    bool mousePositionKnown = false;
    Vector2 mouseDelta;
    Vector2 scrollDelta;
    std::vector<Touch> touches;
    std::vector<Event> batch;  // kept to reuse its storage frame after frame
    // Values fed by holdAxis; they stay from frame to frame until another event replaces them.
    std::vector<float> heldAxes = std::vector<float>(axisDefs().size(), 0.0f);
    std::vector<float> axes = std::vector<float>(axisDefs().size(), 0.0f);
    std::vector<ButtonState> buttons = std::vector<ButtonState>(buttonDefs().size());
    std::array<float, kGamepadAxisCount> pad{};
    // defaultBindings must not call state(): it runs here while the static InputState is still
    // being constructed.
    Bindings bindings = Input::defaultBindings();
    // std::less<> lets find take a string_view without building a string. Axes and buttons share
    // the set, so a name wrong for both warns once.
    std::set<std::string, std::less<>> warned;  // unknown names read by the game
};

InputState& state() {
    static InputState s;
    return s;
}

// Null for None and for codes past the table. The feed side uses it as a validity test, which
// reads no key state and so needs no lock.
KeyState* slot(KeyCode key) {
    auto i = static_cast<std::size_t>(key);
    if (key == KeyCode::None || i >= kKeyCodeCount) return nullptr;
    return &state().keys[i];
}

std::optional<KeyCode> mouseKey(int button) {
    if (button < 0 || button >= kMouseButtons) return std::nullopt;
    return KeyCode(static_cast<int>(KeyCode::Mouse0) + button);
}

// One queue for all kinds keeps the order in which events arrived, which decides whether a press
// and a release make a tap.
void enqueue(Event e) {
    auto& s = state();
    std::lock_guard lock(s.queueMutex);
    s.queue.push_back(e);
}

void queueMouse(EventKind kind, int button) {
    auto key = mouseKey(button);
    if (!key) {
        Debug::LogWarning(fmt::format("ignored unknown mouse button {}", button));
        return;
    }
    enqueue({kind, *key, {}});
}

// A press of a key already held does nothing, so repeated press events give one down.
void applyPress(KeyState& k) {
    if (k.releasePending) {
        // pressed again before the tap's release took effect: it simply stays held
        k.releasePending = false;
    } else if (!k.held) {
        k.held = true;
        k.down = true;
    }
}

// A release in the batch of its press is put off. Pressed and released before frame 5, a key reads
// held and down in 5; settle makes it up and not held in 6.
void applyRelease(KeyState& k) {
    if (!k.held || k.releasePending) return;
    if (k.down) {
        k.releasePending = true;
    } else {
        k.held = false;
        k.up = true;
    }
}

// No new snapshot this frame: fingers that stay on the screen are still there.
void carryTouches(std::vector<Touch>& touches) {
    // Finished touches must go first, since the loop below marks whatever remains as Stationary
    // and would bring them back.
    std::erase_if(touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (auto& t : touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vector2::zero();
    }
}

// Hands the index back unchanged and warns on the first miss. The feed functions call indexOf
// directly and report an unknown name by returning false.
int readIndex(int index, std::string_view name, const char* what) {
    if (index < 0) {
        auto& warned = state().warned;
        if (warned.find(name) == warned.end()) {
            warned.emplace(name);
            Debug::LogWarning(fmt::format("no input {} named \"{}\"", what, name));
        }
    }
    return index;
}

const ButtonState* button(std::string_view name) {
    int i = readIndex(indexOf(buttonDefs(), name), name, "button");
    return i < 0 ? nullptr : &state().buttons[size_t(i)];
}

// An empty list reads as not held, so an unbound button responds to the feed alone.
bool anyHeld(const std::vector<KeyCode>& keys) {
    return std::any_of(keys.begin(), keys.end(), [](KeyCode k) { return Input::GetKey(k); });
}

// After the keys: axes and buttons read the frame's key state.
void updateNamed(InputState& s) {
    const auto& axes = s.bindings.axes;
    for (size_t i = 0; i < axes.size(); ++i) {
        // Each side counts once however many of its keys are down: W with the up arrow gives 1, W
        // with S gives 0.
        float keys = float(anyHeld(axes[i].positive)) - float(anyHeld(axes[i].negative));
        for (const PadAxis& p : axes[i].gamepad) {
            float v = s.pad[size_t(p.axis)];
            // The dead zone is tested per source on the raw value and is not subtracted: 0.14 adds
            // nothing, 0.2 adds the full 0.2.
            if (std::fabs(v) >= Input::kStickDeadZone) keys += v * p.sign;
        }
        // The clamp comes after the sum, so opposite inputs can offset each other: W with a held
        // -0.75 gives 0.25, and W with a held 0.5 gives 1.
        s.axes[i] = std::clamp(keys + s.heldAxes[i], -1.0f, 1.0f);
    }
    const auto& buttons = s.bindings.buttons;
    for (size_t i = 0; i < buttons.size(); ++i) {
        ButtonState& b = s.buttons[i];
        // Saved before held is overwritten, because both edges compare the last frame with this
        // one.
        bool was = b.held;
        b.held = b.fed.held || anyHeld(buttons[i].keys);
        b.down = b.held && !was;
        b.up = !b.held && was;
    }
}

}  // namespace

namespace {
// Whether the game steers with the movement axes: the window leaves the arrow keys to it then.
bool movementReadNow = false, movementReadLast = false;
}  // namespace

float Input::GetAxis(std::string_view name) {
    int i = readIndex(indexOf(axisDefs(), name), name, "axis");
    // Noted on each read, whatever the value, for movementAxesRead.
    if (name == "Horizontal" || name == "Vertical") movementReadNow = true;
    return i < 0 ? 0.0f : state().axes[size_t(i)];
}
bool Input::GetButton(std::string_view name) {
    auto* b = button(name);
    return b && b->held;
}
bool Input::GetButtonDown(std::string_view name) {
    auto* b = button(name);
    return b && b->down;
}
// Clears down but leaves held and releasePending, so the key still reads as held and a tap still
// goes up at the next frame.
bool Input::takeButtonDown(std::string_view name) {
    auto& s = state();
    int i = readIndex(indexOf(buttonDefs(), name), name, "button");
    if (i < 0 || !s.buttons[size_t(i)].down) return false;
    const auto& keys = s.bindings.buttons[size_t(i)].keys;
    for (KeyCode k : keys)
        if (auto* ks = slot(k)) ks->down = false;
    // Every button on one of those keys loses this press too (Escape is Cancel and Pause).
    for (size_t j = 0; j < s.buttons.size(); ++j) {
        const auto& other = s.bindings.buttons[j].keys;
        // Sharing goes one step. With the default bindings, taking Submit also clears Jump through
        // GamepadA, but not Handbrake, which shares Space with Jump and nothing with Submit.
        bool shares = j == size_t(i) || std::any_of(other.begin(), other.end(), [&](KeyCode k) {
                          return std::find(keys.begin(), keys.end(), k) != keys.end();
                      });
        if (shares) s.buttons[j].down = false;
    }
    return true;
}

bool Input::GetButtonUp(std::string_view name) {
    auto* b = button(name);
    return b && b->up;
}
const std::vector<std::string_view>& Input::axisNames() {
    static const auto names = namesOf(axisDefs());
    return names;
}
const std::vector<std::string_view>& Input::buttonNames() {
    static const auto names = namesOf(buttonDefs());
    return names;
}

bool Input::holdAxis(std::string_view name, float value) {
    int i = indexOf(axisDefs(), name);
    // NaN is stopped here because std::clamp would let it through, and it would then stay in the
    // axis sum frame after frame.
    if (i < 0 || std::isnan(value)) return false;
    enqueue({EventKind::HoldAxis, KeyCode::None, {std::clamp(value, -1.0f, 1.0f), 0}, i});
    return true;
}
// Releasing is holding at 0: the keys and the gamepad go on driving the axis.
bool Input::releaseAxis(std::string_view name) { return holdAxis(name, 0); }
// Feeds a state separate from the keys, so releasing a bound key does not release a button held
// this way.
bool Input::pressButton(std::string_view name) {
    int i = indexOf(buttonDefs(), name);
    if (i < 0) return false;
    enqueue({EventKind::HoldButton, KeyCode::None, {}, i});
    return true;
}
bool Input::releaseButton(std::string_view name) {
    int i = indexOf(buttonDefs(), name);
    if (i < 0) return false;
    enqueue({EventKind::ReleaseButton, KeyCode::None, {}, i});
    return true;
}

bool Input::GetKey(KeyCode key) {
    auto* k = slot(key);
    return k && k->held;
}
bool Input::GetKeyDown(KeyCode key) {
    auto* k = slot(key);
    return k && k->down;
}
bool Input::GetKeyUp(KeyCode key) {
    auto* k = slot(key);
    return k && k->up;
}

// A button outside 0 to 2 reads as not pressed, without the warning queueMouse gives on the feed
// side.
bool Input::GetMouseButton(int button) {
    auto key = mouseKey(button);
    return key && GetKey(*key);
}
bool Input::GetMouseButtonDown(int button) {
    auto key = mouseKey(button);
    return key && GetKeyDown(*key);
}
bool Input::GetMouseButtonUp(int button) {
    auto key = mouseKey(button);
    return key && GetKeyUp(*key);
}

Vector2 Input::mousePosition() { return state().mousePosition; }
Vector2 Input::mouseDelta() { return state().mouseDelta; }
Vector2 Input::mouseScrollDelta() { return state().scrollDelta; }

int Input::touchCount() { return static_cast<int>(state().touches.size()); }

Touch Input::GetTouch(int index) {
    const auto& touches = state().touches;
    if (index < 0 || index >= static_cast<int>(touches.size()))
        throw std::out_of_range(
            fmt::format("touch index {} out of range ({} touches)", index, touches.size()));
    return touches[static_cast<std::size_t>(index)];
}

// Refers to the live list, whose contents change at the next beginFrame or reset.
const std::vector<Touch>& Input::touches() { return state().touches; }

void Input::pressKey(KeyCode key) {
    // Invalid keys are dropped here, which is what lets beginFrame dereference slot() without a
    // test.
    if (slot(key)) enqueue({EventKind::Press, key, {}});
}
void Input::releaseKey(KeyCode key) {
    if (slot(key)) enqueue({EventKind::Release, key, {}});
}
void Input::pressMouse(int button) { queueMouse(EventKind::Press, button); }
void Input::releaseMouse(int button) { queueMouse(EventKind::Release, button); }
void Input::moveMouse(Vector2 position) { enqueue({EventKind::Move, KeyCode::None, position}); }
void Input::scroll(Vector2 delta) { enqueue({EventKind::Scroll, KeyCode::None, delta}); }

void Input::setTouches(std::vector<Touch> touches) {
    auto& s = state();
    std::lock_guard lock(s.queueMutex);
    // Replaces a snapshot not yet consumed, so of several in one frame the last is the one seen.
    s.pendingTouches = std::move(touches);
}

// beginFrame clears the current flag before the game has read anything, so the last frame's flag
// covers the gap.
bool Input::movementAxesRead() { return movementReadNow || movementReadLast; }

void Input::beginFrame() {
    movementReadLast = movementReadNow;
    movementReadNow = false;
    auto& s = state();
    std::optional<std::vector<Touch>> snapshot;
    s.batch.clear();
    {
        // Swapping keeps the lock short: feeds do not wait while events are applied. batch was
        // cleared first, so the queue gets back an empty vector with its storage.
        std::lock_guard lock(s.queueMutex);
        s.batch.swap(s.queue);
        snapshot.swap(s.pendingTouches);
    }

    // Has to run before the events: it ends the last frame's edges and completes delayed releases,
    // and afterwards would wipe the new presses.
    auto settle = [](KeyState& k) {
        k.down = false;
        k.up = false;
        if (k.releasePending) {
            k.releasePending = false;
            k.held = false;
            k.up = true;
        }
    };
    for (auto& k : s.keys) settle(k);
    for (auto& b : s.buttons) settle(b.fed);

    // Taken before the events, so the delta spans all of the frame's moves: from x 10, moves to 12
    // and then 17 give 7.
    const Vector2 previous = s.mousePosition;
    const bool hadPosition = s.mousePositionKnown;
    s.scrollDelta = Vector2::zero();
    for (const auto& e : s.batch) {
        switch (e.kind) {
            case EventKind::Press:
                applyPress(*slot(e.key));
                break;
            case EventKind::Release:
                applyRelease(*slot(e.key));
                break;
            case EventKind::Move:
                s.mousePosition = e.value;
                s.mousePositionKnown = true;
                break;
            case EventKind::Scroll:
                // Scrolls add up within a frame, whereas a later move replaces an earlier one.
                s.scrollDelta += e.value;
                break;
            case EventKind::HoldAxis:
                s.heldAxes[size_t(e.index)] = e.value.x;
                break;
            case EventKind::HoldButton:
                applyPress(s.buttons[size_t(e.index)].fed);
                break;
            case EventKind::ReleaseButton:
                applyRelease(s.buttons[size_t(e.index)].fed);
                break;
            case EventKind::PadAxis:
                s.pad[size_t(e.index)] = e.value.x;
                break;
        }
    }
    updateNamed(s);
    // The first position ever reported is where the pointer is, not a movement.
    s.mouseDelta = hadPosition ? s.mousePosition - previous : Vector2::zero();

    if (snapshot)
        s.touches = std::move(*snapshot);
    else
        carryTouches(s.touches);
}

// Meant for the main thread: the lock covers the queue side alone, and the frame side is cleared
// without one.
void Input::reset() {
    movementReadNow = movementReadLast = false;
    auto& s = state();
    {
        std::lock_guard lock(s.queueMutex);
        s.queue.clear();
        s.pendingTouches.reset();
    }
    s.batch.clear();
    s.keys.fill(KeyState{});
    s.mousePosition = Vector2::zero();
    // Makes the first move after a reset count as a starting position again, with no delta.
    s.mousePositionKnown = false;
    s.mouseDelta = Vector2::zero();
    s.scrollDelta = Vector2::zero();
    s.touches.clear();
    // Filled, not cleared: these vectors must keep one entry per definition, as they are indexed
    // without a bounds test.
    std::fill(s.heldAxes.begin(), s.heldAxes.end(), 0.0f);
    std::fill(s.axes.begin(), s.axes.end(), 0.0f);
    std::fill(s.buttons.begin(), s.buttons.end(), ButtonState{});
    s.pad.fill(0);
    s.bindings = defaultBindings();
    s.warned.clear();
}

// ---- gamepad and bindings ------------------------------------------------------------------

void Input::setGamepadAxis(GamepadAxis axis, float value) {
    auto i = static_cast<int>(axis);
    // The index is written to pad unchecked in beginFrame, so a bad one must stop here. No dead
    // zone is applied at this point.
    if (i < 0 || i >= kGamepadAxisCount || std::isnan(value)) return;
    enqueue({EventKind::PadAxis, KeyCode::None, {std::clamp(value, -1.0f, 1.0f), 0}, i});
}

float Input::GetGamepadAxis(GamepadAxis axis) {
    // A negative value turns into a huge one as size_t, so the single comparison below rejects
    // both ends.
    auto i = static_cast<size_t>(axis);
    return i < size_t(kGamepadAxisCount) ? state().pad[i] : 0.0f;
}

// Walks the definition tables in order, which gives the bindings the indices the state vectors
// use. Keyboard keys come first, then the gamepad's: Jump becomes Space, GamepadA.
Bindings Input::defaultBindings() {
    Bindings b;
    for (auto& a : axisDefs())
        b.axes.push_back({std::string(a.name), a.negative, a.positive, defaultGamepadAxes(a.name)});
    for (auto& d : buttonDefs()) {
        ButtonBinding bb{std::string(d.name), d.keys};
        for (KeyCode k : defaultGamepadButtons(d.name)) bb.keys.push_back(k);
        b.buttons.push_back(std::move(bb));
    }
    return b;
}

const Bindings& Input::bindings() { return state().bindings; }

void Input::setBindings(const Bindings& b) {
    // Matched by name, so the order of the list stays the one the indices use.
    Bindings next = defaultBindings();
    // A match replaces the whole binding, empty lists included. Names absent from b go back to the
    // defaults, not to the bindings in force, and of two entries with one name the last wins.
    for (auto& a : b.axes)
        for (auto& n : next.axes)
            if (n.name == a.name) n = a;
    for (auto& a : b.buttons)
        for (auto& n : next.buttons)
            if (n.name == a.name) n = a;
    // Buttons keep their held flag, so one whose held key is no longer bound goes up at the next
    // frame.
    state().bindings = std::move(next);
}

}  // namespace eng
