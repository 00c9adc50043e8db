#pragma once
// A random body kit and wheel set for a car that is not the player's, drawn once when it
// first runs from the car's own parts.
#include "world/tuning_loader.h"

namespace gearloft {

class RandomTuning : public CarPartsLook {
public:
    void Start() override;
    void UpdateTuning(int FrBump, int ReBump, int SiSk, int Ho, int Ro, int spo, int whe);
};

}  // namespace gearloft
