#pragma once
// Test drives: the spots that offer a locked car, the pack that shows three of them, the
// time limit after the player leaves a car, and each player car's get-in zone.
#include <vector>

#include "platform/core/object.h"

namespace eng {
class Collider;
}

namespace gearloft {

// A test-drive car spot: it offers one car, drawn each time it is shown.
class VL_DummyCar_Handler : public eng::Behaviour {
public:
    std::vector<eng::Ref<eng::GameObject>> ary_cars;  // index i shows car i
    std::vector<eng::Ref<eng::GameObject>> ary_particles;
    int dummyindex = 0;  // the car on offer

    void OnEnable() override;
    // Prefers a car the player does not own; with every car owned it logs so and shows the
    // car drawn.
    void GenerateDummyNumber();
    void InitRandomParticle();
};

// On DummyCarsPack: three neighbouring spots shown at a time, and the delayed calls that
// put a car or bike the player left back after a while.
class EnableLimitedTestDrives : public eng::Behaviour {
public:
    static constexpr float kCarResetSeconds = 7;
    static constexpr float kBikeResetSeconds = 10;

    std::vector<eng::Ref<eng::GameObject>> ary_cars;  // the spots

    void OnEnable() override { Init(); }
    void Init();
    void CallInvokeForCar();
    void CancelResetCar();
    void CallInvokeForBike();
    void CancelResetBike();
    void ResetCurrentcar();
    void ResetCurrentBike();
};

// The get-in zone of one player car.
class VL_Car_Checkpoint : public eng::Behaviour {
public:
    int VL_Car_Id = 0;

    void OnTriggerEnter(eng::Collider* other) override;
    void OnTriggerExit(eng::Collider* other) override;
};

}  // namespace gearloft
