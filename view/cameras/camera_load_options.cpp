#include "view/cameras/camera_load_options.h"

#include "platform/core/reflection.h"
#include "platform/store/settings_store.h"
#include "shell/progress_keys.h"

namespace gearloft {
using namespace eng;

void CameraLoadOptions::Update() {
    if (!Bloom) return;
    // Never written reads as 0: bloom stays off until the options screen turns it on.
    const int stored = Prefs().GetInt(Keys::Bloom, 0);
    if (stored == 1)
        Bloom->setEnabled(true);
    else if (stored == 0)
        Bloom->setEnabled(false);
}

REGISTER(CameraLoadOptions).FIELD(Bloom);

}  // namespace gearloft
