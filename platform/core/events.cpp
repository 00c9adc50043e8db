/*
 * Runs an event's scene-wired calls, names argument kinds for display, and counts and logs what
 * listeners throw. callPersistent hands an exception from a call to reportListenerFailure, which
 * raises the counter that listenerFailures returns.
 */
#include "platform/core/events.h"

#include <exception>

#include "platform/core/log.h"
#include "platform/core/reflection.h"

namespace eng {

namespace {
std::uint64_t failures = 0;
}  // namespace

std::uint64_t listenerFailures() { return failures; }

namespace detail {
void reportListenerFailure() {
    ++failures;
    try {
        // Rethrows the exception now being handled to learn its type; with none active this would
        // terminate the program.
        throw;
    } catch (const std::exception& e) {
        Debug::LogError(std::string("a listener failed: ") + e.what());
    } catch (...) {
        Debug::LogError("a listener failed");
    }
}
}  // namespace detail

std::string_view argKindDescription(ArgKind k) {
#define ENG_ARG_KIND_DESCRIPTION(name, text) std::string_view(text),
    static constexpr std::array kTexts{ENG_ARG_KINDS(ENG_ARG_KIND_DESCRIPTION)};
#undef ENG_ARG_KIND_DESCRIPTION
    const auto i = static_cast<std::size_t>(k);
    return i < kTexts.size() ? kTexts[i] : std::string_view{};
}

bool EventBase::callPersistent(const Arg& dynamicArg, const bool& stop) const {
    bool ok = true;
    // A copy: a call may rewire the event it is called from.
    const auto calls = persistent;
    for (auto& pc : calls) {
        Component* c = pc.target.get();
        // A skipped call is no failure, so ok stays true.
        if (!c || !pc.method) continue;
        try {
            pc.method->call(c, pc.hasArg ? pc.arg : dynamicArg);
        } catch (...) {
            ok = false;
            detail::reportListenerFailure();
        }
        // Read after the call, which may have destroyed the event; from here on only the copy and
        // the caller's frame are touched.
        if (stop) break;
    }
    return ok;
}

}  // namespace eng
