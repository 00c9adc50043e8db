#pragma once
// The open world's developer tools (keyboard coins and car names) are for a developer's
// build only: the executable's --dev option turns them on, and they stay off otherwise.
namespace gearloft {

struct DeveloperOption {
    static inline bool enabled = false;
};

}  // namespace gearloft
