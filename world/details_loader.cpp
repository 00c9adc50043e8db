#include "world/details_loader.h"

#include "platform/store/settings_store.h"

namespace gearloft {
using namespace eng;

REGISTER(DetailsLoader).FIELD(CarName).FIELD(colliers).method("Apply", &DetailsLoader::Apply);

float DetailsLoader::storedHeight() const { return Prefs().GetFloat(CarName + kFrontHeightKey, 0); }

void DetailsLoader::Start() { Apply(); }

// The shop moves the body by the height in metres, so the suspension takes it in metres too:
// scaled by a thousand, a few centimetres would lift the car tens of metres off its wheels.
void DetailsLoader::Apply() {
    const float h = storedHeight();
    if (h == 0) return;
    for (const Ref<WheelCollider>& wheel : colliers)
        if (wheel) wheel->suspensionDistance += h;
}

}  // namespace gearloft
