/*
 * Shows one random car model at start, and turns trigger contacts into pauses of a waypoint
 * follower: Pause on entry, a timed PauseFor on exit.
 */
#include "world/traffic.h"

#include <algorithm>

#include "platform/core/random.h"
#include "platform/core/reflection.h"
#include "platform/physics/physics.h"
#include "platform/vehicles/waypoint_follower.h"
#include "world/player_triggers.h"
#include "world/world_objects.h"

namespace gearloft {
using namespace eng;
using namespace gearloft::world;

REGISTER(VL_Traffic_Cars).FIELD(carsList);
REGISTER(VL_Traffic_Collision_Detection).FIELD(spline);

namespace {
constexpr int kModels = 10;

bool blocks(const Collider* other) {
    const std::string& tag = other->gameObject()->tag;
    return tag == tags::Rear || tag == tags::Player;
}
}  // namespace

// Always from the first ten models; a shorter list draws from what it has.
void VL_Traffic_Cars::Start() {
    const int n = std::min(kModels, int(carsList.size()));
    if (n == 0) return;
    // Relies on Range leaving out its upper bound: with 3 models n is 3, and the last valid index
    // is 2.
    show(carsList[size_t(Random::Range(0, n))], true);
}

void VL_Traffic_Collision_Detection::OnTriggerEnter(Collider* other) {
    if (spline && blocks(other)) spline->Pause();
}

void VL_Traffic_Collision_Detection::OnTriggerExit(Collider* other) {
    // Same filter as on entry, so a collider that never held the car doesn't start the timed
    // pause.
    if (spline && blocks(other)) spline->PauseFor(kResumeSeconds);
}

}  // namespace gearloft
