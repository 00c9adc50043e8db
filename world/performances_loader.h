#pragma once
// On every player car: the engine, turbo and brake levels fitted in the garage's performance
// shop, added to the car's drive when the car first runs. A car with the simple controller
// gets them on that; a player car on the vehicle controller gets the torque there and the
// engine pitch factor on its sounds.
#include "platform/core/object.h"
#include "platform/core/reflection.h"

namespace gearloft {

class SmartCarController;

// Store key words of the fitted levels, after the car's index (the garage writes them).
inline constexpr const char* kEngineLevelKey = "_EngineLevelSelected_";
inline constexpr const char* kTurboLevelKey = "_TurboLevelSelected_";
inline constexpr const char* kBrakeLevelKey = "_BrakeLevelSelected_";

class PerformancesLoader : public eng::Behaviour {
public:
    int CarNumber = 0;
    eng::Ref<SmartCarController> controller;  // its own when unset
    int EngineStage0 = 0, EngineStage1 = 200, EngineStage2 = 400, EngineStage3 = 800;
    int TurboStage0 = 0, TurboStage1 = 300, TurboStage2 = 500, TurboStage3 = 900;
    int BrakeStage0 = 0, BrakeStage1 = 400, BrakeStage2 = 1000, BrakeStage3 = 1600;
    // Declared for the scene; the drive has nothing they would change.
    int ClutchStage0 = 0, ClutchStage1 = 400, ClutchStage2 = 1000, ClutchStage3 = 1600;
    int N2oStage0 = 0, N2oStage1 = 400, N2oStage2 = 1000, N2oStage3 = 1600;

    // What the stored levels make of the drive: torque added, and the pitch factor (0: left
    // as it is, for an engine at stock or at a level there is no stage for).
    struct Bonus {
        float torque = 0;
        float multiplier = 0;
    };
    Bonus bonusFor(int engine, int turbo, int brake) const;
    Bonus storedBonus() const;

    void Start() override;
    // Adds the stored levels to the drive as it stands now; the player car calls it again
    // after it resets the drive to its own figures.
    void Apply();
};

}  // namespace gearloft
