#pragma once
// Traffic cars: each shows one of its models, and stops behind whatever is in front of it.
#include <vector>

#include "platform/core/object.h"

namespace eng {
class Collider;
class WaypointFollower;
}  // namespace eng

namespace gearloft {

class VL_Traffic_Cars : public eng::Behaviour {
public:
    std::vector<eng::Ref<eng::GameObject>> carsList;  // the car's models

    void Start() override;
};

// On a traffic car's front trigger: the back of another traffic car ("Rear") or the player
// holds it; it drives on 2 s after one of them leaves.
class VL_Traffic_Collision_Detection : public eng::Behaviour {
public:
    static constexpr float kResumeSeconds = 2;

    eng::Ref<eng::WaypointFollower> spline;

    void OnTriggerEnter(eng::Collider* other) override;
    void OnTriggerExit(eng::Collider* other) override;
};

}  // namespace gearloft
