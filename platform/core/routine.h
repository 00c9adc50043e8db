#pragma once
// Timed sequences as C++20 coroutines. A Routine runs at once up to its first wait when
// started, belongs to the behaviour that started it, and is resumed by the frame loop.
//
// g++ 12 destroys a temporary with a destructor inside a co_await expression twice (a
// capturing lambda, a std::string argument, a returned shared_ptr): name such values in a
// local first. The waits below take lambdas and operations only as named values, so the
// mistake does not compile.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace eng {

class Behaviour;
struct AsyncOperation;

struct Wait {
    enum class Kind { None, GameTime, RealTime, NextFrame, EndOfFrame, FixedStep, Until, Async };
    Kind kind = Kind::None;
    double until = 0;         // GameTime / RealTime: clock value to reach
    std::uint64_t frame = 0;  // frame (or fixed step) in which the wait began
    std::function<bool()> predicate;
    std::shared_ptr<AsyncOperation> op;
};

struct RoutineState {
    std::coroutine_handle<> root;      // destroying it destroys the whole awaiting chain
    std::coroutine_handle<> resumeAt;  // innermost suspended frame
    Wait wait;
    Behaviour* owner = nullptr;
    bool running = false;
    bool stopped = false;  // stop requested while running: destroyed at its next wait
    bool done = false;
    bool dead = false;  // frame destroyed; the scheduler drops the entry
    void destroyFrame();
};

class Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;
        std::coroutine_handle<> continuation;

        Routine get_return_object() {
            return Routine{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto& p = h.promise();
                if (p.continuation) return p.continuation;
                if (p.state) p.state->done = true;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Routine() = default;
    explicit Routine(std::coroutine_handle<promise_type> h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }

    // Awaiting a routine runs it inside the caller's sequence.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent) noexcept {
        h_.promise().state = parent.promise().state;
        h_.promise().continuation = parent;
        return h_;
    }
    void await_resume() const noexcept {}

    std::coroutine_handle<promise_type> release() { return std::exchange(h_, {}); }

private:
    std::coroutine_handle<promise_type> h_;
};

namespace detail {
// Records what the innermost frame waits for; the frame loop resumes it when due.
void suspendOn(RoutineState* state, std::coroutine_handle<> h, Wait w);
double gameClock();
double realClock();
std::uint64_t frameCounter();
std::uint64_t fixedCounter();

template <class Self>
struct WaitBase {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) {
        suspendOn(h.promise().state, h, static_cast<Self*>(this)->make());
    }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Seconds of game time: stands still while the time scale is 0.
struct WaitSeconds : detail::WaitBase<WaitSeconds> {
    explicit WaitSeconds(float s) : seconds(s) {}
    float seconds;
    Wait make() const {
        return {
            Wait::Kind::GameTime, detail::gameClock() + seconds, detail::frameCounter(), {}, {}};
    }
};
// Seconds of real time: runs on while the game is paused.
struct WaitRealtime : detail::WaitBase<WaitRealtime> {
    explicit WaitRealtime(float s) : seconds(s) {}
    float seconds;
    Wait make() const {
        return {
            Wait::Kind::RealTime, detail::realClock() + seconds, detail::frameCounter(), {}, {}};
    }
};
struct NextFrame : detail::WaitBase<NextFrame> {
    Wait make() const { return {Wait::Kind::NextFrame, 0, detail::frameCounter(), {}, {}}; }
};
struct EndOfFrame : detail::WaitBase<EndOfFrame> {
    Wait make() const { return {Wait::Kind::EndOfFrame, 0, detail::frameCounter(), {}, {}}; }
};
struct NextFixedStep : detail::WaitBase<NextFixedStep> {
    Wait make() const { return {Wait::Kind::FixedStep, 0, detail::fixedCounter(), {}, {}}; }
};
// Checked once a frame, after the per-frame updates.
struct WaitUntil : detail::WaitBase<WaitUntil> {
    template <class F>
    explicit WaitUntil(F& p) : pred(p) {}
    template <class F>
    WaitUntil(F&&) = delete;
    std::function<bool()> pred;
    Wait make() const { return {Wait::Kind::Until, 0, detail::frameCounter(), pred, {}}; }
};
struct WaitWhile : detail::WaitBase<WaitWhile> {
    template <class F>
    explicit WaitWhile(F& p) : pred(p) {}
    template <class F>
    WaitWhile(F&&) = delete;
    std::function<bool()> pred;
    Wait make() const {
        auto p = pred;
        return {Wait::Kind::Until, 0, detail::frameCounter(), [p] { return !p(); }, {}};
    }
};
// Until an asynchronous scene load is done.
struct WaitAsync : detail::WaitBase<WaitAsync> {
    explicit WaitAsync(std::shared_ptr<AsyncOperation>& o) : op(o) {}
    WaitAsync(std::shared_ptr<AsyncOperation>&&) = delete;
    std::shared_ptr<AsyncOperation> op;
    Wait make() const { return {Wait::Kind::Async, 0, detail::frameCounter(), {}, op}; }
};

}  // namespace eng
