#pragma once
// The tuning garage's car browser: one catalogue car shown at a time, bought with the garage
// wallet "Money" (never converted to or from the coins) and handed to the garage's
// controllers so that they all work on the same car.
#include <memory>
#include <string>
#include <vector>

#include "garage/catalogue_link.h"
#include "platform/core/object.h"
#include "platform/core/reflection.h"
#include "platform/core/routine.h"
#include "platform/render/texture.h"

namespace eng {
class AudioSource;
class Slider;
struct AudioClip;
}  // namespace eng

namespace gearloft {

class ChangeColor;
class GarageTuningController;
class GaragePerformanceTuning;
class GarageDetailsTuning;
class GarageLiveryPainter;

// A car's decal textures; kept for the scene, read by nothing yet.
struct CarData : eng::Record {
    std::vector<std::shared_ptr<eng::Texture>> DecalTex;
};

// One catalogue car.
struct Cars : eng::Record {
    std::string name;
    eng::Ref<eng::GameObject> carObj;  // the car shown in the garage
    int price = 0;                     // in wallet units
    bool Unlocked = false;             // loaded from the store
    float Torque = 0, HorsePower = 0, BrakeTorque = 0;
};

class CarSelector : public GarageCarCatalogue {
public:
    std::vector<Cars> car;
    bool CanKeyboardChange = false;
    eng::Ref<eng::Slider> CarTorqueUI;
    eng::Ref<eng::Slider> CarHpUI;
    eng::Ref<eng::Slider> CarBrakeUI;
    int CarSelected = 0;  // the car shown; "CarSelected" is the one chosen
    int TotalCar = 0;
    int StartMoney = 50000;  // the wallet while "Money" has never been written
    int Money = 5000;        // the wallet as last read or written
    eng::Ref<eng::AudioSource> AuSource;
    std::shared_ptr<eng::AudioClip> ButtonSound;
    std::shared_ptr<eng::AudioClip> BuySound;
    std::shared_ptr<eng::AudioClip> NotMoneySound;
    eng::Ref<ChangeColor> ColorScript;
    eng::Ref<GarageTuningController> BodyScript;
    eng::Ref<GaragePerformanceTuning> PerformanceScript;
    eng::Ref<GarageDetailsTuning> DetailsScript;
    eng::Ref<GarageLiveryPainter> DecalsSystemScript;
    bool AutoBuyCar = true;
    float LatencyTime = 0;  // seconds between the hand-over's steps; 0: all at once

    void Awake() override;
    void Start() override;

    void StartLoad();
    void UpdateAllValues();
    void Previous();
    void Next();
    void SetCarFromList(int i);
    void BuyFunc();
    void SelectFunc();
    void BackFunc();
    void genBut();
    void NotMoneyBack();
    eng::Routine SetToTuningCarSelected();
    void SetToTuningCarSelectedVOID();
    int shownCar() const override { return CarSelected; }

private:
    void play(const std::shared_ptr<eng::AudioClip>& clip);
    void showOnly(int index);
    // One car along, wrapping past either end, with the click; false without cars.
    bool move(int by);
    void step(int by);
    void handOver();
    void handToPaint();
};

}  // namespace gearloft
