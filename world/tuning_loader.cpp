/*
 * Dresses a car in one part of each kind, chosen by index. CarPartsLook holds the part lists and
 * the hide-all-then-show-one step that its subclasses share. TuningLoader reads the player's saved
 * choices for its car number when it starts, keeps them in the Selected fields and passes them to
 * UpdateTuning, which changes what is visible.
 */
#include "world/tuning_loader.h"

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/render/text_mesh.h"
#include "platform/store/settings_store.h"
#include "shell/progress_keys.h"
#include "world/world_objects.h"

namespace gearloft {
using namespace eng;
using world::show;

REGISTER(CarPartsLook)
    .FIELD(FrontBumpers)
    .FIELD(RearBumpers)
    .FIELD(SideSkirts)
    .FIELD(Hoods)
    .FIELD(Roofs)
    .FIELD(spoilers)
    .FIELD(WheelFR)
    .FIELD(WheelRR)
    .FIELD(WheelFL)
    .FIELD(WheelRL)
    .FIELD(FrontBumperSelected)
    .FIELD(RearBumperSelected)
    .FIELD(SideSkirtSelected)
    .FIELD(HoodSelected)
    .FIELD(RoofSelected)
    .FIELD(SpoilerSelected)
    .FIELD(WheelSelected);

REGISTER(TuningLoader)
    .base<CarPartsLook>()
    .FIELD(CarNumber)
    .FIELD(LoadPlate)
    .FIELD(PlateText)
    .FIELD(PlateTextLoaded);

// The index is checked only after the hiding, so a bad one clears the old part too: with three
// hoods, index 3 or -1 leaves none showing.
void CarPartsLook::showOne(const std::vector<Ref<GameObject>>& parts, int index,
                           const char* kind) const {
    for (const auto& p : parts) show(p, false);
    if (index < 0 || size_t(index) >= parts.size()) {
        // A stored choice past the scene's parts: the car shows none of that kind.
        Debug::LogWarning(fmt::format("{}: no {} {}", gameObject()->name, kind, index));
        return;
    }
    show(parts[size_t(index)], true);
}

// One index serves all four corners, yet each list is checked by itself. If three corners have
// four wheels and the last has three, index 3 shows three wheels and logs one warning.
void CarPartsLook::showWheels(int index) const {
    for (const auto* set : {&WheelFR, &WheelFL, &WheelRR, &WheelRL})
        for (const auto& w : *set) show(w, false);
    showOne(WheelFR, index, "wheel set");
    showOne(WheelFL, index, "wheel set");
    showOne(WheelRR, index, "wheel set");
    showOne(WheelRL, index, "wheel set");
}

void TuningLoader::Start() {
    auto& p = Prefs();
    const int n = CarNumber;
    // The keys carry the car number, so each car has its own choices; where nothing is stored the
    // 0 picks the first part in the list.
    FrontBumperSelected = p.GetInt(Keys::FrontBumperSelected(n), 0);
    RearBumperSelected = p.GetInt(Keys::RearBumperSelected(n), 0);
    SideSkirtSelected = p.GetInt(Keys::SideSkirtSelected(n), 0);
    HoodSelected = p.GetInt(Keys::HoodSelected(n), 0);
    RoofSelected = p.GetInt(Keys::RoofSelected(n), 0);
    SpoilerSelected = p.GetInt(Keys::SpoilerSelected(n), 0);
    WheelSelected = p.GetInt(Keys::WheelSelected(n), 0);
    // Read before UpdateTuning, which copies PlateTextLoaded onto the plate.
    if (LoadPlate) PlateTextLoaded = p.GetString(Keys::Plate_Text(n), "ZPX");
    UpdateTuning(FrontBumperSelected, RearBumperSelected, SideSkirtSelected, HoodSelected,
                 RoofSelected, SpoilerSelected, WheelSelected);
}

// Shows what it is given and writes neither the Selected fields nor the store, so other numbers
// change the look alone.
void TuningLoader::UpdateTuning(int FrBump, int ReBump, int SiSk, int Ho, int Ro, int spo,
                                int whe) {
    // A kind with an empty list is passed over in silence, since a car need not offer every kind;
    // showOne would log a warning for it.
    if (!FrontBumpers.empty()) showOne(FrontBumpers, FrBump, "front bumper");
    if (!RearBumpers.empty()) showOne(RearBumpers, ReBump, "rear bumper");
    if (!SideSkirts.empty()) showOne(SideSkirts, SiSk, "side skirt");
    if (!Hoods.empty()) showOne(Hoods, Ho, "hood");
    if (!Roofs.empty()) showOne(Roofs, Ro, "roof");
    if (!spoilers.empty()) showOne(spoilers, spo, "spoiler");
    // The front left list stands for all four: when it is empty, no wheel at any corner is
    // touched.
    if (!WheelFL.empty()) showWheels(whe);
    if (LoadPlate && PlateText) PlateText->text = PlateTextLoaded;
}

}  // namespace gearloft
