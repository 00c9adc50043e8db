#pragma once
// The error shield around every call into the ad service: whatever goes wrong is written
// to the debug log and nothing reaches the player.
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/core/log.h"
#include "platform/core/object.h"

namespace gearloft {

template <class F>
void Shielded(F&& f) noexcept {
    try {
        std::forward<F>(f)();
    } catch (const std::exception& e) {
        eng::Debug::Log(e.what());
    } catch (...) {
        eng::Debug::Log("unknown error");
    }
}

// A reference the code cannot do without: inside a shield its absence is an error to log,
// as a null reference would be, rather than a crash.
template <class T>
T& Required(const eng::Ref<T>& ref, const char* what) {
    if (!ref) throw std::runtime_error(std::string("Object reference not set: ") + what);
    return *ref;
}

}  // namespace gearloft
