/*
 * Deactivates its own object kShownSeconds after it is enabled, through a coroutine started in
 * OnEnable.
 */
#include "view/self_hide.h"

#include "platform/core/reflection.h"

namespace gearloft {
using namespace eng;

void Disabler::OnEnable() { StartCoroutine(HideLater()); }

Routine Disabler::HideLater() {
    co_await WaitSeconds{kShownSeconds};
    gameObject()->SetActive(false);
}

REGISTER(Disabler);

}  // namespace gearloft
