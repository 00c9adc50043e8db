/*
 * Runs the offer of cars to try and the tidying up after a ride. The pack opens three of its spots
 * when enabled, and each spot, when enabled in turn, draws one car to display from the ownership
 * flags in the settings store. Get-in zones decide whether the player touching a car gets the
 * get-in button or the test-drive panel. The delayed resets hide the vehicle last used and bring
 * the cars slider back; they work on whatever Gamemanager holds as current when they fire.
 */
#include "world/test_drive.h"

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/reflection.h"
#include "platform/physics/physics.h"
#include "platform/store/settings_store.h"
#include "shell/progress_keys.h"
#include "world/gameplay_hud.h"
#include "world/gameplay_manager.h"
#include "world/player_triggers.h"
#include "world/world_objects.h"

namespace gearloft {
using namespace eng;
using namespace gearloft::world;

REGISTER(VL_DummyCar_Handler)
    .FIELD(ary_cars)
    .FIELD(ary_particles)
    .FIELD(dummyindex)
    .method("GenerateDummyNumber", &VL_DummyCar_Handler::GenerateDummyNumber)
    .method("InitRandomParticle", &VL_DummyCar_Handler::InitRandomParticle);

REGISTER(EnableLimitedTestDrives)
    .FIELD(ary_cars)
    .method("Init", &EnableLimitedTestDrives::Init)
    .method("CallInvokeForCar", &EnableLimitedTestDrives::CallInvokeForCar)
    .method("CancelResetCar", &EnableLimitedTestDrives::CancelResetCar)
    .method("CallInvokeForBike", &EnableLimitedTestDrives::CallInvokeForBike)
    .method("CancelResetBike", &EnableLimitedTestDrives::CancelResetBike)
    .method("ResetCurrentcar", &EnableLimitedTestDrives::ResetCurrentcar)
    .method("ResetCurrentBike", &EnableLimitedTestDrives::ResetCurrentBike);

REGISTER(VL_Car_Checkpoint).FIELD(VL_Car_Id);

// ---- a test-drive spot
// ----------------------------------------------------------------------------

void VL_DummyCar_Handler::OnEnable() {
    // Hide the whole list first: the draw below only shows a car, so the one from the previous
    // enabling would otherwise stay visible beside the new one.
    for (auto& car : ary_cars) show(car, false);
    GenerateDummyNumber();
    InitRandomParticle();
}

// A stored 1 means owned and 0 means locked. With flags 1, 0, 1 a draw of 0 or 2 is thrown back
// and the loop ends on car 1.
void VL_DummyCar_Handler::GenerateDummyNumber() {
    const int n = int(ary_cars.size());
    // Without this an empty list would leave nothing to draw from, and the index at the end would
    // reach past it.
    if (n == 0) return;
    auto stored = [](int i) { return Prefs().GetInt(Keys::CurrentGun(i)); };
    auto anyLocked = [&] {
        for (int i = 0; i < n; ++i)
            if (stored(i) != 1) return true;
        return false;
    };
    // Ends: each draw has a fair chance at a car that is not owned, and once every car is
    // owned the first draw stands.
    for (;;) {
        dummyindex = Random::Range(0, n);
        const int value = stored(dummyindex);
        if (value == 0) break;
        if (value != 1) return;  // a value the game never stores: no car on offer
        // Both tests are needed to draw again. The counter is stored apart from the flags and may
        // disagree with them: with five cars all flagged 1 but a counter of 3, the counter alone
        // would keep the loop running forever, while anyLocked() ends it.
        if (Prefs().GetInt(Keys::totalCarsUnlocked) < n && anyLocked()) continue;
        Debug::Log("No More cars locked!");
        break;
    }
    show(ary_cars[size_t(dummyindex)], true);
}

void VL_DummyCar_Handler::InitRandomParticle() {
    if (ary_particles.empty()) return;
    show(ary_particles[size_t(Random::Range(0, int(ary_particles.size())))], true);
}

// ---- the pack of spots
// ------------------------------------------------------------------------------

void EnableLimitedTestDrives::Init() {
    for (auto& spot : ary_cars) show(spot, false);
    const int n = int(ary_cars.size());
    // Three neighbours from a start in 0 .. n - 4; 3 or 4 spots always start at 0.
    const int a = n > 4 ? Random::Range(0, n - 3) : 0;
    // The i < n bound matters for small packs: with two spots, a is 0 and only spots 0 and 1 are
    // shown.
    for (int i = a; i < a + 3 && i < n; ++i) show(ary_cars[size_t(i)], true);
}

void EnableLimitedTestDrives::CallInvokeForCar() {
    auto gm = Gamemanager::instance;
    // While the helicopter controls are up no reset is scheduled, so the car stays where it was
    // left.
    if (gm && shown(gm->helicopter_UI)) return;
    Invoke("ResetCurrentcar", kCarResetSeconds);
}

// Cancelling goes by name, so this string must stay the same as the one given to Invoke in
// CallInvokeForCar; the bike pair below follows the same rule.
void EnableLimitedTestDrives::CancelResetCar() { CancelInvoke("ResetCurrentcar"); }
void EnableLimitedTestDrives::CallInvokeForBike() { Invoke("ResetCurrentBike", kBikeResetSeconds); }
void EnableLimitedTestDrives::CancelResetBike() { CancelInvoke("ResetCurrentBike"); }

void EnableLimitedTestDrives::ResetCurrentcar() {
    auto gm = Gamemanager::instance;
    if (!gm) return;
    show(gm->currentCar, false);
    // CurrentPlayerCarId picks the parking place, so it has to be the id of the car held in
    // currentCar for the car to land on its own spot.
    placeAt(gm->currentCar.get(), entry(gm->carsOrignalPositions, gm->CurrentPlayerCarId));
    if (auto hud = UiManager_Game::instance) {
        show(hud->pnl_carsSlider, true);
        show(hud->pnl_dummyCar, false);
    }
    Debug::Log("Reset performrd");
}

void EnableLimitedTestDrives::ResetCurrentBike() {
    auto gm = Gamemanager::instance;
    if (!gm) return;
    show(gm->currentBike, false);
    if (auto hud = UiManager_Game::instance) {
        show(hud->pnl_carsSlider, true);
        show(hud->pnl_bikeRide, false);
    }
}

// ---- a car's get-in zone
// ----------------------------------------------------------------------------

void VL_Car_Checkpoint::OnTriggerEnter(Collider* other) {
    if (other->gameObject()->tag != tags::Player) return;
    auto gm = Gamemanager::instance;
    if (!gm) return;
    // A locked car is offered as a test drive, unless the slider granted a ride in it.
    if (!Gamemanager::owned(VL_Car_Id) && !gm->carcheck(VL_Car_Id)) {
        if (auto hud = UiManager_Game::instance) show(hud->pnl_dummyCar, true);
        return;
    }
    // Recorded on entering the zone, before the player presses anything, and reached only for a
    // car that is owned or granted; a locked one leaves both ids unchanged.
    gm->CurrentPlayerCarId = VL_Car_Id;
    gm->previousCar = VL_Car_Id;
    gm->GameManger_Active_GetInBtn();
}

// Withdraws the button only. The ids set on entry stay, and so does a test-drive panel opened for
// a locked car.
void VL_Car_Checkpoint::OnTriggerExit(Collider* other) {
    if (other->gameObject()->tag != tags::Player) return;
    if (auto gm = Gamemanager::instance) gm->GameManger_Deactivate_GetInBtn();
}

}  // namespace gearloft
