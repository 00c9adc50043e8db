#include "world/player_house.h"

#include "world/gameplay_manager.h"
#include "world/garage_link.h"
#include "world/player_car.h"
#include "world/world_objects.h"

namespace gearloft {
using namespace gearloft::world;

REGISTER_RECORD(PlayerHouse).FIELD(player_House_Cars).FIELD(player_House_Cars_Unlocked_Status);
REGISTER(VL_Player_House).FIELD(Player_House_Player_Cars);

void VL_Player_House::Start() {
    for (size_t i = 0; i < Player_House_Player_Cars.size(); ++i) {
        PlayerHouse& record = Player_House_Player_Cars[i];
        const bool owned = Gamemanager::owned(int(i));
        record.player_House_Cars_Unlocked_Status = !owned;
        show(record.player_House_Cars, owned);
        if (!owned || !record.player_House_Cars) continue;
        if (auto* car = record.player_House_Cars->GetComponent<VL_Player_Car>())
            car->Player_Car_Load_Data();
    }
    // The data's colour has gone on; what the garage stored for each car is laid over it,
    // hidden cars included, so a car the player comes to own later wears it too.
    auto gm = Gamemanager::instance;
    if (OpenWorldGarage* garage = gm ? gm->gameManger_Customization.get() : nullptr)
        for (size_t i = 0; i < Player_House_Player_Cars.size(); ++i)
            garage->ShowStoredLook(int(i));
}

}  // namespace gearloft
