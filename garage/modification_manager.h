#pragma once
// The garage's controller in the open world: the garage menu and its five shops (paint,
// upgrade, tuning, performance, sticker) with their tabs, the choices written onto the data of
// the car the player drives, the fading sequences that move the player in and out of a car
// and the car in and out of the garage, and a small level flow.
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/reflection.h"
#include "platform/core/routine.h"
#include "platform/ui/widgets.h"

namespace eng {
class VehicleController;
}

namespace gearloft {

class Gamemanager;
class GaragePaintController;
class GarageCameraPivot;
struct VL_Player_Car_Data;

// The garage's panels, sliders and bars, as the scene sets them.
struct GamePlayUi : eng::Record {
    // Shops; `menu` is the hub between them.
    eng::Ref<eng::GameObject> menu;
    eng::Ref<eng::GameObject> paintShop;
    eng::Ref<eng::GameObject> performanceShop;
    eng::Ref<eng::GameObject> tunningShop;
    eng::Ref<eng::GameObject> upgradeShop;
    eng::Ref<eng::GameObject> stickerShop;
    // Tab contents.
    eng::Ref<eng::GameObject> camber;
    eng::Ref<eng::GameObject> Suspension;
    eng::Ref<eng::GameObject> paintSelection;  // the colour picker
    eng::Ref<eng::GameObject> wheelSelection;
    eng::Ref<eng::GameObject> plateSelection;
    eng::Ref<eng::GameObject> topSpeedSelection;
    eng::Ref<eng::GameObject> brakeSelection;
    eng::Ref<eng::GameObject> torqueSelection;
    eng::Ref<eng::Slider> frontWheelCamber;
    eng::Ref<eng::Slider> backWheelCamber;
    eng::Ref<eng::Slider> frontWheelSuspension;
    eng::Ref<eng::Slider> backWheelSuspension;
    eng::Ref<eng::Image> topSpeedFillAmount;
    eng::Ref<eng::Image> brakeFillAmount;
    eng::Ref<eng::Image> torqueFillAmount;
    // Tab highlights, each a child of its tab button: paint 0 body, 1 wheel, 2 sticker,
    // 3 glass; performance 0 top speed, 1 brake, 2 torque; tuning 0 camber, 1 suspension;
    // upgrade 0 wheel, 1 plate.
    std::vector<eng::Ref<eng::GameObject>> paintShopSelectBtns;
    std::vector<eng::Ref<eng::GameObject>> performanceShopSelectBtns;
    std::vector<eng::Ref<eng::GameObject>> tunningShopSelectBtns;
    std::vector<eng::Ref<eng::GameObject>> upgradeShopSelectBtns;
    eng::Ref<eng::GameObject> carPaintBack;
    eng::Ref<eng::GameObject> bikePaintBack;
};

struct LevelData : eng::Record {
    eng::Ref<eng::GameObject> levels;  // the level's content root
    eng::Ref<eng::GameObject> levelCutscenes;
    std::string levelsObjective;
    std::string levelHint;
    int levelPrize = 0;  // coins for completing it
    eng::Ref<eng::Transform> playerSpawn;
};

class Gearloft_Manager : public eng::Behaviour {
public:
    static inline eng::Ref<Gearloft_Manager> Instance;

    eng::Ref<GaragePaintController> changeColor;
    eng::Ref<GarageCameraPivot> cameraPivot;
    // Developer flag: the wheel, performance and sticker shops show every item as available.
    bool aMZ = false;
    GamePlayUi gamePlayUi;
    eng::Ref<eng::GameObject> gameplayManager_Environment;
    eng::Ref<eng::GameObject> playerCanvas;
    eng::Ref<eng::GameObject> FadeImg;  // shown: the screen is covered
    eng::Ref<eng::GameObject> EnterBtn;
    bool car = false;
    bool bike = false;
    eng::Ref<eng::Transform> carInitialSpawn;
    int gameplayManager_SelectedLevel = 0;
    int SelectedCar = 0;
    eng::Ref<eng::GameObject> gameplayManager_Player;
    eng::Ref<eng::GameObject> PlayerArrow;
    eng::Ref<eng::Text> gameplayManager_GameCompleteCoinText;
    eng::Ref<eng::Image> mainMenuManager_Loadingimage;
    eng::Ref<eng::Text> mainMenuManager_LoadingText;
    std::vector<LevelData> levelDatas;
    // By SelectedCar; each car's first child is where the player gets in and out.
    std::vector<eng::Ref<eng::GameObject>> driveCars;
    eng::Ref<eng::GameObject> driveRig;
    eng::Ref<eng::GameObject> driveCanvas;
    eng::Ref<eng::GameObject> driveArrow;
    eng::Ref<eng::VehicleController> driveController;  // the car the player sits in
    eng::Ref<eng::GameObject> bikeControler;
    eng::Ref<eng::GameObject> bikeConCanvas;
    eng::Ref<eng::GameObject> BikeArrow;
    // By SelectedCar modulo kBikes.
    std::vector<eng::Ref<eng::GameObject>> bikes;
    std::vector<eng::Ref<eng::GameObject>> PaintBikes;
    eng::Ref<eng::GameObject> tunningShop;  // hidden when the car leaves the garage
    eng::Ref<Gamemanager> gameManager;

    static constexpr int kBikes = 9;

    void Awake() override;
    void OnEnable() override;

    // Shops and their tabs.
    void OpenPaintShop();
    void OpenUpgradeShop();
    void OpenTunningShop();
    void OpenPerformanceShop();
    void OpenStickerShop();
    void BodyPaintSelect();
    void WheelPaintSelect();
    void StickerPaintSelect();
    void GlassPaintSelect();
    void WheelSelect();
    void PLateSelect();
    void CamberSelect();
    void susPensionSelect();
    void TopSpeedSelect();
    void BrakeSelect();
    void TorqueSelect();
    void PaintBack();
    void PerformanceShopBack();
    void UpgradeShopBack();
    void TunningShopBack();
    void EnterTunningShop();
    // The garage camera to view `view` of its pivot, or back to its start, for the shop
    // buttons of the UI, which cannot reach the camera in the garage building.
    void MoveCamPivot(int view);
    void MoveCamPivotInizial();

    // Values; an amount is a bar's fill, 0 to 1.
    void SetTopSpeed(float amount);
    void Setbrake(float amount);
    void SetTorque(float amount);
    void UpdateKivexUi(const VL_Player_Car_Data& car);
    void SetCurrentCarColour(int i);
    void SetCurrentCarWheel(int index);
    void OnWheelReward(int index);
    void SetCurrentCarFrontCamber();
    void SetCurrentCarRearCamber();
    void SetCurrentCarFrontSuspension();
    void SetCurrentCarRearSuspension();
    void SetDefaultValue();
    void SetDefaultPerformanceValue();

    // Each starts its sequence and returns at once.
    void EnterCar();
    void ExitCar();
    void SpawnCAR(eng::Transform* pos);
    void ExitGarage(eng::Transform* pos);

    // Level flow.
    void SpawnPlayer(eng::Transform* pos);
    void Restart();
    void Home();
    void Next();
    void Pause();
    void Resume();
    void ObjectiveOkBtn();
    void LevelComplete();
    void LevelFail();
    eng::Routine LevelComp_Fail(bool Comp);

    // The data of the car the player drives; null without one.
    VL_Player_Car_Data* currentCarData() const;

private:
    eng::Routine EnterCarSequence();
    eng::Routine ExitCarSequence();
    eng::Routine SpawnCarSequence(eng::Ref<eng::Transform> pos);
    eng::Routine ExitGarageSequence(eng::Ref<eng::Transform> pos);
    eng::Routine LoadSceneSequence(std::string sceneName);
    void LoadScene(const std::string& sceneName);

    // One shop shown and the other four hidden.
    void showOnly(const eng::Ref<eng::GameObject>& shop);
    // Tab k of a shop: its highlight alone lit, its content shown, the other tabs' hidden.
    void tab(const std::vector<eng::Ref<eng::GameObject>>& row, int k,
             std::initializer_list<eng::Ref<eng::GameObject>> showing,
             std::initializer_list<eng::Ref<eng::GameObject>> hiding, bool sound);
    // The car being modified, or null when SelectedCar names none.
    eng::GameObject* selectedCar() const;
    eng::GameObject* selectedBike(const std::vector<eng::Ref<eng::GameObject>>& list) const;
    eng::GameObject* currentCar() const;
    Gamemanager* gm() const;
    void buttonSound() const;
};

}  // namespace gearloft
