#include "platform/input/input.h"

#include <fmt/format.h>

#include <array>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "platform/core/log.h"

namespace eng {
namespace {

constexpr int kMouseButtons = 3;

struct KeyState {
    bool held = false;
    bool down = false;
    bool up = false;
    // Pressed and released in one batch: it reads as held and down this frame and goes up
    // at the next, or a tap would never be seen by GetKey/GetKeyDown.
    bool releasePending = false;
};

enum class EventKind { Press, Release, Move, Scroll };

struct Event {
    EventKind kind;
    KeyCode key = KeyCode::None;
    Vector2 value;
};

struct InputState {
    // Feed side, shared with whichever thread queues events.
    std::mutex queueMutex;
    std::vector<Event> queue;
    std::optional<std::vector<Touch>> pendingTouches;

    // Frame side, main thread only.
    std::array<KeyState, kKeyCodeCount> keys{};
    Vector2 mousePosition;
    bool mousePositionKnown = false;
    Vector2 mouseDelta;
    Vector2 scrollDelta;
    std::vector<Touch> touches;
    std::vector<Event> batch;  // kept to reuse its storage frame after frame
};

InputState& state() {
    static InputState s;
    return s;
}

KeyState* slot(KeyCode key) {
    auto i = static_cast<std::size_t>(key);
    if (key == KeyCode::None || i >= kKeyCodeCount) return nullptr;
    return &state().keys[i];
}

std::optional<KeyCode> mouseKey(int button) {
    if (button < 0 || button >= kMouseButtons) return std::nullopt;
    return KeyCode(static_cast<int>(KeyCode::Mouse0) + button);
}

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

void applyPress(KeyState& k) {
    if (k.releasePending) {
        // pressed again before the tap's release took effect: it simply stays held
        k.releasePending = false;
    } else if (!k.held) {
        k.held = true;
        k.down = true;
    }
}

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
    std::erase_if(touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (auto& t : touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vector2::zero();
    }
}

}  // namespace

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

const std::vector<Touch>& Input::touches() { return state().touches; }

void Input::pressKey(KeyCode key) {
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
    s.pendingTouches = std::move(touches);
}

void Input::beginFrame() {
    auto& s = state();
    std::optional<std::vector<Touch>> snapshot;
    s.batch.clear();
    {
        std::lock_guard lock(s.queueMutex);
        s.batch.swap(s.queue);
        snapshot.swap(s.pendingTouches);
    }

    for (auto& k : s.keys) {
        k.down = false;
        k.up = false;
        if (k.releasePending) {
            k.releasePending = false;
            k.held = false;
            k.up = true;
        }
    }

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
                s.scrollDelta += e.value;
                break;
        }
    }
    // The first position ever reported is where the pointer is, not a movement.
    s.mouseDelta = hadPosition ? s.mousePosition - previous : Vector2::zero();

    if (snapshot)
        s.touches = std::move(*snapshot);
    else
        carryTouches(s.touches);
}

void Input::reset() {
    auto& s = state();
    {
        std::lock_guard lock(s.queueMutex);
        s.queue.clear();
        s.pendingTouches.reset();
    }
    s.batch.clear();
    s.keys.fill(KeyState{});
    s.mousePosition = Vector2::zero();
    s.mousePositionKnown = false;
    s.mouseDelta = Vector2::zero();
    s.scrollDelta = Vector2::zero();
    s.touches.clear();
}

}  // namespace eng
