#pragma once
// Physics components and queries. The components are the scene's data; the simulation
// (Bullet, behind physics_world.cpp) builds its objects from them when they become active and
// drops them when they go. The README's physics section has the rules for triggers, poses and
// layers.
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/triangle_mesh.h"

namespace eng {

class RigidBody;
class Scene;

namespace physics_detail {
struct ColliderRec;
struct BodyRec;
struct WheelRec;
struct Access;
}  // namespace physics_detail

// ---- colliders -------------------------------------------------------------------------------

// A shape on an object: solid, or a trigger volume that only reports what overlaps it. It moves
// with the nearest rigid body at or above its object, else it stays where its transform puts it.
class Collider : public Behaviour {
public:
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void setIsTrigger(bool t);
    // Offset of the shape in the object's own space (scaled with it).
    Vector3 center() const { return center_; }
    void setCenter(Vector3 c);
    // The body it moves with while both are active; null for a static collider.
    RigidBody* attachedRigidBody() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    enum class Shape { Box, Sphere, Capsule, Mesh, Character };

protected:
    explicit Collider(Shape s);
    void shapeChanged();
    // Sets a size and rebuilds the shape; a value that is not finite is refused with a warning.
    void setShapeValue(float& field, float v, const char* what);
    void setShapeValue(Vector3& field, Vector3 v, const char* what);

private:
    friend struct physics_detail::Access;
    Shape shape_;
    bool isTrigger_ = false;
    Vector3 center_;
    std::uint64_t serial_ = 0;  // creation order: the trigger callbacks' stable order
    physics_detail::ColliderRec* rec_ = nullptr;
};

class BoxCollider : public Collider {
public:
    BoxCollider() : Collider(Shape::Box) {}
    Vector3 size() const { return size_; }
    void setSize(Vector3 s);

private:
    friend struct physics_detail::Access;
    Vector3 size_ = Vector3::one();
};

class SphereCollider : public Collider {
public:
    SphereCollider() : Collider(Shape::Sphere) {}
    float radius() const { return radius_; }
    void setRadius(float r);

private:
    friend struct physics_detail::Access;
    float radius_ = 0.5f;
};

// Round ends included in the height; `direction` is the long axis (0 x, 1 y, 2 z).
class CapsuleCollider : public Collider {
public:
    CapsuleCollider() : Collider(Shape::Capsule) {}
    float radius() const { return radius_; }
    void setRadius(float r);
    float height() const { return height_; }
    void setHeight(float h);
    int direction() const { return direction_; }
    void setDirection(int axis);

protected:
    explicit CapsuleCollider(Shape s) : Collider(s) {}

private:
    friend struct physics_detail::Access;
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

// A triangle mesh. Not convex, it reports the triangle and texture coordinate a ray hits, and
// on a moving body it goes along for rays and triggers without giving the body a shape;
// convex, it is the hull of the vertices and collides like a box would.
class MeshCollider : public Collider {
public:
    MeshCollider() : Collider(Shape::Mesh) {}
    const std::shared_ptr<TriangleMesh>& sharedMesh() const { return mesh_; }
    void setSharedMesh(std::shared_ptr<TriangleMesh> m);
    bool convex() const { return convex_; }
    void setConvex(bool c);

private:
    friend struct physics_detail::Access;
    std::shared_ptr<TriangleMesh> mesh_;
    bool convex_ = false;
};

// ---- rigid bodies ---------------------------------------------------------------------------

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Axes a body may not move along or turn about, in world space. Scene files write the set as a
// list of names, the console as names joined by '|', or "None".
struct RigidBodyConstraints {
    enum Bit : unsigned {
        None = 0,
        FreezePositionX = 1u << 1,
        FreezePositionY = 1u << 2,
        FreezePositionZ = 1u << 3,
        FreezeRotationX = 1u << 4,
        FreezeRotationY = 1u << 5,
        FreezeRotationZ = 1u << 6,
        FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
        FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
        FreezeAll = FreezePosition | FreezeRotation,
    };
    unsigned bits = None;
    constexpr RigidBodyConstraints() = default;
    constexpr RigidBodyConstraints(unsigned b) : bits(b) {}
    constexpr bool has(unsigned b) const { return (bits & b) == b; }
    constexpr bool operator==(const RigidBodyConstraints&) const = default;
};

// A simulated body. Dynamic, it writes its pose to its object after each step, and moving the
// object by code teleports it (its velocity stays). Kinematic, it follows its object.
class RigidBody : public Behaviour {
public:
    ~RigidBody() override;

    float mass() const { return mass_; }
    void setMass(float kg);  // above 0; anything else is refused with a warning
    // Share of the speed lost per second (1 - drag x step per step, never below 0): 0 coasts,
    // 50 or more stops the body within a step.
    float drag() const { return drag_; }
    void setDrag(float d);
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float d);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool g);
    // Every change, either way, stops the body: velocity, spin and pending forces are cleared.
    bool isKinematic() const { return isKinematic_; }
    void setIsKinematic(bool k);
    RigidBodyConstraints constraints() const { return constraints_; }
    void setConstraints(RigidBodyConstraints c);

    // Units per second and radians per second, in world space.
    Vector3 velocity() const;
    void setVelocity(Vector3 v);
    Vector3 angularVelocity() const;
    void setAngularVelocity(Vector3 w);
    Vector3 GetPointVelocity(Vector3 worldPoint) const;

    // Forces and accelerations act over the next step; impulses and velocity changes at once.
    // A kinematic body ignores them.
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(Vector3 localForce, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vector3 force, Vector3 worldPoint, ForceMode mode = ForceMode::Force);
    // A kinematic body glides there over the next step, pushing what is in its way; a dynamic
    // one is placed there.
    void MovePosition(Vector3 p);
    void MoveRotation(Quaternion q);
    bool IsSleeping() const;
    void WakeUp();

    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct physics_detail::Access;
    float mass_ = 1;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    RigidBodyConstraints constraints_;
    // Kept while there is no simulated body, and handed to it when it is made.
    Vector3 velocity_, angularVelocity_;
    Vector3 force_, torque_;  // for the next step
    bool hasMoveTarget_ = false;
    Vector3 movePosition_;
    Quaternion moveRotation_;
    physics_detail::BodyRec* rec_ = nullptr;
};

// ---- queries and settings ---------------------------------------------------------------------

struct RaycastHit {
    Vector3 point;
    Vector3 normal;  // faces the ray's origin
    float distance = 0;
    Collider* collider = nullptr;
    RigidBody* rigidbody = nullptr;
    // For a mesh collider that is not convex: the triangle hit and the texture coordinate at
    // the hit, from the triangle's vertex coordinates and the hit's barycentric weights.
    int triangleIndex = -1;
    Vector2 textureCoord;
    Vector3 barycentricCoordinate;
};

class Physics {
public:
    static constexpr int kIgnoreRaycastLayer = 2;
    static constexpr std::uint32_t kAllLayers = 0xffffffffu;
    static constexpr std::uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);
    // A ray without an end stops here; float precision does not reach much further.
    static constexpr float kMaxRayDistance = 10000;

    static Vector3 gravity();
    static void setGravity(Vector3 g);

    // Layers 0 to 31; anything else throws std::invalid_argument.
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);

    // Solid colliders on the layers of the mask; trigger volumes too when asked. The direction
    // need not be normalised; a zero direction hits nothing.
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit,
                        float maxDistance = std::numeric_limits<float>::infinity(),
                        std::uint32_t layerMask = kDefaultRaycastLayers, bool hitTriggers = false);
    // Every hit along the ray, nearest first.
    static std::vector<RaycastHit> RaycastAll(
        Vector3 origin, Vector3 direction,
        float maxDistance = std::numeric_limits<float>::infinity(),
        std::uint32_t layerMask = kDefaultRaycastLayers, bool hitTriggers = false);
    // The two above search the active scene's world, which holds the objects kept across
    // loads too. These search one scene's world alone: a scene beside the active one (a
    // replay) has its own, and the active scene's rays never see it.
    static bool Raycast(const Scene& scene, Vector3 origin, Vector3 direction, RaycastHit& hit,
                        float maxDistance = std::numeric_limits<float>::infinity(),
                        std::uint32_t layerMask = kDefaultRaycastLayers, bool hitTriggers = false);
    static std::vector<RaycastHit> RaycastAll(
        const Scene& scene, Vector3 origin, Vector3 direction,
        float maxDistance = std::numeric_limits<float>::infinity(),
        std::uint32_t layerMask = kDefaultRaycastLayers, bool hitTriggers = false);

    // What overlaps the collider as of the last step's trigger pass: the other sides of its
    // pairs with a trigger volume (the pairs the trigger callbacks report), in their order.
    // A side hidden, disabled or destroyed since then is left out.
    static std::vector<Collider*> TriggerOverlaps(const Collider& c);

    // One step of the given length in every scene's world, oldest world first: forces, the
    // simulation, poses written back, then the trigger callbacks. The frame loop calls it once
    // per fixed step.
    static void Simulate(float step);
    // Settings back to their defaults (gravity, layers); the tests' clean slate.
    static void resetSettings();
};

}  // namespace eng
