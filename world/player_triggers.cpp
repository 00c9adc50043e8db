/*
 * Answers what a bike or a walking player touches, and holds the reactions that the car's triggers
 * call as well. Each handler compares the other object's tag, then calls a shared function or goes
 * straight to the manager or HUD. The shared functions for walls, spots and stunt points record
 * the object met on the manager and ask the HUD for its panel. Manager and HUD are tested
 * separately, so a scene with only one of them still gets that one's half.
 */
#include "world/player_triggers.h"

#include "platform/core/reflection.h"
#include "platform/physics/physics.h"
#include "view/countdown_timer.h"
#include "world/bike_spots.h"
#include "world/gameplay_hud.h"
#include "world/gameplay_manager.h"
#include "world/garage_link.h"
#include "world/locked_wall.h"
#include "world/test_drive.h"
#include "world/world_objects.h"

namespace gearloft {
using namespace eng;

REGISTER(VL_BikeHandlerTriggerHandler);
REGISTER(Vl_Player);

namespace world {

void MeetLockedWall(GameObject* wall) {
    auto gm = Gamemanager::instance;
    auto hud = UiManager_Game::instance;
    auto* handler = wall->GetComponent<LockedWallHandler>();
    // The text is filled in before the panel is asked for, so the panel opens with this wall's
    // area.
    if (hud && hud->txt_areaDiscription && handler)
        hud->txt_areaDiscription->text = handler->areaName;
    if (hud) hud->OnWallUnlockTrigger();
    // Stored even when null, so a wall without a handler clears the one recorded earlier.
    if (gm) gm->currentLoackedWallHandler = handler;
}

void MeetTestDriveSpot(GameObject* spot) {
    auto gm = Gamemanager::instance;
    auto hud = UiManager_Game::instance;
    // Cleared ahead of the panel call, so code run by that call already sees false.
    if (hud && hud->sliderHandler) hud->sliderHandler->isCallBack = false;
    if (hud) hud->OnTestDrivePanelTrigger();
    if (gm) gm->dummyCarHandler = spot->GetComponent<VL_DummyCar_Handler>();
}

void MeetStuntPoint(GameObject* point) {
    if (auto gm = Gamemanager::instance) gm->stuntPickupPosition = point;
    if (auto hud = UiManager_Game::instance) hud->OnTriggerStuntPoint();
}

void FailStunt() {
    auto hud = UiManager_Game::instance;
    if (!hud) return;
    show(hud->pnl_stuntFail, true);
    // The timer is looked up on the timer panel; when none is found there, the failure panel alone
    // is shown.
    if (auto* timer = findOn<Timer_Kivex>(hud->pnl_timer)) timer->isTimerStop = true;
}

// One pass can ask for this twice: a bike closes the gate on reaching the inner trigger and again
// on leaving the outer one. Closing a closed gate must therefore stay harmless.
void CloseGarageGate() {
    if (auto gm = Gamemanager::instance)
        if (gm->gameManger_Customization)
            gm->gameManger_Customization->GameManager_Garage_Gate_Open_Close(false);
}

}  // namespace world

using namespace gearloft::world;

// Bikes never open the garage: a bike that reaches the gate's inner trigger only closes the
// gate, so the rider is not left without controls waiting for a garage visit.
void VL_BikeHandlerTriggerHandler::OnTriggerEnter(Collider* other) {
    GameObject* go = other->gameObject();
    const std::string& tag = go->tag;
    if (tag == tags::UnlockWall) {
        MeetLockedWall(go);
    } else if (tag == tags::DummyCar) {
        // MeetTestDriveSpot is not used here: a bike records a VL_BikeHandler in
        // currentBikeHandler, not a car spot, and leaves the slider's flag alone.
        if (auto hud = UiManager_Game::instance) hud->OnTestDrivePanelTrigger();
        if (auto gm = Gamemanager::instance)
            gm->currentBikeHandler = go->GetComponent<VL_BikeHandler>();
    } else if (tag == tags::StuntPoint) {
        MeetStuntPoint(go);
    } else if (tag == tags::StuntFinish) {
        if (auto gm = Gamemanager::instance) gm->OnFinishStuntLevel();
    } else if (tag == tags::StuntFail) {
        FailStunt();
    } else if (tag == tags::GateClose) {
        CloseGarageGate();
    }
}

void VL_BikeHandlerTriggerHandler::OnTriggerExit(Collider* other) {
    if (other->gameObject()->tag == tags::GateOpen) CloseGarageGate();
}

// On foot only test-drive and helicopter spots answer; wall, gate and stunt tags are ignored.
void Vl_Player::OnTriggerEnter(Collider* other) {
    GameObject* go = other->gameObject();
    if (go->tag == tags::DummyCar) {
        MeetTestDriveSpot(go);
    } else if (go->tag == tags::Heli) {
        if (auto hud = UiManager_Game::instance) hud->OnTestDriveHelicopterTrigger();
    }
}

// Only hides panels: the spot that entry recorded in dummyCarHandler stays recorded.
void Vl_Player::OnTriggerExit(Collider* other) {
    auto hud = UiManager_Game::instance;
    if (!hud) return;
    const std::string& tag = other->gameObject()->tag;
    if (tag == tags::DummyCar)
        show(hud->pnl_dummyCar, false);
    else if (tag == tags::Heli)
        show(hud->pnl_heliCopter, false);
}

}  // namespace gearloft
