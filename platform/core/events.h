#pragma once
// Button-style events: persistent listeners wired by scene files, runtime listeners added
// by code. No argument or one (bool, int, float, string, object).
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/object.h"

namespace eng {

using Arg = std::variant<std::monostate, bool, int, float, std::string, Object*>;
enum class ArgKind { None, Bool, Int, Float, String, Object };

struct MethodInfo;

struct PersistentCall {
    Ref<Component> target;
    const MethodInfo* method = nullptr;
    bool hasArg = false;  // a fixed argument set in the scene, else the event's own
    Arg arg;
};

template <class T>
Arg toArg(const T& v) {
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, float> ||
                  std::is_same_v<T, std::string>)
        return Arg{v};
    else if constexpr (std::is_convertible_v<T, Object*>)
        return Arg{static_cast<Object*>(v)};
    else
        static_assert(sizeof(T) == 0, "unsupported event argument");
}

class EventBase {
public:
    std::vector<PersistentCall> persistent;
    virtual ~EventBase() = default;
    virtual ArgKind argKind() const = 0;

protected:
    void callPersistent(const Arg& dynamicArg) const;
};

template <class... A>
class Event : public EventBase {
    static_assert(sizeof...(A) <= 1, "events carry at most one argument");

public:
    using Listener = std::function<void(A...)>;
    void AddListener(Listener f) { listeners_.push_back(std::move(f)); }
    void RemoveAllListeners() { listeners_.clear(); }
    int listenerCount() const { return int(listeners_.size() + persistent.size()); }

    void Invoke(A... a) const {
        // Copies: a listener may rewire the event it is called from.
        if constexpr (sizeof...(A) == 0)
            callPersistent(Arg{});
        else
            callPersistent(toArg(a...));
        auto copy = listeners_;
        for (auto& f : copy) f(a...);
    }
    ArgKind argKind() const override {
        if constexpr (sizeof...(A) == 0)
            return ArgKind::None;
        else
            return kindOf<A...>();
    }

private:
    template <class T>
    static constexpr ArgKind kindOf() {
        if constexpr (std::is_same_v<T, bool>)
            return ArgKind::Bool;
        else if constexpr (std::is_same_v<T, int>)
            return ArgKind::Int;
        else if constexpr (std::is_same_v<T, float>)
            return ArgKind::Float;
        else if constexpr (std::is_same_v<T, std::string>)
            return ArgKind::String;
        else
            return ArgKind::Object;
    }
    std::vector<Listener> listeners_;
};

}  // namespace eng
