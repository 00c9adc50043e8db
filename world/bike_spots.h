#pragma once
// Test-ride bikes: the spot that offers one, its seat point, and the player bike's own rider
// figure and seat marker.
#include <vector>

#include "platform/core/object.h"

namespace eng {
class Collider;
}

namespace gearloft {

class VL_BikeHandler : public eng::Behaviour {
public:
    int dummyIndex = 0;  // the bike on offer, set by the spot's seat point
    std::vector<eng::Ref<eng::GameObject>> ary_particles;

    void OnEnable() override;
    void OnTriggerEnter(eng::Collider* other) override;
    void OnTriggerExit(eng::Collider* other) override;
};

class BikeSitPointHandler : public eng::Behaviour {
public:
    int BikeIndex = 0;

    void OnTriggerEnter(eng::Collider* other) override;
    void OnTriggerExit(eng::Collider* other) override;
};

// On each of the player's bikes: the figure shown riding it, and the marker beside it that
// shows while nobody rides it (the rider steps off next to it).
class PlayerBike : public eng::Behaviour {
public:
    eng::Ref<eng::GameObject> rider;
    eng::Ref<eng::GameObject> seatPoint;
};

}  // namespace gearloft
