#pragma once
// The tuning garage's wheel shop: for the car being worked on it steps through and picks the
// wheel sets (swapped on the car at once), buys them from the garage wallet "Money" and fits
// them; the fitted set is stored per car and `Back` puts it on again. The catalogue also
// carries body-kit categories; only the wheel category (6) acts.
#include <memory>
#include <string>
#include <vector>

#include "garage/garage_links.h"
#include "platform/core/object.h"
#include "platform/core/reflection.h"

namespace eng {
class AudioClip;
class AudioSource;
class Image;
class Text;
class Texture;
}  // namespace eng

namespace gearloft {

class CarSelector;
class GarageCameraPivot;

struct FrontBumperParts : eng::Record {
    eng::Ref<eng::GameObject> FrontBumper;
    int Price = 0;
    bool unlocked = false;
};
struct RearBumperParts : eng::Record {
    eng::Ref<eng::GameObject> RearBumper;
    int Price = 0;
    bool unlocked = false;
};
struct SideSkirtParts : eng::Record {
    eng::Ref<eng::GameObject> SideSkirt;
    int Price = 0;
    bool unlocked = false;
};
struct HoodsParts : eng::Record {
    eng::Ref<eng::GameObject> Hood;
    int Price = 0;
    bool unlocked = false;
};
struct RoofsParts : eng::Record {
    eng::Ref<eng::GameObject> Roof;
    int Price = 0;
    bool unlocked = false;
};
struct SpoilersParts : eng::Record {
    eng::Ref<eng::GameObject> Spoiler;
    int Price = 0;
    bool unlocked = false;
};
// One wheel set: its four wheel models.
struct WheelsParts : eng::Record {
    eng::Ref<eng::GameObject> WheelFR;
    eng::Ref<eng::GameObject> WheelRR;
    eng::Ref<eng::GameObject> WheelFL;
    eng::Ref<eng::GameObject> WheelRL;
    int Price = 0;
    bool unlocked = false;
};

// One car's part catalogue; `CarName` is the car's key name.
struct TuningCars : eng::Record {
    std::string CarName;
    std::vector<FrontBumperParts> FrontBumpers;
    std::vector<RearBumperParts> RearBumpers;
    std::vector<SideSkirtParts> SideSkirts;
    std::vector<HoodsParts> Hoods;
    std::vector<RoofsParts> Roofs;
    std::vector<SpoilersParts> spoilers;
    std::vector<WheelsParts> Wheels;
};

class TuningController : public GarageTuningController {
public:
    static constexpr int kWheelCategory = 6;
    static constexpr int kWheelView = 5;  // the garage camera's view of the wheels

    // Empty: the garage manager's cameraPivot.
    eng::Ref<GarageCameraPivot> MoveCameraPos;
    // Wheel holders: 0 front-right, 1 rear-right, 2 front-left, 3 rear-left. Left empty: the
    // "Wheel FR/Model/Sets" ... of the garage's drive car being tuned, filled in by AssignWheel.
    std::vector<eng::Ref<eng::GameObject>> wheelParent;
    std::vector<TuningCars> TuningCar;  // by car
    eng::Ref<CarSelector> CarSelectorScript;
    int TuningCarSelected = 0;
    int PreviousTuningCarSelected = 0;
    int CategorySelected = 0;
    std::vector<std::shared_ptr<eng::Texture>> CategoryImage;  // its length is the category count
    eng::Ref<eng::Image> CategoryImageUI;
    int FrontBumperSelected = 0;
    int RearBumperSelected = 0;
    int SideSkirtSelected = 0;
    int HoodSelected = 0;
    int RoofSelected = 0;
    int SpoilerSelected = 0;
    int WheelSelected = 0;
    int Money = 5000;  // the wallet as last read
    eng::Ref<eng::Text> MoneyText;
    eng::Ref<eng::Text> Locked;
    eng::Ref<eng::Text> PartPrice;
    eng::Ref<eng::GameObject> Buy;
    eng::Ref<eng::GameObject> Fit;
    eng::Ref<eng::GameObject> NotMoney;
    eng::Ref<eng::AudioSource> AuSource;
    std::shared_ptr<eng::AudioClip> ButtonSound;
    std::shared_ptr<eng::AudioClip> BuySound;
    std::shared_ptr<eng::AudioClip> NotMoneySound;
    std::vector<std::shared_ptr<eng::AudioClip>> FitSound;  // played in turn
    int FSTP = 0;                                           // the next fit sound
    bool AutoInstallParts = true;                           // a purchase also fits
    bool start = false;
    std::vector<eng::Ref<eng::GameObject>> wheel;

    void Start() override;
    // Each time the shop opens it works on the garage's car, as the garage stored it.
    void OnEnable() override;

    void SetCarSelected(int car) override;
    void Load();
    void ShowParts();
    void UpdateAllValues();
    void AssignWheel();
    void NextTuningCategory();
    void PreviousTuningCategory();
    void NextTuningPart();
    void PreviousTuningPart();
    void SelectTunningPart(int Wheelid);
    void CategorypartSelected(int id);
    void BuyPart();
    void SelectTuningPart();
    void Back();
    void NotMoneyBack();

private:
    // Left empty in the scene, the holders are the garage drive car's own, taken per car.
    bool holdersFromCar_ = false;
    bool started_ = false;
    void takeHolders();
    // The car being tuned, or null when the catalogue has no entry for it.
    TuningCars* car();
    int wheelSets();
    void play(const std::shared_ptr<eng::AudioClip>& clip);
    void hideAllWheels();
    void showWheelSet(int i);
    void moveToWheels();
};

}  // namespace gearloft
