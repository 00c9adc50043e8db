#pragma once
// Completions and notifications of the outside services. The real SDKs answer on the main
// thread some frames after a request, never inside the call; the stand-ins queue their
// answers here and the frame loop delivers them. Delays count frames and real time, so the
// answers keep coming while the game's time scale is 0.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/log.h"

namespace eng::sdk {

using HandlerId = std::uint64_t;  // 0 is never handed out

class Dispatcher {
public:
    // Runs fn in the frames-th frame from now (at least the next one).
    void afterFrames(int frames, std::function<void()> fn);
    // Runs fn once this many real seconds have passed, at the earliest in the next frame.
    void afterSeconds(double seconds, std::function<void()> fn);
    // Both forms skip fn when guard has expired, for senders that may be gone by then.
    void afterFrames(int frames, std::weak_ptr<const void> guard, std::function<void()> fn);
    void afterSeconds(double seconds, std::weak_ptr<const void> guard, std::function<void()> fn);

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
        std::weak_ptr<const void> guard;
        bool guarded;
        std::function<void()> fn;
    };
    void push(std::uint64_t frames, double seconds, std::weak_ptr<const void> guard, bool guarded,
              std::function<void()> fn);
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
// events dropped, notification handlers removed. For tests and the console.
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

// A list of handlers for one notification. Each handler runs on its own: one that throws is
// logged and the rest still hear the notification.
template <class... A>
class Multicast {
public:
    using Handler = std::function<void(A...)>;

    HandlerId add(Handler h) {
        HandlerId id = ++next_;
        handlers_.push_back({id, std::move(h)});
        return id;
    }
    HandlerId operator+=(Handler h) { return add(std::move(h)); }
    bool remove(HandlerId id) {
        for (auto it = handlers_.begin(); it != handlers_.end(); ++it)
            if (it->first == id) {
                handlers_.erase(it);
                return true;
            }
        return false;
    }
    bool contains(HandlerId id) const {
        for (auto& h : handlers_)
            if (h.first == id) return true;
        return false;
    }
    void clear() { handlers_.clear(); }
    std::size_t size() const { return handlers_.size(); }

    void raise(A... a) const {
        // a copy: a handler may add or remove handlers; removed ones are not called
        auto copy = handlers_;
        for (auto& [id, h] : copy) {
            if (contains(id)) call(h, a...);
        }
    }

    // Only the handler with this id, if it is still there.
    void raiseOne(HandlerId id, A... a) const {
        for (auto& [hid, h] : handlers_)
            if (hid == id) {
                auto copy = h;
                call(copy, a...);
                return;
            }
    }

private:
    static void call(const Handler& h, A... a) {
        try {
            h(a...);
        } catch (const std::exception& e) {
            Debug::LogError(std::string("sdk: notification handler failed: ") + e.what());
        } catch (...) {
            Debug::LogError("sdk: notification handler failed");
        }
    }
    std::vector<std::pair<HandlerId, Handler>> handlers_;
    HandlerId next_ = 0;
};

namespace detail {
// <data folder>/name, or empty when no data folder is set (the run keeps things in memory).
std::string dataFile(std::string_view name);
// Appends one compact JSON line to <data folder>/name. A failure is logged once per file
// until a later write succeeds; returns whether the line was written.
bool appendJsonLine(std::string_view name, const nlohmann::json& line);
}  // namespace detail

}  // namespace eng::sdk
