#pragma once
// The garage's performance shop: engine, turbo, brake, clutch and N2O levels per car, bought
// from the garage wallet "Money" and fitted. Fitting stores the level per car index and writes
// the stat it raises on the catalogue car, so the catalogue and the street car both see it.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "garage/garage_links.h"
#include "platform/audio/audio.h"
#include "platform/core/assets.h"
#include "platform/core/object.h"
#include "platform/core/reflection.h"
#include "platform/ui/widgets.h"

namespace gearloft {

class CarSelector;

class PerformanceTuning : public GaragePerformanceTuning {
public:
    // One level of a category, level 0 (stock) first.
    struct Engine : eng::Record {
        int price = 0;
        float HP = 0;
        bool Bought = false;
    };
    struct Turbo : eng::Record {
        int price = 0;
        float NM = 0;
        bool Bought = false;
    };
    struct Brake : eng::Record {
        int price = 0;
        float BNM = 0;
        bool Bought = false;
    };
    struct N2O : eng::Record {
        int price = 0;
        float NM = 0;
        bool Bought = false;
    };
    struct Clutch : eng::Record {
        int price = 0;
        float NM = 0;
        bool Bought = false;
    };
    struct Cars : eng::Record {
        std::string CarName;  // the car's key name
        std::vector<Engine> CarEngine;
        std::vector<Turbo> CarTurbo;
        std::vector<Brake> CarBrake;
        std::vector<N2O> CarN2O;
        std::vector<Clutch> CarClutch;
        float Torque = 0, HorsePower = 0, BrakeTorque = 0;  // stock stats
    };

    // Which catalogue stat a category raises when fitted.
    enum class Stat { HorsePower, Torque, BrakeTorque };
    // One row of the category table: its store key words and the stat it writes.
    struct Category {
        const char* name;
        const char* levelKey;   // n + this: the fitted level
        const char* boughtKey;  // name + this + i: 1 once level i is bought
        const char* statsKey;   // name + this: the stat after fitting
        Stat stat;
    };
    static constexpr int kCategories = 5;
    static const std::array<Category, kCategories>& categories();

    std::vector<Cars> car;
    eng::Ref<eng::Text> LevelText;
    eng::Ref<eng::Text> PerformancePrice;
    eng::Ref<eng::GameObject> Buy, Fit, NotMoney;
    eng::Ref<eng::Slider> CarTorqueUI, CarHpUI, CarBrakeUI;
    int CategorySelected = 0;  // 0 engine, 1 turbo, 2 brake, 3 clutch, 4 N2O
    std::vector<std::shared_ptr<eng::Sprite>> CategoryImage;
    eng::Ref<eng::Image> CategoryImageUI, NextCategoryImageUI, PreviuosCategoryImageUI;
    eng::Ref<eng::AudioSource> AuSource;
    std::shared_ptr<eng::AudioClip> ButtonSound, BuySound, NotMoneySound;
    std::vector<std::shared_ptr<eng::AudioClip>> FitSound;
    int FSTP = 0;  // the next fit sound
    eng::Ref<CarSelector> CarSelectorScript;
    int CarSelected = 0;
    int PreviousCarSelected = 0;
    int EngineLevelSelected = 0, TurboLevelSelected = 0, BrakeLevelSelected = 0,
        ClutchLevelSelected = 0, N2OLevelSelected = 0;
    int Money = 5000;
    eng::Ref<eng::Text> MoneyText;
    bool AutoInstallParts = true;

    void Start() override;
    void SetCarSelected(int car) override;

    void LoadPurchasedTuning();
    void UpdateAllValues();
    void Load();
    void UpdateCarStatsSlider();
    void NextCategory();
    void PreviousCategory();
    void NextLevel();
    void PreviousLevel();
    void BuyPerformance();
    void FitPerformance();
    void NotMoneyBack();

    // The level field of a category.
    int& levelOf(int category);

private:
    // A level of the car's category as the shop reads and writes it.
    struct LevelView {
        int* price = nullptr;
        float* bonus = nullptr;
        bool* Bought = nullptr;
    };
    Cars* current();
    int levelCount(const Cars& c, int category) const;
    LevelView level(Cars& c, int category, int i);
    // The shown category's level, or nothing (with a warning) when the car lacks it.
    LevelView shownLevel(Cars** c = nullptr);
    float* catalogueStat(Stat s);
    void refreshAll();
    void showCategory();
    void stepLevel(int by);
};

}  // namespace gearloft
