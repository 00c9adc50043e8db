/*
 * Polls the "Recover" button each frame and hands the vehicle the player is using to the
 * SafeSpotReturn on the same object, which picks the spot and does the move.
 */
#include "world/recover_key.h"

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "world/gameplay_manager.h"
#include "world/safe_spot_return.h"

namespace gearloft {
using namespace eng;

REGISTER(RecoverKey);

void RecoverKey::Update() {
    // Update still runs while the time scale is 0, so a press made then is dropped here, not kept
    // for later.
    if (!Input::GetButtonDown("Recover") || Time::timeScale() == 0) return;
    Gamemanager* gm = Gamemanager::instance.get();
    if (!gm) return;
    // On foot there is nothing to recover.
    GameObject* vehicle = gm->isPlayerInCar    ? gm->currentCar.get()
                          : gm->isPlayerInBike ? gm->currentBike.get()
                                               : nullptr;
    if (!vehicle) return;
    if (auto* back = GetComponent<SafeSpotReturn>())
        back->Recover(vehicle);
    else
        Debug::LogWarning(
            fmt::format("RecoverKey on \"{}\" needs a SafeSpotReturn beside it", gameObject()->name));
}

}  // namespace gearloft
