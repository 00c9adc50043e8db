#pragma once
// The garage building of the open world: its gate, the bay where the garage works on the
// player's current car, and the way back onto the road.
#include "platform/core/object.h"
#include "world/garage_link.h"

namespace eng {
class Animator;
}

namespace gearloft {

class Gamemanager;

class VL_Car_Customization : public OpenWorldGarage {
public:
    eng::Ref<Gamemanager> Manager;
    eng::Ref<eng::GameObject> Car_Customization_UI;  // the garage menu and shops
    eng::Ref<eng::GameObject> Car_Customization_Cam;
    eng::Ref<eng::GameObject> Car_Customization_Enter_Cam;  // watches the car drive in
    eng::Ref<eng::Animator> Car_Customization_Garage_Gate;  // bool parameter "open"
    eng::Ref<eng::Transform> Car_Customization_Point;       // where the car stands in the bay
    eng::Ref<eng::Transform> garageExitPoint;
    // Camera marks for the garage views; the garage cameras read them.
    eng::Ref<eng::Transform> Car_Customization_Cam_Target;
    eng::Ref<eng::Transform> Car_Customization_BodyColor;
    eng::Ref<eng::Transform> Car_Customization_AlloyRims;
    eng::Ref<eng::Transform> Car_Customization_AirSuspensions;
    eng::Ref<eng::Transform> Car_Customization_WheelCamber;
    eng::Ref<eng::Transform> Car_Customization_EngineUpgrade;
    eng::Ref<eng::Transform> Car_Customization_BrakeUpgrade;

    static constexpr const char* kGateParameter = "open";

    void GameManager_Garage_Gate_Open_Close(bool state) override;
    void Car_Customization_Start() override;
    void GarageExit();
    eng::GameObject* enterCam() const override { return Car_Customization_Enter_Cam.get(); }
    // Through the garage UI's paint controller, hidden or not.
    void ShowStoredLook(int car) override;

private:
    // Manager, or the gameplay manager's instance when the scene left it out.
    Gamemanager* gm() const;
};

}  // namespace gearloft
