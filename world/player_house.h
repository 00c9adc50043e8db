#pragma once
// The player's house: the cars parked there, shown only when the player owns them, each with
// its data's look and set-up.
#include <vector>

#include "platform/core/object.h"
#include "platform/core/reflection.h"

namespace gearloft {

struct PlayerHouse : eng::Record {
    eng::Ref<eng::GameObject> player_House_Cars;     // the parked car, with its VL_Player_Car
    bool player_House_Cars_Unlocked_Status = false;  // true while the car is NOT owned
};

class VL_Player_House : public eng::Behaviour {
public:
    std::vector<PlayerHouse> Player_House_Player_Cars;  // in car order

    void Start() override;
};

}  // namespace gearloft
