#pragma once
// What the player car's gate triggers need of the open world's garage building. The garage
// implements it; Gamemanager::gameManger_Customization left empty means the scene has no
// garage, and the triggers then only do their own part.
#include "platform/core/object.h"

namespace gearloft {

class OpenWorldGarage : public eng::Behaviour {
public:
    // The gate's "open" state.
    virtual void GameManager_Garage_Gate_Open_Close(bool state) = 0;
    // Takes the current car off the road into the bay.
    virtual void Car_Customization_Start() = 0;
    // The camera that watches the car drive in; may be null.
    virtual eng::GameObject* enterCam() const = 0;
    // Player car `car` (its vehicle index) wearing what the garage stored for it: called
    // after the car's data has set its look, which would otherwise win.
    virtual void ShowStoredLook(int /*car*/) {}
};

}  // namespace gearloft
