#pragma once
// The open world's manager: which vehicle the player uses, the control sets and cameras that
// go with it, the current car's stop and go, the helicopter, the end of a stunt run, entry
// into a drag race, the first visit and the pace of the open world's interstitials.
#include <functional>
#include <vector>

#include "platform/core/enum_names.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "world/gameplay_ads.h"

namespace eng {
class Camera;
class NavigationOverlay;
class VehicleController;
}  // namespace eng

namespace gearloft {

class VL_BikeHandler;
class VL_DummyCar_Handler;
class LockedWallHandler;
class DragRaceManager;
class OpenWorldGarage;
class EnableLimitedTestDrives;
class GameplayCameras;

// The current car's running status.
#define GL_RUNNIG_STATUSES(X) X(Stop) X(CanGoNow)
ENG_ENUM(RunnigStatus, GL_RUNNIG_STATUSES)
// Which control set is shown.
#define GL_CONTROLLER_UI_STATES(X) X(Car) X(GangsterPlayer) X(Bike) X(Helicopter)
ENG_ENUM(ControllerUiState, GL_CONTROLLER_UI_STATES)

class Gamemanager : public GameplayAdWrappers {
public:
    static inline eng::Ref<Gamemanager> instance;

    // Flags.
    bool isTestMode = false;
    bool isPlayerInCar = false;
    bool isPlayerInBike = false;

    // The on-foot character and its set.
    eng::Ref<eng::GameObject> gameManager_Player;
    eng::Ref<eng::GameObject> gameManager_Player_Cam;
    eng::Ref<eng::Camera> player_cam;
    eng::Ref<eng::GameObject> gameManager_Player_UI;

    // Control sets.
    eng::Ref<eng::GameObject> gameManager_Player_Car_UI;
    eng::Ref<eng::GameObject> gameManager_Player_Bike_UI;
    eng::Ref<eng::GameObject> helicopter_UI;
    eng::Ref<eng::GameObject> gameManager_Player_Car_GetInButton;

    // Cars, in vehicle-index order.
    std::vector<eng::Ref<eng::GameObject>> gameManager_Player_Cars;
    int CurrentPlayerCarId = 0;
    int previousCar = 0;
    eng::Ref<eng::GameObject> currentCar;
    eng::Ref<eng::VehicleController> currentV3Controller;
    eng::Ref<eng::GameObject> Player_Car_Cam;
    eng::Ref<eng::Camera> car_cam;
    // One per car: a locked car the player has earned one ride in. Sized to the car list when
    // the manager is created, so every car index reads and writes its own entry.
    std::vector<bool> carchecks;
    std::vector<eng::Ref<eng::GameObject>> carsOrignalPositions;

    // Bikes.
    std::vector<eng::Ref<eng::GameObject>> gameManager_Player_Bikes;
    eng::Ref<eng::GameObject> currentBike;
    eng::Ref<VL_BikeHandler> currentBikeHandler;

    // Helicopter.
    eng::Ref<eng::GameObject> orignalhelicopter;
    eng::Ref<eng::GameObject> fakehelicopter;
    eng::Ref<eng::GameObject> helicopter_data;
    eng::Ref<eng::GameObject> helicopter_Cam;
    eng::Ref<eng::GameObject> helicopterPickupPosition;

    // World groups.
    eng::Ref<eng::GameObject> Environment;
    eng::Ref<eng::GameObject> allTraffic;
    eng::Ref<eng::GameObject> DummyCarsPack;
    eng::Ref<eng::GameObject> DummyBikesPack;
    eng::Ref<eng::GameObject> DragRacePickupsPack;

    // Stunts.
    std::vector<eng::Ref<eng::GameObject>> stuntLevels;
    std::vector<eng::Ref<eng::GameObject>> stuntLevelsSpawns;
    eng::Ref<eng::GameObject> currentStuntLevel;
    eng::Ref<eng::GameObject> stuntPickupPosition;

    // Drag race.
    eng::Ref<DragRaceManager> dragRaceManager;
    eng::Ref<eng::GameObject> dragRacePickupPosition;

    // First visit.
    eng::Ref<eng::GameObject> firstCutScene;
    eng::Ref<eng::GameObject> naivigationMain;
    eng::Ref<eng::GameObject> arrowsForFirstTime;
    std::vector<eng::Ref<eng::GameObject>> dataToEnableAfterCutscene;

    // Other.
    eng::Ref<eng::GameObject> pos_homePlayer;
    eng::Ref<eng::GameObject> garageEnterCam;
    eng::Ref<OpenWorldGarage> gameManger_Customization;
    eng::Ref<VL_DummyCar_Handler> dummyCarHandler;
    eng::Ref<LockedWallHandler> currentLoackedWallHandler;
    eng::Ref<eng::GameObject> AdWAitPanel;
    int insIndex = 0;

    void Awake() override;
    void Start() override;
    void LateUpdate() override;

    // Values other than Stop and CanGoNow do nothing.
    void SetCarRunnigStatus(int status);
    void SetCarRunnigStatus(RunnigStatus status) { SetCarRunnigStatus(int(status)); }
    // Other values leave every control set hidden.
    void SetCurrentControllerUiStatus(int status);
    void SetCurrentControllerUiStatus(ControllerUiState status) {
        SetCurrentControllerUiStatus(int(status));
    }
    void SetCarPositionAndRotation_Kivex(eng::GameObject* obj);
    void SetBikePositionAndRotation_Kivex(eng::GameObject* obj);
    void TurnOnTraffic();
    void TurnOffTraffic();
    void GameManager_Get_In_Get_Out_Car();
    void GameManger_Active_GetInBtn();
    void GameManger_Deactivate_GetInBtn();
    void GameManager_Start_Car();
    void GameManager_Off_Car();
    void GameManger_Switch_On_Car();
    void GameManger_Switch_Off_Car();
    void UpdateHudNavigation(eng::GameObject* obj, eng::Camera* cam);
    void OnHelicpoterEnterCoins();
    void OnHelicpoterEnterRewarded();
    void OnExitHelicopter();
    void OnGoHomePlayer();
    void OnFinishStuntLevel();
    void OnFailStuntLevel();
    void OnDragRaceYes();
    void OnWheelingDown();
    void OnWheelingUp();
    void EnableBikeCam();
    void DisableBikeCam();
    void Show_Intertial_Ad();

    // 0.5 s, the ad-wait cover, 0.3 s, an interstitial, cover off.
    eng::Routine Applovin_Show_Intertial_Wait();
    // Stored before the cut scene starts, so it runs once per install.
    eng::Routine FirstVisit();
    // 5 s of game time, then the drag race is set up.
    eng::Routine waitRace();

    // ---- what the open world's other components reach through the manager ------------------
    // The world's gameplay cameras, on this object: which one is drawn.
    GameplayCameras* cameras() const;
    // The overlay under naivigationMain; null without one.
    eng::NavigationOverlay* navigation() const;
    void showNavigation(bool visible) const;
    void setNavigationCanvas(bool enabled) const;
    // The test-drive time limit on DummyCarsPack; null without one.
    EnableLimitedTestDrives* testDrives() const;
    // A car of the list, or null for an index outside it.
    eng::GameObject* playerCar(int index) const;
    // The player takes the wheel of `car`, car `index` of the list, brought by a ride or the
    // slider: its camera, controls and driver come, the figure on foot goes.
    void seatPlayerIn(eng::GameObject* car, int index);
    eng::GameObject* playerBike(int index) const;
    // carchecks[index], false outside the list.
    bool carcheck(int index) const;
    // Whether "CurrentGun" + index is 1.
    static bool owned(int index);

private:
    // Both ways into the helicopter; the coin way pays after, the rewarded way first stills
    // the rotor.
    void EnterHelicopter(bool rewarded);
    // The vehicle parked where a stunt run began, shown and released after 0.3 s when `later`.
    void ReturnFromStunt(eng::GameObject* vehicle, bool car, bool releaseLater);
};

}  // namespace gearloft
