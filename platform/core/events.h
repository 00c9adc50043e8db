#pragma once
// One signal type for every callback: button events and the listeners scene files wire to
// them, the outside services' notifications and completions, and the seams between
// subsystems. A listener may be tied to an object: once that object is destroyed the
// listener is skipped and later dropped, so nothing runs on a component that is gone.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/enum_names.h"
#include "platform/core/object.h"

namespace eng {

using ListenerId = std::uint64_t;  // 0 is never handed out

// Listeners that threw so far in this run. For a caller that made a call through code it
// does not hold (a button's click) and must say whether it went wrong.
std::uint64_t listenerFailures();

namespace detail {
// Logs a listener that threw and counts it; called from inside the catch.
void reportListenerFailure();

template <class T>
struct IsStdFunction : std::false_type {};
template <class S>
struct IsStdFunction<std::function<S>> : std::true_type {};
// What a Callback wraps: anything callable with its arguments, save a Callback (that is a copy).
template <class F, class Self, class... A>
concept CallableFor = std::invocable<F&, A...> && !std::is_same_v<std::decay_t<F>, Self>;
}  // namespace detail

// What callbacks are tied to by code that is no engine object (an outside service's stand-in):
// those tied to it are dropped once it goes, or all at once when it is renewed, as they would
// be with an object destroyed.
class CallbackOwner {
public:
    const Object* get() const { return token_.get(); }
    void renew() { token_ = std::make_unique<Object>(); }

private:
    std::unique_ptr<Object> token_ = std::make_unique<Object>();
};

// A function that may be tied to an object: once the object is destroyed, it reads as empty
// and a call does nothing. A completion handed to an outside service takes one, so an answer
// that arrives after its asker is gone is dropped.
template <class... A>
class Callback {
public:
    Callback() = default;
    Callback(std::nullptr_t) {}
    template <detail::CallableFor<Callback, A...> F>
    Callback(F f) {
        if constexpr (detail::IsStdFunction<F>::value || std::is_pointer_v<F>)
            if (!f) return;  // an empty function stays empty
        fn_ = std::move(f);
    }
    // A null owner ties to nothing, as the plain form.
    template <detail::CallableFor<Callback, A...> F>
    Callback(const Object* owner, F f) : Callback(std::move(f)) {
        if (owner) owner_ = owner->anchor();
    }
    template <detail::CallableFor<Callback, A...> F>
    Callback(const CallbackOwner& owner, F f) : Callback(owner.get(), std::move(f)) {}

    explicit operator bool() const { return fn_ && !expired(); }
    // Its owner is gone; never true for an untied callback.
    bool expired() const { return owner_ && !owner_->ptr; }
    void operator()(A... a) const {
        if (*this) fn_(a...);
    }

private:
    template <class...>
    friend class Signal;
    std::function<void(A...)> fn_;
    std::shared_ptr<ObjectAnchor> owner_;
};

// Listeners run in the order they were added. One that throws is logged and the others still
// run; Invoke then returns false, for a caller that must not take a failed step for done.
// A listener added during an Invoke waits for the next one; one removed is not called. The
// signal may even be destroyed by one of its listeners: the call then ends there.
template <class... A>
class Signal {
public:
    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    ~Signal() {
        // Destroyed from inside a listener: the running one must outlive its own call.
        if (frame_) {
            frame_->destroyed = true;
            frame_->keep = std::move(entries_);
        }
    }

    ListenerId AddListener(Callback<A...> fn) {
        if (!fn) return 0;
        if (!frame_) prune();
        entries_.push_back(std::make_unique<Entry>(Entry{++next_, std::move(fn)}));
        return next_;
    }
    // Stops once owner is destroyed.
    template <class F>
    ListenerId AddListener(const Object* owner, F fn) {
        return AddListener(Callback<A...>(owner, std::move(fn)));
    }
    bool RemoveListener(ListenerId id) {
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (!id || entries_[i]->id != id) continue;
            drop(i);
            return true;
        }
        return false;
    }
    void RemoveAllListeners() {
        for (size_t i = entries_.size(); i-- > 0;) drop(i);
    }
    // Listeners that would run now.
    int listenerCount() const {
        int n = 0;
        for (auto& e : entries_)
            if (e->id && !e->fn.expired()) ++n;
        return n;
    }
    // Cheaper than listenerCount where every call counts.
    bool empty() const { return entries_.empty(); }

    bool Invoke(A... a) const {
        if (entries_.empty()) return true;
        Frame frame(*this);
        return callListeners(frame, 0, entries_.size(), a...);
    }
    // Only the listener with this id, if it is still there.
    bool InvokeOne(ListenerId id, A... a) const {
        Frame frame(*this);
        for (size_t i = 0; id && i < entries_.size(); ++i)
            if (entries_[i]->id == id) return callListeners(frame, i, i + 1, a...);
        return true;
    }

protected:
    struct Entry {
        ListenerId id;  // 0 once removed during a call
        Callback<A...> fn;
    };
    using Entries = std::vector<std::unique_ptr<Entry>>;
    // One Invoke under way. Nested calls chain, so a signal destroyed deep down stops them
    // all and its listeners live until the outermost call returns.
    struct Frame {
        explicit Frame(const Signal& s) : signal(&s), outer(s.frame_) { s.frame_ = this; }
        Frame(const Frame&) = delete;
        Frame& operator=(const Frame&) = delete;
        ~Frame() {
            if (destroyed) {
                if (outer) {
                    outer->destroyed = true;
                    outer->keep = std::move(keep);
                }
                return;
            }
            signal->frame_ = outer;
            if (!outer && signal->stale_) signal->prune();
        }
        const Signal* signal;
        Frame* outer;
        bool destroyed = false;
        Entries keep;  // the listeners of a signal destroyed meanwhile
    };

    size_t size() const { return entries_.size(); }
    // Runs the entries [first, end) as they stood when the call began.
    bool callListeners(Frame& frame, size_t first, size_t end, A... a) const {
        bool ok = true;
        for (size_t i = first; i < end; ++i) {
            const Entry& e = *entries_[i];
            if (!e.id) continue;
            if (!e.fn) {
                stale_ = true;  // its owner is gone
                continue;
            }
            try {
                e.fn.fn_(a...);  // checked just above
            } catch (...) {
                ok = false;
                detail::reportListenerFailure();
            }
            if (frame.destroyed) break;
        }
        return ok;
    }

private:
    void drop(size_t i) {
        if (frame_) {
            entries_[i]->id = 0;  // it may be the one running: erased once the call is over
            stale_ = true;
        } else {
            entries_.erase(entries_.begin() + std::ptrdiff_t(i));
        }
    }
    // Removed listeners and those whose owner is gone.
    void prune() const {
        std::erase_if(entries_, [](const auto& e) { return !e->id || e->fn.expired(); });
        stale_ = false;
    }

    mutable Entries entries_;
    mutable Frame* frame_ = nullptr;
    mutable bool stale_ = false;  // entries to erase once no call is under way
    ListenerId next_ = 0;
};

// ---- button-style events -----------------------------------------------------------------

// An event carries no argument or one (bool, int, float, string, object).
using Arg = std::variant<std::monostate, bool, int, float, std::string, Object*>;

// The kinds, each with how the console names what it wants.
#define ENG_ARG_KINDS(X)     \
    X(None, "no argument")   \
    X(Bool, "true or false") \
    X(Int, "an int")         \
    X(Float, "a number")     \
    X(String, "a text")      \
    X(Object, "an object")
ENG_ENUM(ArgKind, ENG_ARG_KINDS)
std::string_view argKindDescription(ArgKind k);

template <class T>
constexpr ArgKind argKindOf() {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, bool>)
        return ArgKind::Bool;
    else if constexpr (std::is_same_v<U, int>)
        return ArgKind::Int;
    else if constexpr (std::is_same_v<U, float>)
        return ArgKind::Float;
    else if constexpr (std::is_same_v<U, std::string>)
        return ArgKind::String;
    else
        return ArgKind::Object;
}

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

struct MethodInfo;

struct PersistentCall {
    Ref<Component> target;
    const MethodInfo* method = nullptr;
    bool hasArg = false;  // a fixed argument set in the scene, else the event's own
    Arg arg;
};

class EventBase {
public:
    std::vector<PersistentCall> persistent;
    virtual ~EventBase() = default;
    virtual ArgKind argKind() const = 0;

protected:
    // Each call shielded like a listener; stops early once `stop` reads true (the event was
    // destroyed by one of them). False when any call failed.
    bool callPersistent(const Arg& dynamicArg, const bool& stop) const;
};

// The scene's wired calls first, then the listeners added by code.
template <class... A>
class Event : public EventBase, public Signal<A...> {
    static_assert(sizeof...(A) <= 1, "events carry at most one argument");
    using Base = Signal<A...>;

public:
    int listenerCount() const { return Base::listenerCount() + int(persistent.size()); }

    bool Invoke(A... a) const {
        typename Base::Frame frame(*this);
        Arg arg;
        if constexpr (sizeof...(A) == 1) arg = toArg(a...);
        bool ok = callPersistent(arg, frame.destroyed);
        if (frame.destroyed) return ok;
        return Base::callListeners(frame, 0, Base::size(), a...) && ok;
    }
    ArgKind argKind() const override {
        if constexpr (sizeof...(A) == 0)
            return ArgKind::None;
        else
            return argKindOf<A...>();
    }
};

}  // namespace eng
