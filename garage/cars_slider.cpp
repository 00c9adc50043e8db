/*
 * Brings a chosen car to the player once a rewarded ad pays out. Both button handlers play the
 * click and pass the ad a callback, so ParkCar or DriveCar runs only on the reward. Each looks up
 * the manager and the car first and returns before changing anything if either is absent. ParkCar
 * leaves the car waiting with its controls off, while DriveCar also seats the player and clears
 * the dummy-car panels. Both set isCallBack and hide the slider.
 */
#include "garage/cars_slider.h"

#include <fmt/format.h>

#include "ads/ad_wrappers.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/physics/physics.h"
#include "platform/vehicles/vehicle_controller.h"
#include "world/gameplay_hud.h"
#include "world/gameplay_manager.h"
#include "world/player_car.h"
#include "world/test_drive.h"
#include "world/world_objects.h"

namespace gearloft {
using namespace eng;
using world::bodyOf;
using world::show;
using S = CarsSliderHandler;

REGISTER(CarsSliderHandler)
    .FIELD(index)
    .FIELD(ary_buttons)
    .FIELD(isCallBack)
    .FIELD(VL_DummyCar)
    .FIELD(myCarNum)
    .method("OnSelectCar", &S::OnSelectCar)
    .method("OnRewardedCar", &S::OnRewardedCar);

namespace {
void buttonSound() {
    if (auto hud = UiManager_Game::instance) hud->PlayButtonSound();
}

// Car i of the manager's list; null, with a warning, for a button that names no car.
GameObject* carAt(Gamemanager& g, int i) {
    GameObject* car = g.playerCar(i);
    if (!car) Debug::LogWarning(fmt::format("CarsSliderHandler: no player car {}", i));
    return car;
}

// Does nothing without an on-foot player, so the car then stays where it was.
void besidePlayer(Gamemanager& g, GameObject* car) {
    if (g.gameManager_Player)
        car->transform()->setPosition(g.gameManager_Player->transform()->position() +
                                      S::kBesidePlayer);
}
}  // namespace

void S::OnSelectCar(int num) {
    buttonSound();
    // num is captured by value because the reward may run after this call has returned.
    ad_wrappers::Applovin_Show_Rewarded_Ad({this, [this, num] { ParkCar(num); }});
}

void S::OnRewardedCar(int index) {
    buttonSound();
    ad_wrappers::Applovin_Show_Rewarded_Ad({this, [this, index] { DriveCar(index); }});
}

void S::ParkCar(int num) {
    Gamemanager* g = Gamemanager::instance.get();
    GameObject* car = g ? carAt(*g, num) : nullptr;
    if (!car) return;
    RigidBody* body = bodyOf(car);
    car->SetActive(false);
    // The body is kinematic and the car inactive during the move, so physics does not act on it
    // halfway; both are undone afterwards.
    if (body) body->setIsKinematic(true);
    besidePlayer(*g, car);
    if (body) {
        body->setIsKinematic(false);
        body->setDrag(0);
    }
    car->SetActive(true);

    if (auto* playerCar = car->GetComponent<VL_Player_Car>()) {
        show(playerCar->Player_Car_Driver, false);
        show(playerCar->Player_Car_Sit_Pos, true);
    }
    if (auto* controller = car->GetComponent<VehicleController>()) controller->ForbidControl();

    g->CurrentPlayerCarId = num;
    // carchecks may be shorter than the car list, so its own size is checked before the write.
    if (size_t(num) < g->carchecks.size()) g->carchecks[size_t(num)] = true;
    g->dummyCarHandler = VL_DummyCar;
    if (VL_DummyCar) VL_DummyCar->dummyindex = num;

    isCallBack = true;
    gameObject()->SetActive(false);
}

void S::DriveCar(int index) {
    Gamemanager* g = Gamemanager::instance.get();
    GameObject* car = g ? carAt(*g, index) : nullptr;
    if (!car) return;
    UiManager_Game* hud = UiManager_Game::instance.get();

    g->isPlayerInCar = true;
    gameObject()->SetActive(false);
    if (hud) show(hud->btn_sitOut, true);
    g->SetCarRunnigStatus(RunnigStatus::CanGoNow);

    // The spot is taken from the player's position, so this comes before seatPlayerIn.
    besidePlayer(*g, car);
    if (hud) hud->PlayRandomEnterSound();

    // Hides the car driven until now; the chosen one is also switched off until its setup is done.
    show(g->currentCar, false);
    car->SetActive(false);

    g->seatPlayerIn(car, index);

    if (hud) show(hud->pnl_dummyCar, false);
    show(g->dummyCarHandler, false);
    show(g->DummyCarsPack, false);
    show(g->DummyBikesPack, false);
    g->SetCarRunnigStatus(RunnigStatus::CanGoNow);
    if (auto* pc = car->GetComponent<VL_Player_Car>()) show(pc->Player_Car_Sit_Pos, false);
    if (EnableLimitedTestDrives* drives = g->testDrives()) drives->CancelResetCar();

    if (hud) {
        show(hud->pnl_carsSlider, false);
        show(hud->RewardHasBeenGranted, true);
    }

    if (RigidBody* body = bodyOf(car)) {
        // Whatever state the body was in, it ends up non-kinematic with zero drag before the car
        // is shown.
        body->setIsKinematic(true);
        body->setIsKinematic(false);
        body->setDrag(0);
    }
    car->SetActive(true);
    isCallBack = true;
}

}  // namespace gearloft
