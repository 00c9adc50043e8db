#include "world/safe_spot_return.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/core/time.h"
#include "platform/physics/character.h"
#include "platform/physics/physics.h"
#include "platform/physics/wheel_collider.h"
#include "platform/vehicles/bike_controller.h"
#include "platform/vehicles/helicopter_controller.h"
#include "platform/vehicles/vehicle_controller.h"
#include "view/cameras/camera_behaviour.h"
#include "world/cameras/smart_camera_controller.h"
#include "world/gameplay_manager.h"
#include "world/world_objects.h"

namespace gearloft {
using namespace eng;
using namespace gearloft::world;

REGISTER(SafeSpotReturn).FIELD(floorHeight).FIELD(boundsMin).FIELD(boundsMax).FIELD(settleSeconds);

namespace {
constexpr float kFallingSpeed = 2;   // m/s downwards: falling, not standing
constexpr float kUpright = 0.7f;     // the up axis's height: a body tipped further is not safe
constexpr float kGroundReach = 2;    // metres below a spot's origin that count as ground under it
constexpr float kDropHeight = 0.2f;  // comes back this far above its spot, to settle onto it
constexpr float kPlacedSlack = 1;    // metres a step may move beyond its speed before it was placed

bool mine(const Collider* c, const GameObject* self) {
    return c && c->transform()->IsChildOf(self->transform());
}

Vector3 velocityOf(const GameObject& go) {
    if (auto* rb = go.GetComponent<RigidBody>()) return rb->velocity();
    if (auto* cc = go.GetComponent<CharacterController>()) return cc->velocity();
    return Vector3::zero();
}

bool groundUnder(Vector3 p, const GameObject* self) {
    for (const RaycastHit& h :
         Physics::RaycastAll(p + Vector3::up(), -Vector3::up(), 1 + kGroundReach))
        if (!mine(h.collider, self)) return true;
    return false;
}

// Standing on the ground: a vehicle on all its wheels (or skids), a figure on its feet,
// upright and not falling.
bool onGround(const GameObject& go) {
    if (velocityOf(go).y < -kFallingSpeed) return false;
    if (auto* cc = go.GetComponent<CharacterController>()) return cc->isGrounded();
    if (go.transform()->up().y < kUpright) return false;
    if (auto* heli = go.GetComponent<HelicopterController>())
        return heli->enabled() && heli->isOnGround;
    const auto wheels = go.GetComponentsInChildren<WheelCollider>();
    if (!wheels.empty())
        return std::all_of(wheels.begin(), wheels.end(),
                           [](const WheelCollider* w) { return w->isGrounded(); });
    return groundUnder(go.transform()->position(), &go);
}

float yawOf(const Transform& t) {
    const Vector3 f = t.forward();
    return std::atan2(f.x, f.z) * Mathf::Rad2Deg;
}
}  // namespace

bool SafeSpotReturn::outside(Vector3 p) const {
    // Sides written the wrong way round still mean the same box, not "everywhere is outside".
    const auto [minX, maxX] = std::minmax(boundsMin.x, boundsMax.x);
    const auto [minZ, maxZ] = std::minmax(boundsMin.y, boundsMax.y);
    return p.y < floorHeight || p.x < minX || p.x > maxX || p.z < minZ || p.z > maxZ;
}

void SafeSpotReturn::Awake() {
    if (boundsMin.x > boundsMax.x || boundsMin.y > boundsMax.y)
        Debug::LogWarning(fmt::format(
            "SafeSpotReturn on \"{}\": boundsMin ({}, {}) is beyond boundsMax ({}, {}); the sides "
            "are read the other way round",
            gameObject()->name, boundsMin.x, boundsMin.y, boundsMax.x, boundsMax.y));
}

bool SafeSpotReturn::usable(const Pose& p, const GameObject* self) const {
    return !outside(p.position) && groundUnder(p.position, self);
}

void SafeSpotReturn::FixedUpdate() {
    Gamemanager* gm = Gamemanager::instance.get();
    if (!gm) return;
    homes_ = {gm->pos_homePlayer.get(), entry(gm->carsOrignalPositions, gm->CurrentPlayerCarId),
              gm->pos_homePlayer.get(), gm->fakehelicopter.get()};
    GameObject* const watched[] = {gm->gameManager_Player.get(), gm->currentCar.get(),
                                   gm->currentBike.get(), gm->orignalhelicopter.get()};
    for (size_t i = 0; i < watches_.size(); ++i) follow(watches_[i], watched[i], homes_[i]);
}

bool SafeSpotReturn::Recover(GameObject* vehicle) {
    // Not the figure on foot: it cannot end up on its roof.
    for (size_t i = 1; i < watches_.size(); ++i) {
        Watch& w = watches_[i];
        if (!vehicle || w.object.get() != vehicle || !w.seen) continue;
        bringBack(w, vehicle, homes_[i], "recovered");
        return true;
    }
    Debug::LogWarning(fmt::format("{} cannot be recovered: it is not a vehicle in use",
                                  vehicle ? vehicle->name : std::string("nothing")));
    return false;
}

SafeSpotReturn::Watch SafeSpotReturn::fresh(GameObject* go) {
    Watch w;
    w.object = go;
    return w;
}

void SafeSpotReturn::follow(Watch& w, GameObject* go, GameObject* home) {
    if (w.object.get() != go) w = fresh(go);
    // Hidden, or held still by the game (a stunt start, the garage): not the player's to lose.
    RigidBody* rb = bodyOf(go);
    if (!go || !go->activeInHierarchy() || (rb && rb->isKinematic())) {
        w.seen = false;
        return;
    }
    Transform& t = *go->transform();
    const Vector3 p = t.position();
    const float dt = Time::fixedDeltaTime();
    if (!w.seen) {
        // Shown or freed again where the game put it: what came before may be gone.
        w = fresh(go);
        w.seen = true;
        w.start = Pose{p, yawOf(t)};
        w.lastPosition = p;
    }
    if (outside(p)) {
        bringBack(w, go, home, "left the world");
        return;
    }
    // Moved further than its speed explains: placed by code, so the pose before is no lead.
    if ((p - w.lastPosition).magnitude() > velocityOf(*go).magnitude() * dt * 2 + kPlacedSlack)
        w.candidate.reset();
    w.lastPosition = p;
    if (!onGround(*go)) {
        w.candidate.reset();
        return;
    }
    if (!w.candidate) {
        w.candidate = Pose{p, yawOf(t)};
        w.groundedFor = 0;
        return;
    }
    w.groundedFor += dt;
    if (w.groundedFor >= settleSeconds) {
        w.safe = w.candidate;
        w.candidate = Pose{p, yawOf(t)};
        w.groundedFor = 0;
    }
}

void SafeSpotReturn::bringBack(Watch& w, GameObject* go, GameObject* home, const char* why) {
    std::optional<Pose> to;
    for (const auto& p : {w.safe, w.start})
        if (p && usable(*p, go)) {
            to = p;
            break;
        }
    if (!to && home) to = Pose{home->transform()->position(), yawOf(*home->transform())};
    Transform& t = *go->transform();
    if (!to) {
        Debug::LogWarning(fmt::format("{} {} with no safe spot to come back to", go->name, why));
        return;
    }
    const Vector3 from = t.position();
    const bool body = go->GetComponent<RigidBody>() != nullptr;
    t.SetPositionAndRotation(to->position + Vector3::up() * (body ? kDropHeight : 0),
                             Quaternion::Euler(0, to->yaw, 0));
    for (RigidBody* rb : go->GetComponentsInChildren<RigidBody>(true)) {
        rb->setVelocity(Vector3::zero());
        rb->setAngularVelocity(Vector3::zero());
    }
    // The chase cameras cut to it rather than sweeping across the map.
    if (Gamemanager* gm = Gamemanager::instance.get())
        if (auto* rig = findOn<SmartCameraController>(gm->Player_Car_Cam);
            rig && rig->Car.get() == go)
            rig->Snap();
    if (auto* bike = go->GetComponent<BikeController>())
        if (auto* rig = findOn<CameraBehaviour>(bike->bikeCamera)) rig->Snap();
    w.candidate.reset();
    w.groundedFor = 0;
    w.lastPosition = t.position();
    Debug::Log(fmt::format("{} {} at {}, {}, {}: back at {}, {}, {}", go->name, why,
                           formatFloat(from.x), formatFloat(from.y), formatFloat(from.z),
                           formatFloat(to->position.x), formatFloat(to->position.y),
                           formatFloat(to->position.z)));
}

}  // namespace gearloft
