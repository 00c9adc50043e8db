/*
 * Takes the current car into the garage bay and back out to the road. Car_Customization_Start and
 * GarageExit are a pair: the first hides the driving buttons and car UI, switches to the garage
 * camera and pins the car at the bay point, and the second undoes this at the exit point. Both get
 * the manager through gm() and go on without it or the HUD, skipping the steps that need them.
 */
#include "garage/car_customization.h"

#include "garage/garage_links.h"
#include "garage/modification_manager.h"
#include "platform/core/reflection.h"
#include "platform/physics/physics.h"
#include "platform/render/animator.h"
#include "platform/vehicles/vehicle_controller.h"
#include "view/cameras/gameplay_cameras.h"
#include "world/gameplay_hud.h"
#include "world/gameplay_manager.h"
#include "world/world_objects.h"

namespace gearloft {
using namespace eng;
using namespace gearloft::world;
using C = VL_Car_Customization;

REGISTER(VL_Car_Customization)
    .FIELD(Manager)
    .FIELD(Car_Customization_UI)
    .FIELD(Car_Customization_Cam)
    .FIELD(Car_Customization_Enter_Cam)
    .FIELD(Car_Customization_Garage_Gate)
    .FIELD(Car_Customization_Point)
    .FIELD(garageExitPoint)
    .FIELD(Car_Customization_Cam_Target)
    .FIELD(Car_Customization_BodyColor)
    .FIELD(Car_Customization_AlloyRims)
    .FIELD(Car_Customization_AirSuspensions)
    .FIELD(Car_Customization_WheelCamber)
    .FIELD(Car_Customization_EngineUpgrade)
    .FIELD(Car_Customization_BrakeUpgrade)
    .method("GameManager_Garage_Gate_Open_Close", &C::GameManager_Garage_Gate_Open_Close)
    .method("Car_Customization_Start", &C::Car_Customization_Start)
    .method("GarageExit", &C::GarageExit);

namespace {
// Sets position and rotation in one call; with no car or no spot it does nothing, so an unset mark
// leaves the car where it stands.
void moveTo(GameObject* car, const Transform* spot) {
    if (car && spot) car->transform()->SetPositionAndRotation(spot->position(), spot->rotation());
}
}  // namespace

// Looked up afresh on each call and still null when neither source is set, so callers test the
// result.
Gamemanager* VL_Car_Customization::gm() const {
    return Manager ? Manager.get() : Gamemanager::instance.get();
}

void VL_Car_Customization::ShowStoredLook(int car) {
    auto* ui = Car_Customization_UI ? Car_Customization_UI->GetComponent<Gearloft_Manager>() : nullptr;
    if (ui && ui->changeColor) ui->changeColor->ShowStoredLook(car);
}

void VL_Car_Customization::GameManager_Garage_Gate_Open_Close(bool state) {
    if (auto gate = Car_Customization_Garage_Gate) gate->SetBool(kGateParameter, state);
}

void VL_Car_Customization::Car_Customization_Start() {
    Gamemanager* g = gm();
    auto hud = UiManager_Game::instance;
    if (hud) show(hud->btn_pause, false);
    if (g) g->setNavigationCanvas(false);

    if (g) {
        // The garage camera is registered on every entry, just before its role is activated.
        g->cameras()->add(CameraRole::Garage, Car_Customization_Cam.get());
        g->cameras()->activate(CameraRole::Garage);
    }
    show(Car_Customization_UI, true);

    GameObject* car = g ? g->currentCar.get() : nullptr;
    // The car stays hidden until it has been moved, so the jump to the bay is not seen.
    show(car, false);
    if (g) g->SetCarRunnigStatus(RunnigStatus::Stop);
    // Free to settle on its wheels as the tuning changes them, but it cannot roll out.
    if (RigidBody* rb = bodyOf(car)) {
        // Set after the Stop status, so these values stand whatever that call does to the body.
        rb->setDrag(0);
        rb->setIsKinematic(false);
        rb->setConstraints(RigidBodyConstraints::FreezePositionZ);
    }
    moveTo(car, Car_Customization_Point.get());
    show(car, true);

    if (g) {
        show(g->gameManager_Player_Car_UI, false);
    }
    if (hud) show(hud->btn_sitOut, false);
}

void VL_Car_Customization::GarageExit() {
    // Saves through the active vehicle, not currentCar, before the menu closes and the car is
    // moved.
    if (auto v = VehicleController::activeVehicle) v->SaveCustomization();
    auto hud = UiManager_Game::instance;
    if (hud) hud->PlayButtonSound();
    show(Car_Customization_UI, false);

    Gamemanager* g = gm();
    GameObject* car = g ? g->currentCar.get() : nullptr;
    show(car, false);
    moveTo(car, garageExitPoint.get());
    show(car, true);

    if (g) {
        g->SetCarRunnigStatus(RunnigStatus::CanGoNow);
        show(g->gameManager_Player_Car_UI, true);
        g->cameras()->activate(CameraRole::Car);
    }
    if (hud) show(hud->btn_sitOut, true);
    if (g) g->setNavigationCanvas(true);
    if (hud) show(hud->btn_pause, true);
    // Lifts the Z freeze set on entry; without this the car would stay pinned on that axis on the
    // road.
    if (RigidBody* rb = bodyOf(car)) rb->setConstraints(RigidBodyConstraints::None);
}

}  // namespace gearloft
