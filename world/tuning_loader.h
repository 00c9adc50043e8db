#pragma once
// A car's stored body kit, wheel set and plate text, put on it once when its object first runs,
// wherever the car is (street, house, menu showroom). Each array holds the car's choices of
// one kind; the four wheel arrays are parallel, one entry per wheel set.
#include <string>
#include <vector>

#include "platform/core/object.h"

namespace eng {
class TextMesh;
}

namespace gearloft {

// The parts a car can wear, and which of each it shows.
class CarPartsLook : public eng::Behaviour {
public:
    std::vector<eng::Ref<eng::GameObject>> FrontBumpers;
    std::vector<eng::Ref<eng::GameObject>> RearBumpers;
    std::vector<eng::Ref<eng::GameObject>> SideSkirts;
    std::vector<eng::Ref<eng::GameObject>> Hoods;
    std::vector<eng::Ref<eng::GameObject>> Roofs;
    std::vector<eng::Ref<eng::GameObject>> spoilers;
    std::vector<eng::Ref<eng::GameObject>> WheelFR;
    std::vector<eng::Ref<eng::GameObject>> WheelRR;
    std::vector<eng::Ref<eng::GameObject>> WheelFL;
    std::vector<eng::Ref<eng::GameObject>> WheelRL;
    int FrontBumperSelected = 0;
    int RearBumperSelected = 0;
    int SideSkirtSelected = 0;
    int HoodSelected = 0;
    int RoofSelected = 0;
    int SpoilerSelected = 0;
    int WheelSelected = 0;

protected:
    CarPartsLook() = default;
    // Hides every object of the array, then shows entry `index`; an index outside the array
    // shows nothing and says so, naming the car and the kind.
    void showOne(const std::vector<eng::Ref<eng::GameObject>>& parts, int index,
                 const char* kind) const;
    void showWheels(int index) const;
};

class TuningLoader : public CarPartsLook {
public:
    int CarNumber = 0;  // the car's index for the keys
    bool LoadPlate = true;
    eng::Ref<eng::TextMesh> PlateText;
    std::string PlateTextLoaded = "null";

    void Start() override;
    // Empty kinds are skipped: a car without body kits or wheel sets keeps what it has.
    void UpdateTuning(int FrBump, int ReBump, int SiSk, int Ho, int Ro, int spo, int whe);
};

}  // namespace gearloft
