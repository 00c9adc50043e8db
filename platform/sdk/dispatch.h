#pragma once
// Completions and notifications of the outside services. The real SDKs answer on the main
// thread some frames after a request, never inside the call; the stand-ins queue their
// answers here and the frame loop delivers them. Notifications are eng::Signal, completions
// and the queued answers themselves eng::Callback, so one tied to an owner that is gone (a
// component, or a stand-in's CallbackOwner renewed by a reset) is not called. Delays count
// frames and real time, so the answers keep coming while the game's time scale is 0.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/events.h"

namespace eng::sdk {

class Dispatcher {
public:
    // Runs fn in the frames-th frame from now (at least the next one), unless its owner has
    // gone by then.
    void afterFrames(int frames, Callback<> fn);
    // Runs fn once this many real seconds have passed, at the earliest in the next frame,
    // unless its owner has gone by then.
    void afterSeconds(double seconds, Callback<> fn);
    // The same, tied to an owner that is no engine object.
    template <class F>
    void afterFrames(int frames, const CallbackOwner& owner, F fn) {
        afterFrames(frames, Callback<>(owner, std::move(fn)));
    }
    template <class F>
    void afterSeconds(double seconds, const CallbackOwner& owner, F fn) {
        afterSeconds(seconds, Callback<>(owner, std::move(fn)));
    }

    // Once per frame: delivers what is due, in the order it was queued. A callback that
    // throws is logged and the others still run.
    void pump();
    // Drops everything queued, including the rest of a pump under way.
    void clear();
    std::size_t pending() const { return queue_.size(); }
    std::uint64_t pumps() const { return pumps_; }
    double elapsed() const { return elapsed_; }  // real seconds seen by pump()

private:
    struct Item {
        std::uint64_t dueFrame;
        double dueTime;
        std::uint64_t seq;
        Callback<> fn;
    };
    void push(std::uint64_t frames, double seconds, Callback<> fn);
    std::vector<Item> queue_;
    std::uint64_t pumps_ = 0;
    std::uint64_t seq_ = 0;
    std::uint64_t generation_ = 0;
    double elapsed_ = 0;
};

Dispatcher& dispatcher();

// Hooks the dispatcher into the frame loop (input phase). Safe to call more than once.
void installHooks();

// Every service back to its stand-in with default settings, queued answers and recorded
// events dropped, notification listeners removed. For tests and the console.
void resetAll();

// One service's place: the stand-in unless another implementation was installed.
template <class Interface, class StandIn>
struct ServiceSlot {
    static StandIn& standIn() {
        static StandIn s;
        return s;
    }
    static Interface& get() {
        Interface* impl = installed();
        return impl ? *impl : standIn();
    }
    static void install(Interface* impl) { installed() = impl; }

private:
    static Interface*& installed() {
        static Interface* impl = nullptr;
        return impl;
    }
};

namespace detail {
// <data folder>/name, or empty when no data folder is set (the run keeps things in memory).
std::string dataFile(std::string_view name);
// Appends one compact JSON line to <data folder>/name. A failure is logged once per file
// until a later write succeeds; returns whether the line was written.
// The data folder's copy moves to its older name past LogFiles::kLimit, as the log does.
bool appendJsonLine(std::string_view name, const nlohmann::json& line);
// Added to a count read from a stand-in's record once older entries have made way for newer
// ones; empty before that.
std::string windowNote(std::size_t kept, std::uint64_t dropped);
}  // namespace detail

}  // namespace eng::sdk
