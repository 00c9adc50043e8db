#pragma once
// The drag race: a straight race of the player's car against one opponent drawn from a few,
// entered from drag-race points in the world. A win pays 150 coins.
#include <vector>

#include "platform/core/object.h"
#include "platform/core/reflection.h"
#include "platform/core/routine.h"

namespace eng {
class AudioSource;
class Collider;
class Image;
class Text;
}

namespace gearloft {

class CinematicRotation_Kivex;
class DragRaceMovementAi;

// One race track.
struct DragRaceLevels : eng::Record {
    eng::Ref<eng::GameObject> lvlObject;            // scenery and triggers, shown for the race
    eng::Ref<eng::GameObject> playerSpawnPosition;  // where the player's car starts
    eng::Ref<eng::GameObject> aiCarSpawnPosition;   // the opponent's start; it keeps its height
    // Child 0 marks the finish outside a win; child 1 carries the win's particle effect.
    eng::Ref<eng::GameObject> finishPoint;
    eng::Ref<eng::GameObject> arrows;  // shown from the opponent's start to the result
};

// On each drag-race point: the track it opens.
class DragRaceLevelId : public eng::Behaviour {
public:
    int LevelId = 0;  // index into DragRaceManager::ary_dragRaceLevels
};

class DragRaceManager : public eng::Behaviour {
public:
    static inline eng::Ref<DragRaceManager> instance;
    static constexpr int kWinCoins = 150;

    // The opponents; each tagged "AiCar", with a DragRaceMovementAi and, as child 0, the view
    // shown only while it races.
    std::vector<eng::Ref<eng::GameObject>> ary_cars;
    std::vector<DragRaceLevels> ary_dragRaceLevels;
    DragRaceLevels currentDragRaceLevel;
    int randomAiCarNum = 0;
    bool isRaceFail = false;  // the opponent won the current race

    void Awake() override { instance = this; }

    // Sets a race up on the track of the point last entered; does nothing beyond drawing the
    // opponent unless the player is driving a car.
    void Init();
    eng::Routine go();
    eng::Routine FinishResult();
    eng::Routine FailResult();

    // The player's car at a drag-race point: its offer, and the point and track recorded. A
    // point that names no track is refused with a warning.
    void MeetRacePoint(eng::GameObject* point);

    // This race's opponent; null when there is none.
    eng::GameObject* opponent() const;
    DragRaceMovementAi* opponentAi() const;

    // A race's end brakes the player's car this hard (m/s², on top of its own parking brake)
    // until it is nearly still, rather than halting it within one physics step.
    static constexpr float kFinishBraking = 4;

private:
    void HaltOpponent();
    // The result's stop, eased: the car is stopped as ever (engine off, no input) but slows to
    // rest before its drag goes to the full stop's.
    void StopPlayerCar();
    eng::Routine BrakeToRest(eng::Ref<eng::GameObject> car);
    eng::Coroutine braking_;
    // Back on the road beside the point the race was entered from. It hides the car and the
    // track for a moment, which ends any second result sequence they were running.
    void ReturnToWorld(bool won);
};

// Drives an opponent straight ahead, faster each frame up to about its top speed.
class DragRaceMovementAi : public eng::Behaviour {
public:
    float acceleration = 0;  // units per second squared
    float maxSpeed = 0;      // units per second
    float currentSpeed = 0;
    std::vector<eng::Ref<CinematicRotation_Kivex>> ary_wheels;  // enabled: the wheels turn
    bool isStop = false;

    void OnEnable() override;
    void OnTriggerStay(eng::Collider* other) override;
    void OnTriggerExit(eng::Collider* other) override;

    // Waits for the player's car camera, then drives until isStop.
    eng::Routine StartRace();
    // Starts StartRace on this car, in place of one already running.
    void StartDragRaceAi();
    // Halt, and restart from standstill, the race's opponent.
    void StopCar();
    void StartCar();
    void StopWheelsRotate();
    void StartWheelsRotate();

private:
    eng::Coroutine race_;
};

// At the opponent's finish: its arrival loses the race for the player.
class FailTriggerForAiCar : public eng::Behaviour {
public:
    void OnTriggerEnter(eng::Collider* other) override;
};

// The start lights over the countdown panel: 3, 2, 1 in its last three seconds, each with a
// beep and one more red light, then GO in green as the panel hands the car back.
class RaceStartLights : public eng::Behaviour {
public:
    eng::Ref<eng::GameObject> countdown;  // the countdown panel it keeps time with
    float seconds = 5;                    // how long that panel stays up
    float goSeconds = 1;                  // GO stays up this long after it
    eng::Ref<eng::GameObject> display;    // shown from "3" until GO goes
    eng::Ref<eng::Text> label;
    std::vector<eng::Ref<eng::Image>> lights;  // lit red one per step, all green on GO
    eng::Ref<eng::AudioSource> beep;
    eng::Ref<eng::AudioSource> goBeep;

    void Update() override;

private:
    void ShowStep(int step);
    bool running_ = false;
    float elapsed_ = 0;
    int step_ = -1;  // -1 nothing shown, 0 waiting for 3, 1..3 the numbers, 4 GO
};

// How far the player's car is from the finish and how it stands against the opponent, shown
// while a race runs.
class DragRaceBoard : public eng::Behaviour {
public:
    eng::Ref<eng::GameObject> board;
    eng::Ref<eng::Text> distance;  // "Finish 312 m"
    eng::Ref<eng::Text> gap;       // "Ahead 12 m" / "Behind 5 m" / "Level"

    void LateUpdate() override;
};

}  // namespace gearloft
