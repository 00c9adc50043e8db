#pragma once
// What the player meets in the world, on foot, in a car or on a bike: the reactions the three
// share, and the bike's and the on-foot character's own trigger components (the car's are on
// VL_Player_Car). Tags are compared exactly, case and all.
#include <string_view>

#include "platform/core/object.h"

namespace eng {
class Collider;
}

namespace gearloft {

namespace world {
// The tags the player's triggers answer to.
namespace tags {
inline constexpr std::string_view UnlockWall = "UnlockWall";
inline constexpr std::string_view DummyCar = "DummyCar";
inline constexpr std::string_view Heli = "Heli";
inline constexpr std::string_view GateOpen = "open";
inline constexpr std::string_view GateClose = "close";
inline constexpr std::string_view RaceFinish = "RaceFinish";
inline constexpr std::string_view DragRace = "DragRace";
inline constexpr std::string_view StuntPoint = "StuntPoint";
inline constexpr std::string_view StuntFinish = "Stunt Finish";
inline constexpr std::string_view StuntFail = "Stunt Fail";
inline constexpr std::string_view Player = "Player";
inline constexpr std::string_view Rear = "Rear";
inline constexpr std::string_view AiCar = "AiCar";
}  // namespace tags

// A locked wall's question: its area name on the panel, the panel, and the wall recorded.
void MeetLockedWall(eng::GameObject* wall);
// A test-drive spot's question, the spot recorded.
void MeetTestDriveSpot(eng::GameObject* spot);
// A stunt point's question, the point recorded.
void MeetStuntPoint(eng::GameObject* point);
// The stunt-failed panel, and the timer stopped.
void FailStunt();
// Closes the garage gate, when the scene has a garage.
void CloseGarageGate();
}  // namespace world

// On the player's bike.
class VL_BikeHandlerTriggerHandler : public eng::Behaviour {
public:
    void OnTriggerEnter(eng::Collider* other) override;
    void OnTriggerExit(eng::Collider* other) override;
};

// On the player on foot.
class Vl_Player : public eng::Behaviour {
public:
    void OnTriggerEnter(eng::Collider* other) override;
    void OnTriggerExit(eng::Collider* other) override;
};

}  // namespace gearloft
