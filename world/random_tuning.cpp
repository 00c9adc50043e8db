#include "world/random_tuning.h"

#include "platform/core/random.h"
#include "platform/core/reflection.h"

namespace gearloft {
using namespace eng;

REGISTER(RandomTuning)
    .base<CarPartsLook>();

namespace {
int draw(const std::vector<Ref<GameObject>>& parts) { return Random::Range(0, int(parts.size())); }
}  // namespace

void RandomTuning::Start() {
    FrontBumperSelected = draw(FrontBumpers);
    RearBumperSelected = draw(RearBumpers);
    SideSkirtSelected = draw(SideSkirts);
    HoodSelected = draw(Hoods);
    RoofSelected = draw(Roofs);
    SpoilerSelected = draw(spoilers);
    WheelSelected = draw(WheelFR);
    UpdateTuning(FrontBumperSelected, RearBumperSelected, SideSkirtSelected, HoodSelected,
                 RoofSelected, SpoilerSelected, WheelSelected);
}

// Every kind is needed here: an empty one is a content fault and says so, instead of reaching
// past the array.
void RandomTuning::UpdateTuning(int FrBump, int ReBump, int SiSk, int Ho, int Ro, int spo,
                                int whe) {
    showOne(FrontBumpers, FrBump, "front bumper");
    showOne(RearBumpers, ReBump, "rear bumper");
    showOne(SideSkirts, SiSk, "side skirt");
    showOne(Hoods, Ho, "hood");
    showOne(Roofs, Ro, "roof");
    showOne(spoilers, spo, "spoiler");
    showWheels(whe);
}

}  // namespace gearloft
