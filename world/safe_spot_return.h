#pragma once
// The world's floor and sides. Whatever the player uses (the figure on foot, the current car,
// the bike, the helicopter) that falls below floorHeight or goes beyond the sides is brought
// back to its last safe spot: a recent pose on the ground, put upright and still, with the
// player still in it. Nothing else changes, so a drag race or a stunt run goes on from there
// (a stunt run's own fail zone lies above the floor and catches a fall first). The helicopter's
// ceiling is its own (HelicopterController.maxHeight).
#include <array>
#include <optional>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace gearloft {

class SafeSpotReturn : public eng::Behaviour {
public:
    float floorHeight = -25;              // world height
    eng::Vector2 boundsMin{-1100, -300};  // the sides, as x and z
    eng::Vector2 boundsMax{1100, 600};
    // How long a pose must be followed by ground contact before it counts as safe, so a car
    // that drove off an edge is not put back on the brink.
    float settleSeconds = 1;

    void Awake() override;
    void FixedUpdate() override;
    bool outside(eng::Vector3 p) const;
    // The player's recover key: the vehicle watched as `vehicle` goes back to its last safe
    // spot the same way, upright and still. False, with a warning, for anything not watched.
    bool Recover(eng::GameObject* vehicle);

private:
    struct Pose {
        eng::Vector3 position;
        float yaw = 0;  // degrees; it comes back upright
    };
    struct Watch {
        eng::Ref<eng::GameObject> object;
        bool seen = false;  // shown and free at the last step
        eng::Vector3 lastPosition;
        std::optional<Pose> safe, candidate, start;
        float groundedFor = 0;
    };
    static Watch fresh(eng::GameObject* go);
    void follow(Watch& w, eng::GameObject* go, eng::GameObject* home);
    void bringBack(Watch& w, eng::GameObject* go, eng::GameObject* home, const char* why);
    // A pose to come back to: inside the world with ground under it.
    bool usable(const Pose& p, const eng::GameObject* self) const;

    // The figure on foot, the current car, the current bike, the helicopter.
    std::array<Watch, 4> watches_;
    std::array<eng::GameObject*, 4> homes_{};  // where each comes back to with no safe spot
};

}  // namespace gearloft
