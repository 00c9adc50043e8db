/*
 * Reacts to the player entering and leaving the triggers that offer a bike ride. The spot records
 * itself in the game manager as currentBikeHandler, and the seat point writes its BikeIndex into
 * that handler, where the HUD later reads which bike to bring out. Both ask the HUD to open the
 * ride panel, and both ignore colliders without the Player tag.
 */
#include "world/bike_spots.h"

#include "platform/core/random.h"
#include "platform/core/reflection.h"
#include "platform/physics/physics.h"
#include "world/gameplay_hud.h"
#include "world/gameplay_manager.h"
#include "world/player_triggers.h"
#include "world/world_objects.h"

namespace gearloft {
using namespace eng;
using namespace gearloft::world;

REGISTER(VL_BikeHandler).FIELD(dummyIndex).FIELD(ary_particles);
REGISTER(BikeSitPointHandler).FIELD(BikeIndex);
REGISTER(PlayerBike).FIELD(rider).FIELD(seatPoint);

void VL_BikeHandler::OnEnable() {
    if (ary_particles.empty()) return;
    // The upper bound is exclusive, so three particles give index 0, 1 or 2.
    show(ary_particles[size_t(Random::Range(0, int(ary_particles.size())))], true);
}

void VL_BikeHandler::OnTriggerEnter(Collider* other) {
    if (other->gameObject()->tag != tags::Player) return;
    if (auto gm = Gamemanager::instance) gm->currentBikeHandler = this;
    if (auto hud = UiManager_Game::instance) hud->OnBikeRideTrigger();
}

void VL_BikeHandler::OnTriggerExit(Collider* other) {
    if (other->gameObject()->tag != tags::Player) return;
    if (auto gm = Gamemanager::instance; gm && gm->isPlayerInCar)
        gm->SetCarRunnigStatus(RunnigStatus::CanGoNow);
}

void BikeSitPointHandler::OnTriggerEnter(Collider* other) {
    if (other->gameObject()->tag != tags::Player) return;
    if (auto hud = UiManager_Game::instance) hud->OnBikeRideTrigger();
    // The index has a place to go only once a spot has recorded itself; before that it is dropped.
    if (auto gm = Gamemanager::instance; gm && gm->currentBikeHandler)
        gm->currentBikeHandler->dummyIndex = BikeIndex;
}

void BikeSitPointHandler::OnTriggerExit(Collider* other) {
    if (other->gameObject()->tag != tags::Player) return;
    if (auto hud = UiManager_Game::instance) show(hud->pnl_bikeRide, false);
}

}  // namespace gearloft
