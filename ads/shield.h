#pragma once
// The error shield around every call into the ad service: whatever goes wrong is written
// to the debug log and nothing reaches the player.
#include <exception>
#include <utility>

#include "platform/core/log.h"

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

}  // namespace gearloft
