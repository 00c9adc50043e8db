#pragma once
// The garage's repair screen: the condition of the catalogue car on show, its damage panel and
// the repair, paid from the garage wallet at the car's price for its damage level.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/object.h"
#include "platform/core/reflection.h"
#include "platform/ui/widgets.h"

namespace gearloft {

class GarageCarCatalogue;

class CarRepairSystem : public eng::Behaviour {
public:
    struct Cars : eng::Record {
        std::string CarName;  // the car's key name
        float CarLife = 0;    // condition; 100 is intact
        std::vector<int> DamagePrice;  // by damage level 0, 1, 2
        eng::Ref<eng::GameObject> Damage;  // the car's damaged look
    };

    std::vector<Cars> Car;  // one per catalogue car, in catalogue order
    eng::Ref<GarageCarCatalogue> CarSelectorScript;
    int CarSelected = 0;
    int PreviousCarSelected = 0;
    int Money = 5000;
    int DamageLevel = 0;
    eng::Ref<eng::GameObject> CarDamaged;  // the damage panel
    eng::Ref<eng::GameObject> MainMenu;
    eng::Ref<eng::Text> PlayerMoney;
    eng::Ref<eng::Text> RepairPrice;
    eng::Ref<eng::AudioSource> AuSource;
    std::shared_ptr<eng::AudioClip> ButtonSound;
    std::shared_ptr<eng::AudioClip> RepairSound;
    std::shared_ptr<eng::AudioClip> NotMoneySound;

    void Start() override;
    void Update() override;

    void Repair();
    void Back();
    void Load();

private:
    // The car on show; null, with a warning, when the catalogue names a car the list lacks.
    Cars* current();
    // Its price at the damage level; null, with a warning, when the list has none.
    const int* price(const Cars& c);
    void readMoney();
};

}  // namespace gearloft
