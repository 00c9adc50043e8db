/*
 * Switches the wall's object off on enable when the stored setting for its wallNumber is exactly
 * 1; any other value leaves it standing.
 */
#include "world/locked_wall.h"

#include "platform/core/reflection.h"
#include "platform/store/settings_store.h"
#include "shell/progress_keys.h"

namespace gearloft {

REGISTER(LockedWallHandler)
    .FIELD(wallNumber)
    .FIELD(areaName)
    .FIELD(ary_particle)
    .method("Init", &LockedWallHandler::Init);

void LockedWallHandler::Init() {
    if (eng::Prefs().GetInt(Keys::wall(wallNumber)) == 1) gameObject()->SetActive(false);
}

}  // namespace gearloft
