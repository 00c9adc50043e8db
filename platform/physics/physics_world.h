#pragma once
// Inside the physics layer: the Bullet shadow of the physics components, one world per loaded
// scene. Only the physics sources (and the benchmarks and tests that look inside) include this.
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/physics/character.h"
#include "platform/physics/physics.h"
#include "platform/physics/wheel_collider.h"

namespace eng {
class Scene;
}

namespace eng::physics_detail {

class System;

inline btVector3 bt(Vector3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion bt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Vector3 vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quaternion quat(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// What each Bullet object stands for, hung on its user pointer.
enum class Kind : std::uint8_t { Static, Body, Follower, Character };
struct Shadow {
    Kind kind = Kind::Static;
    bool trigger = false;
    BodyRec* body = nullptr;          // Body: itself; Follower: the body it follows
    ColliderRec* collider = nullptr;  // every kind but Body
};

// A mesh's triangles as Bullet reads them, shared by the concave colliders of that mesh.
struct MeshShape {
    std::shared_ptr<TriangleMesh> mesh;  // held, so no other mesh can take its address in the cache
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    std::vector<Vector2> uv;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
};

// Each record keeps its component's transform as the key it is filed under, so it can be let
// go without reading a component whose object may already be half freed.
struct ColliderRec {
    System* sys = nullptr;  // the world it is simulated in
    Collider* c = nullptr;
    const Transform* node = nullptr;
    std::uint64_t serial = 0;
    BodyRec* owner = nullptr;
    bool part = false;  // a child of the owner's compound shape
    int childIndex = -1;
    std::shared_ptr<MeshShape> mesh;  // before the shape: it outlives the shape that wraps it
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // static, follower or the character's ghost
    std::unique_ptr<btKinematicCharacterController> character;
    Shadow shadow;
    btTransform local = btTransform::getIdentity();  // pose in the owner's frame
    Vector3 builtScale;
    int layer = 0;
    bool rebuild = true;  // shape and owner to decide again at the next sync
    bool moved = false;
    Vector3 lastPosition;  // the character's, as last written back
};

struct WheelRec {
    System* sys = nullptr;
    WheelCollider* w = nullptr;
    const Transform* node = nullptr;
    std::uint64_t serial = 0;
    BodyRec* owner = nullptr;
    int index = -1;
    bool grounded = false;
    float rpm = 0;
    Vector3 position;
    Quaternion rotation;
};

struct BodyRec;

// Wheel rays: the nearest solid that the chassis's layer collides with, never the car itself.
struct WheelRaycaster : btVehicleRaycaster {
    BodyRec* body = nullptr;
    btDynamicsWorld* world = nullptr;
    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override;
};

struct BodyRec {
    System* sys = nullptr;
    RigidBody* rb = nullptr;
    const Transform* node = nullptr;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    Shadow shadow;
    std::vector<ColliderRec*> parts;
    std::vector<ColliderRec*> followers;
    std::vector<WheelRec*> wheels;
    WheelRaycaster raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    btRaycastVehicle::btVehicleTuning tuning;
    bool partsDirty = true;
    bool wheelsDirty = false;
    bool moved = false;
    int layer = 0;
};

struct Pair {
    std::uint64_t sa = 0, sb = 0;  // serials, sa < sb
    Collider* a = nullptr;
    Collider* b = nullptr;
    bool operator<(const Pair& o) const { return sa != o.sa ? sa < o.sa : sb < o.sb; }
    bool operator==(const Pair& o) const { return sa == o.sa && sb == o.sb; }
};

// Friend of the components, so the system reaches their private state.
struct Access;

// One scene's world. Objects kept across loads have no world of their own: they share the
// active scene's, so a carried-over car lands on the next scene's ground.
class System {
public:
    // The world of the object's scene, made on first use.
    static System& of(const GameObject& go);
    static System& of(const Scene& scene);
    // The scene's world if it has one.
    static System* find(const Scene& scene);
    // Every world, oldest first: the order of the step.
    static const std::vector<std::unique_ptr<System>>& all();
    const Scene* scene() const { return scene_; }
    // The Bullet objects in this world; zero once it was let go.
    int simulatedObjects() const { return world_ ? world_->getNumCollisionObjects() : 0; }
    // Bullet's world, for benchmarks that time it; null until something is simulated.
    btDiscreteDynamicsWorld* bullet() const { return world_.get(); }

    // Every world steps in turn; one step at a time, never from inside another.
    static void stepAll(float dt);
    // Objects that changed scene (a load, DontDestroyOnLoad) move to their scene's world.
    static void rehomeAll();
    // A destroyed collider's pairs, in whichever world it last had them.
    static void forgetCollider(Collider& c);
    static void colliderDestroyedAnywhere(Collider& c);

    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void colliderDestroyed(Collider& c);
    void colliderChanged(Collider& c);
    void addBody(RigidBody& rb);
    void removeBody(RigidBody& rb);
    void bodyChanged(RigidBody& rb);
    void addWheel(WheelCollider& w);
    // Not live: from the wheel's destructor, its transform perhaps freed already.
    void removeWheel(WheelCollider& w, bool live = true);
    // A component freed while still simulated, as when its whole scene is freed at exit: its
    // transform, its neighbours and the other side of its pairs may be gone already, so only
    // the records are read, and no game code hears of it.
    void colliderGone(Collider& c);
    void bodyGone(RigidBody& rb);

    // Brings Bullet in line with the components: built, moved, re-layered.
    void sync();
    void simulate(float dt);
    // The trigger pass alone: the overlaps of the last step, diffed and dispatched.
    void collectPairs(std::vector<Pair>& out);
    void dispatchTriggers();
    // The other sides of c's current pairs that are still simulated.
    void overlapsOf(const Collider& c, std::vector<Collider*>& out) const;

    bool raycast(Vector3 origin, Vector3 dir, float maxDistance, std::uint32_t mask, bool triggers,
                 std::vector<RaycastHit>* all, RaycastHit* closest);

    // Shared by every world.
    static inline Vector3 gravity = {0, -9.81f, 0};
    static inline std::array<std::uint32_t, 32> layerMasks = [] {
        std::array<std::uint32_t, 32> m;
        m.fill(0xffffffffu);
        return m;
    }();
    static void resetSettings();
    static void gravityChanged();
    static void layersChanged();

    // Serials order the trigger pairs, across every world.
    static std::uint64_t nextSerial() { return ++serial_; }

private:
    explicit System(const Scene* scene);
    static std::vector<std::unique_ptr<System>>& worlds();
    static const Scene* keyOf(const Scene* scene);
    static bool busy();
    // Worlds with nothing left to simulate or report go.
    static void prune();
    bool idle() const;
    void applyGravity();
    void ensureWorld();
    void dropWorldIfEmpty();
    void noteMoved(Transform& t);
    void attach(ColliderRec& r);
    // Without rebuildOwner, a part's body only lets go of its compound's children, to be
    // built again from the remaining parts at the next sync.
    void detach(ColliderRec& r, bool rebuildOwner = true);
    void clearParts(BodyRec& b);
    // Each transform filed is watched (see Transform) while it has a record.
    void unfile(const Transform* node, ColliderRec* r, BodyRec* b, WheelRec* w, bool live);
    // Live: the scene is whole, so parts are rebuilt and wheels find their next body at once.
    void dropCollider(Collider& c, bool live);
    void dropBody(RigidBody& rb, bool live);
    bool buildShape(ColliderRec& r);
    void addObject(btCollisionObject* o, int layer);
    void removeObject(btCollisionObject* o);
    void rebuildParts(BodyRec& b);
    void rebuildVehicle(BodyRec& b);
    void reownWheel(WheelRec& w);
    void applyBodyProps(BodyRec& b);
    void placeBody(BodyRec& b, bool teleport);
    void placeCollider(ColliderRec& r);
    BodyRec* ownerFor(const ColliderRec& r) const;
    BodyRec* bodyAt(const GameObject* go) const;
    btTransform colliderPose(const ColliderRec& r) const;
    Collider* colliderFor(const Shadow& s, int childIndex) const;
    void deliver(int kind, Collider* self, Collider* other);
    void readdAll();

    struct Node {
        std::vector<ColliderRec*> colliders;
        BodyRec* body = nullptr;
        std::vector<WheelRec*> wheels;
        bool empty() const { return colliders.empty() && !body && wheels.empty(); }
    };
    Node& nodeAt(const Transform* t);
    std::unordered_map<const Transform*, Node> nodes_;
    std::vector<std::unique_ptr<ColliderRec>> colliders_;
    std::vector<std::unique_ptr<BodyRec>> bodies_;
    std::vector<std::unique_ptr<WheelRec>> wheels_;
    std::vector<ColliderRec*> movedColliders_;
    std::vector<ColliderRec*> characters_;  // the step walks these, not every collider
    std::vector<WheelRec*> unowned_;        // their body went without a say: owned anew at the sync
    bool structureDirty_ = false;
    std::unordered_map<const TriangleMesh*, std::weak_ptr<MeshShape>> meshShapes_;

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unique_ptr<btOverlapFilterCallback> filter_;
    std::unique_ptr<btGhostPairCallback> ghostCallback_;

    std::vector<Pair> current_;  // overlapping after the last dispatch
    std::vector<Pair> next_;
    struct Event {
        int kind;
        Pair pair;
    };
    std::vector<Event> events_;
    bool dispatching_ = false;
    bool simulating_ = false;
    const BodyRec* writingBack_ = nullptr;  // the body whose pose goes to its object right now
    bool layersDirty = false;
    const Scene* scene_ = nullptr;

    static inline Collider* other_ = nullptr;  // the other side of the delivery under way
    static inline std::uint64_t serial_ = 0;
    static inline bool rehomePending_ = false;

    std::unique_ptr<TransformListener> listener_;
};

}  // namespace eng::physics_detail
