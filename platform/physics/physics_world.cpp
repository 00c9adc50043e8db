/*
 * Mirrors the engine's colliders, bodies, wheels and characters into Bullet worlds, one per scene,
 * steps them and reports trigger overlaps. Components file a record with their scene's System when
 * enabled, and collider changes and moved transforms only mark those records. sync() turns the
 * marks into Bullet state before a step or a ray cast. simulate() then feeds in velocities,
 * forces, wheels and walking, steps once, writes poses back to the transforms and compares the
 * touching pairs with the last step's to send enters, exits and stays. Bullet holds raw pointers
 * into the records, so each must leave the world before it is freed.
 */
#include "platform/physics/physics_world.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/input/input.h"

namespace eng::physics_detail {

// Gives the system the components' private state. The casts below check nothing at run time: a
// caller must have looked at shape() first or hold a record known to be of that kind.
struct Access {
    // A reference, so the system can set and clear the component's link to its record. A null link
    // means the component is in no world at the moment.
    static ColliderRec*& rec(Collider& c) { return c.rec_; }
    static ColliderRec* rec(const Collider& c) { return c.rec_; }
    static std::uint64_t serial(const Collider& c) { return c.serial_; }
    static Collider::Shape shape(const Collider& c) { return c.shape_; }
    static BodyRec*& rec(RigidBody& b) { return b.rec_; }
    static WheelRec*& rec(WheelCollider& w) { return w.rec_; }

    static Vector3 boxSize(const Collider& c) { return static_cast<const BoxCollider&>(c).size_; }
    static float sphereRadius(const Collider& c) {
        return static_cast<const SphereCollider&>(c).radius_;
    }
    // Also right for characters, since CharacterController derives from CapsuleCollider.
    static const CapsuleCollider& capsule(const Collider& c) {
        return static_cast<const CapsuleCollider&>(c);
    }
    static float capsuleRadius(const Collider& c) { return capsule(c).radius_; }
    static float capsuleHeight(const Collider& c) { return capsule(c).height_; }
    static int capsuleAxis(const Collider& c) { return capsule(c).direction_; }
    static const MeshCollider& mesh(const Collider& c) {
        return static_cast<const MeshCollider&>(c);
    }
    // The shape is tested before the cast, so this may be asked of any collider. A concave mesh
    // cannot join a body's compound; attach makes it a follower instead.
    static bool concave(const Collider& c) {
        return c.shape_ == Collider::Shape::Mesh && !mesh(c).convex_;
    }
    static CharacterController& character(Collider& c) {
        return static_cast<CharacterController&>(c);
    }
    // The body's motion state, for the system to read and clear.
    static Vector3& velocity(RigidBody& b) { return b.velocity_; }
    static Vector3& angularVelocity(RigidBody& b) { return b.angularVelocity_; }
    // Force and torque add up here between steps; simulate hands them to Bullet and sets them back
    // to zero.
    static Vector3& force(RigidBody& b) { return b.force_; }
    static Vector3& torque(RigidBody& b) { return b.torque_; }
    // Raised by MovePosition and MoveRotation, and lowered once the step has written the reached
    // pose back to the transform.
    static bool& hasMoveTarget(RigidBody& b) { return b.hasMoveTarget_; }
    static Vector3 movePosition(RigidBody& b) { return b.movePosition_; }
    static Quaternion moveRotation(RigidBody& b) { return b.moveRotation_; }
    static Vector3& walk(CharacterController& c) { return c.walk_; }
    // A request for one step: simulate clears it whether or not the jump took place.
    static float& jump(CharacterController& c) { return c.pendingJump_; }
    static Vector3& measured(CharacterController& c) { return c.measured_; }
};

namespace {

constexpr float kTouching = 0.0f;    // contact distance that counts as an overlap
// Compared with distances for positions and with 1 - |dot| for rotations.
constexpr float kSamePose = 1e-5f;   // below this a recomputed offset has not changed
constexpr float kBoundsAhead = 1;    // of a moving proxy's half size, see ensureWorld
constexpr float kMinExtent = 1e-4f;  // no shape is thinner than this

// The pointer leads into a ColliderRec or BodyRec, set by attach and addBody. Records live on the
// heap behind unique_ptr, so the address holds while the lists that own them grow.
Shadow* shadowOf(const btCollisionObject* o) { return static_cast<Shadow*>(o->getUserPointer()); }

// A layer outside 0 to 31 counts as layer 0, which keeps the shift in addObject and the index into
// layerMasks in range.
int layerOf(const GameObject* go) {
    int l = go->layer;
    return l >= 0 && l < 32 ? l : 0;
}

// Static parts never meet each other, a body's own parts never meet, and layers say the rest.
struct Filter : btOverlapFilterCallback {
    // Decides whether two overlapping bounds become a pair at all. Each side's group bit must be
    // in the other's mask; a pair refused here gets no contacts and so no trigger events either.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        const Shadow* a = shadowOf(static_cast<btCollisionObject*>(p0->m_clientObject));
        const Shadow* b = shadowOf(static_cast<btCollisionObject*>(p1->m_clientObject));
        if (!a || !b) return true;
        // This holds for triggers too: a static volume reports bodies, followers and characters
        // but not another static collider inside it.
        if (a->kind == Kind::Static && b->kind == Kind::Static) return false;
        // A follower's shadow names the same body as the body's own, so a car does not meet its
        // own trigger volume. The null test comes first because static colliders and characters
        // have no body, and two nulls would otherwise count as one body.
        return !(a->body && a->body == b->body);
    }
};

// Scale is left out, as a Bullet pose cannot carry it; buildShape works it into the shape.
btTransform poseOf(const Transform& t) { return btTransform(bt(t.rotation()), bt(t.position())); }

bool samePose(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > kSamePose * kSamePose) return false;
    // A quaternion and its negative are the same turn, hence the absolute value. The dot is the
    // cosine of half the angle between them, so turns of less than about half a degree count as
    // the same.
    btQuaternion qa = a.getRotation(), qb = b.getRotation();
    return std::abs(std::abs(qa.dot(qb)) - 1) < kSamePose;
}

// A mirrored axis counts by its size and a flat one is lifted to kMinExtent: (-2, 0, 1) becomes
// (2, 0.0001, 1).
Vector3 absScale(Vector3 s) {
    auto f = [](float x) { return std::max(std::abs(x), kMinExtent); };
    return {f(s.x), f(s.y), f(s.z)};
}

// Drag as a share of speed lost per second: what a fixed step keeps.
float kept(float drag, float dt) { return std::max(0.0f, 1 - drag * dt); }

// Barycentric weights of p in the triangle, projected onto its plane.
Vector3 barycentric(Vector3 p, Vector3 a, Vector3 b, Vector3 c) {
    // Solves p - a = v * v0 + w * v1 through dot products. With a at the origin, b (1, 0, 0), c
    // (0, 1, 0) and p (0.25, 0.5, 0), den is 1, v is 0.25 and w is 0.5, so the weights are (0.25,
    // 0.25, 0.5).
    Vector3 v0 = b - a, v1 = c - a, v2 = p - a;
    float d00 = Vector3::Dot(v0, v0), d01 = Vector3::Dot(v0, v1), d11 = Vector3::Dot(v1, v1);
    float d20 = Vector3::Dot(v2, v0), d21 = Vector3::Dot(v2, v1);
    float den = d00 * d11 - d01 * d01;
    // A triangle without area has no such solution: the first corner takes the whole weight rather
    // than dividing by zero.
    if (den == 0) return {1, 0, 0};
    float v = (d11 * d20 - d01 * d21) / den;
    float w = (d00 * d21 - d01 * d20) / den;
    return {1 - v - w, v, w};
}

// Ray hits as the queries need them: every object passed, with the part or triangle hit.
struct RayHits : btCollisionWorld::RayResultCallback {
    // One bit per layer, as the caller of the query gives it.
    std::uint32_t mask;
    bool triggers;
    bool keepAll;
    struct Hit {
        const btCollisionObject* object;
        float fraction;
        btVector3 normal;
        // Both are -1 when Bullet gives no shape details. For a compound body index is the child
        // hit, for a triangle mesh it is the triangle.
        int shapePart, index;
    };
    std::vector<Hit> hits;
    RayHits(std::uint32_t m, bool t, bool all) : mask(m), triggers(t), keepAll(all) {}
    // Replaces Bullet's test, which would also ask the object's own mask. Only the object's layer
    // counts for a ray, so pairs set by IgnoreLayerCollision do not hide anything from it.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!(std::uint32_t(proxy->m_collisionFilterGroup) & mask)) return false;
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // Triggers carry CF_NO_CONTACT_RESPONSE, so this one flag tells them from solid objects.
        return triggers || o->hasContactResponse();
    }
    // The value returned is how far along the ray Bullet goes on looking, which is what separates
    // the two modes.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() *
                                          r.m_hitNormalLocal;
        Hit h{r.m_collisionObject, float(r.m_hitFraction), n,
              r.m_localShapeInfo ? r.m_localShapeInfo->m_shapePart : -1,
              r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1};
        // The base class's hasHit() goes by this pointer.
        m_collisionObject = r.m_collisionObject;
        if (keepAll) {
            hits.push_back(h);
            // Still 1 in this mode, as nothing lowers it: the ray keeps its full length and
            // farther objects are reported too.
            return m_closestHitFraction;
        }
        // Bullet reports hits nearer than the closest so far, so each new one replaces the last
        // and the list holds at most one.
        hits.assign(1, h);
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
};

}  // namespace

// ---- wheel rays --------------------------------------------------------------------------

void* WheelRaycaster::castRay(const btVector3& from, const btVector3& to,
                              btVehicleRaycasterResult& result) {
    // Finds the nearest solid thing under a wheel, passing over the car the wheel belongs to.
    struct Nearest : btCollisionWorld::ClosestRayResultCallback {
        BodyRec* self;
        Nearest(const btVector3& a, const btVector3& b, BodyRec* s)
            : ClosestRayResultCallback(a, b), self(s) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            const Shadow* s = shadowOf(o);
            // The car's followers name it in their shadows as well, so its own trigger volumes and
            // concave meshes are skipped along with its compound.
            if (s && s->body == self) return false;
            return o->hasContactResponse() && RayResultCallback::needsCollision(proxy);
        }
    } cb(from, to, body);
    const btBroadphaseProxy* own = body->body->getBroadphaseHandle();
    // With the body's own group and mask the wheels roll on just the layers the car collides with.
    // Without a proxy the callback keeps Bullet's defaults.
    if (own) {
        cb.m_collisionFilterGroup = own->m_collisionFilterGroup;
        cb.m_collisionFilterMask = own->m_collisionFilterMask;
    }
    world->rayTest(from, to, cb);
    // Null tells the vehicle that this wheel is in the air.
    if (!cb.hasHit()) return nullptr;
    result.m_hitPointInWorld = cb.m_hitPointWorld;
    result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
    result.m_distFraction = cb.m_closestHitFraction;
    // The vehicle takes any non-null result as ground contact and reads the point, normal and
    // fraction filled in above.
    return const_cast<btCollisionObject*>(cb.m_collisionObject);
}

// ---- the system --------------------------------------------------------------------------

// Never destroyed: components may outlive every other static at exit.
std::vector<std::unique_ptr<System>>& System::worlds() {
    static auto* w = new std::vector<std::unique_ptr<System>>;
    return *w;
}

const std::vector<std::unique_ptr<System>>& System::all() { return worlds(); }

// Objects in the persistent scene share the active scene's world, so carried-over things collide
// with the level around them. Their key therefore changes with the active scene, and rehomeAll
// moves their records.
const Scene* System::keyOf(const Scene* scene) {
    return scene == Engine::persistentScene() ? Engine::activeScene() : scene;
}

// Null when nothing in the scene has registered yet. Queries come through here rather than of(),
// so a ray into an empty scene makes no world.
System* System::find(const Scene& scene) {
    const Scene* key = keyOf(&scene);
    for (auto& w : worlds())
        if (w->scene_ == key) return w.get();
    return nullptr;
}

// Finds the scene's world or makes it. The list holds pointers, so the reference outlasts other
// worlds being added, but not a prune() that finds this one idle.
System& System::of(const Scene& scene) {
    if (System* w = find(scene)) return *w;
    // Objects change scene in a load or through DontDestroyOnLoad; their records follow.
    static const bool hooked =
        (Engine::addHook(Phase::SceneChange, [] { System::rehomeAll(); }), true);
    (void)hooked;
    // Stored under the same key that find() looks up, not under the scene as given.
    worlds().push_back(std::unique_ptr<System>(new System(keyOf(&scene))));
    return *worlds().back();
}

System& System::of(const GameObject& go) { return of(*go.scene()); }

// Makes no Bullet world yet; ensureWorld does that when something needs it. The listener pairs
// with watch() in nodeAt and unwatch() in unfile.
System::System(const Scene* scene) : scene_(scene) {
    listener_ = std::make_unique<TransformListener>([this](Transform& t) { noteMoved(t); },
                                                    TransformListener::Hears::Watched);
}

// Asks every world and not just one, because a callback from one world may reach prune, rehomeAll
// or another step, which touch the whole list.
bool System::busy() {
    for (auto& w : worlds())
        if (w->simulating_ || w->dispatching_) return true;
    return false;
}

// Pairs left in current_ count too: a world whose last collider was hidden still owes exits, which
// its next dispatch sends.
bool System::idle() const {
    return colliders_.empty() && bodies_.empty() && wheels_.empty() && current_.empty() &&
           events_.empty() && !simulating_ && !dispatching_;
}

void System::prune() {
    // Destroying a world now could free the one whose step or dispatch is still running further up
    // the stack.
    if (busy()) return;
    std::erase_if(worlds(), [](auto& w) { return w->idle(); });
}

// Steps each scene's world in turn. Scene changes made by callbacks meanwhile only raise
// rehomePending_, and the records move once all worlds are done.
void System::stepAll(float dt) {
    if (busy()) {
        Debug::LogWarning("a physics step cannot start inside another");
        return;
    }
    prune();
    // By index: a trigger callback may make objects in a scene without a world yet.
    for (size_t i = 0; i < worlds().size(); ++i) worlds()[i]->simulate(dt);
    if (std::exchange(rehomePending_, false)) rehomeAll();
}

void System::rehomeAll() {
    // Not while a world is stepping: its records are being walked.
    if (busy()) {
        // stepAll picks this up after its loop, when busy() is false again.
        rehomePending_ = true;
        return;
    }
    // Gathered first and moved afterwards, since removing a record edits the very lists walked
    // here.
    std::vector<Collider*> colliders;
    std::vector<RigidBody*> bodies;
    std::vector<WheelCollider*> wheels;
    for (auto& w : worlds()) {
        // keyOf again, so an object that went to the persistent scene while its level stays active
        // is already in the right world.
        auto away = [&](const Component& c) { return keyOf(c.gameObject()->scene()) != w->scene_; };
        for (auto& r : w->colliders_)
            if (away(*r->c)) colliders.push_back(r->c);
        for (auto& b : w->bodies_)
            if (away(*b->rb)) bodies.push_back(b->rb);
        for (auto& r : w->wheels_)
            if (away(*r->w)) wheels.push_back(r->w);
    }
    // Out wheels first and bodies last, in the reverse order they go back in, so each body
    // finds its parts and wheels again; bodies keep their motion.
    for (WheelCollider* w : wheels) Access::rec(*w)->sys->removeWheel(*w);
    for (Collider* c : colliders) Access::rec(*c)->sys->removeCollider(*c);
    // removeBody stores the Bullet velocities in the component, and addBody reads them from there
    // into the new world.
    for (RigidBody* b : bodies) Access::rec(*b)->sys->removeBody(*b);
    for (RigidBody* b : bodies) of(*b->gameObject()).addBody(*b);
    for (Collider* c : colliders) of(*c->gameObject()).addCollider(*c);
    for (WheelCollider* w : wheels) of(*w->gameObject()).addWheel(*w);
    // The worlds just emptied can go, provided they owe no exits.
    prune();
}

void System::resetSettings() {
    gravity = {0, -9.81f, 0};
    // All bits set: each layer meets every other.
    layerMasks.fill(0xffffffffu);
    layersChanged();
    gravityChanged();
}

void System::layersChanged() {
    // Bullet takes an object's group and mask when it is added, so new masks mean adding
    // everything again. The flag leaves that to the next sync, which does it once for any number
    // of changes.
    for (auto& w : worlds()) w->layersDirty = true;
}

void System::gravityChanged() {
    for (auto& w : worlds()) w->applyGravity();
}

void System::applyGravity() {
    // Without a world there is nothing to tell: ensureWorld passes the current gravity to a new
    // one.
    if (!world_) return;
    world_->setGravity(bt(gravity));
    for (auto& r : colliders_)
        if (r->character) r->character->setGravity(bt(gravity));
}

// Makes the Bullet world on first need; later calls return at once.
void System::ensureWorld() {
    if (world_) return;
    // Built from the bottom up: each part is handed raw pointers to the ones before it, and
    // dropWorldIfEmpty frees them the other way round.
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    // A moving proxy's box in the tree reaches half its size ahead of it, so a car on its loop
    // re-files itself and searches for pairs every few steps instead of every step. Pairs of
    // bounds only cost a near check: contacts, triggers and rays read the shapes.
    broadphase_->setVelocityPrediction(kBoundsAhead);
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(),
                                                       solver_.get(), config_.get());
    filter_ = std::make_unique<Filter>();
    // Needed for characters: through this callback a ghost object learns what it overlaps, which
    // is how the controller finds what it touches.
    ghostCallback_ = std::make_unique<btGhostPairCallback>();
    broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(filter_.get());
    broadphase_->getOverlappingPairCache()->setInternalGhostPairCallback(ghostCallback_.get());
    // Only moving things need their bounds refreshed every step.
    world_->setForceUpdateAllAabbs(false);
    world_->setGravity(bt(gravity));
    // Objects take their masks from layerMasks as they are added, so a new world has nothing to
    // re-add.
    layersDirty = false;
}

// The world goes with the last thing in it, so every scene load without carried-over bodies
// starts a fresh one.
void System::dropWorldIfEmpty() {
    // The record lists decide, not the Bullet world, so callers must have erased their record
    // before calling.
    if (!world_ || !colliders_.empty() || !bodies_.empty() || !wheels_.empty()) return;
    // The world goes first, as it points at the solver, broadphase and dispatcher.
    world_.reset();
    solver_.reset();
    broadphase_.reset();
    dispatcher_.reset();
    config_.reset();
    filter_.reset();
    ghostCallback_.reset();
    meshShapes_.clear();
}

void System::addObject(btCollisionObject* o, int layer) {
    // Layer 3 gives group 8, one bit; the mask is that layer's row in layerMasks.
    int group = int(1u << layer), mask = int(layerMasks[size_t(layer)]);
    // upcast gives null for anything but a rigid body. Bodies must go in by their own call, or the
    // world would test them for contact without moving them.
    if (auto* rb = btRigidBody::upcast(o))
        world_->addRigidBody(rb, group, mask);
    else
        world_->addCollisionObject(o, group, mask);
}

void System::removeObject(btCollisionObject* o) {
    if (auto* rb = btRigidBody::upcast(o))
        world_->removeRigidBody(rb);
    else
        world_->removeCollisionObject(o);
}

// Only marks what moved; sync does the placing, so a transform moved ten times between two steps
// is placed once.
void System::noteMoved(Transform& t) {
    auto it = nodes_.find(&t);
    if (it == nodes_.end()) return;
    Node& n = it->second;
    // The parts, followers and wheels of a body being written back move with it: their poses in
    // its frame stay as they are.
    for (ColliderRec* r : n.colliders)
        if (!r->moved && !(writingBack_ && r->owner == writingBack_ &&
                           (r->part || r->shadow.kind == Kind::Follower))) {
            // The flag keeps a record from being listed twice; sync lowers it just before placing.
            r->moved = true;
            movedColliders_.push_back(r);
        }
    if (n.body) n.body->moved = true;
    // A wheel that moved by itself needs a new mounting point on its car, but one carried along
    // while its own car is written back keeps the one it has.
    for (WheelRec* w : n.wheels)
        if (w->owner && w->owner != writingBack_) w->owner->wheelsDirty = true;
}

// Finds or makes the entry for a transform. The watch is taken once per entry, however many
// records share it, and unfile releases it with the last of them.
System::Node& System::nodeAt(const Transform* t) {
    auto [it, added] = nodes_.try_emplace(t);
    if (added) t->watch();
    return it->second;
}

// Null both for a transform without an entry and for one that holds only colliders or wheels.
BodyRec* System::bodyAt(const GameObject* go) const {
    auto it = nodes_.find(go->transform());
    return it == nodes_.end() ? nullptr : it->second.body;
}

// The nearest registered body at or above the collider. A hidden body has no entry, so the walk
// passes it and may find another higher up.
BodyRec* System::ownerFor(const ColliderRec& r) const {
    // A character moves itself, so it belongs to no body even when it stands below one.
    if (Access::shape(*r.c) == Collider::Shape::Character) return nullptr;
    for (const Transform* t = r.c->transform(); t; t = t->parent())
        if (BodyRec* b = bodyAt(t->gameObject())) return b;
    return nullptr;
}

// The collider's centre is a point in the object's own space and goes through the transform to the
// world. Size is not part of the pose; buildShape has it.
btTransform System::colliderPose(const ColliderRec& r) const {
    const Transform& t = *r.c->transform();
    return btTransform(bt(t.rotation()), bt(t.TransformPoint(r.c->center())));
}

// Makes the Bullet shape at the object's present scale. False means a mesh without triangles, and
// attach then leaves the collider out of the world.
bool System::buildShape(ColliderRec& r) {
    Collider& c = *r.c;
    Vector3 s = absScale(c.transform()->lossyScale());
    // Kept with its signs, unlike s, so placeCollider can compare it directly with the current
    // scale and rebuild on any change.
    r.builtScale = c.transform()->lossyScale();
    // The shape goes before the mesh because a scaled mesh shape points into the shared one.
    r.shape.reset();
    r.mesh.reset();
    switch (Access::shape(c)) {
        case Collider::Shape::Box: {
            // Bullet boxes take half sizes: a size of 2 under a scale of 3 gives a half extent of
            // 3.
            Vector3 h = Vector3::Scale(absScale(Access::boxSize(c)), s) * 0.5f;
            auto box = std::make_unique<btBoxShape>(bt(h));
            // The margin sits inside a box; a thin one keeps its true size.
            box->setMargin(std::min(box->getMargin(), 0.5f * std::min({h.x, h.y, h.z})));
            r.shape = std::move(box);
            break;
        }
        case Collider::Shape::Sphere:
            // no
            r.shape = std::make_unique<btSphereShape>(std::max(
                kMinExtent, std::abs(Access::sphereRadius(c)) * std::max({s.x, s.y, s.z})));
            break;
        case Collider::Shape::Capsule:
        case Collider::Shape::Character: {
            // Picks out the capsule's long axis: the scale along it stretches the height, and the
            // larger of the other two widens the radius.
            int axis = std::clamp(Access::capsuleAxis(c), 0, 2);
            float along = axis == 0 ? s.x : axis == 1 ? s.y : s.z;
            float across = axis == 0   ? std::max(s.y, s.z)
                           : axis == 1 ? std::max(s.x, s.z)
                                       : std::max(s.x, s.y);
            float rad = std::max(kMinExtent, std::abs(Access::capsuleRadius(c)) * across);
            // Bullet's capsule height is the cylinder between the caps. Height 2 with radius 0.5
            // leaves 1; a height below twice the radius leaves 0, which is a ball.
            float cyl = std::max(0.0f, std::abs(Access::capsuleHeight(c)) * along - 2 * rad);
            // Bullet's character controller stands a capsule up from its z axis.
            if (Access::shape(c) == Collider::Shape::Character)
                r.shape = std::make_unique<btCapsuleShapeZ>(rad, cyl);
            else if (axis == 0)
                r.shape = std::make_unique<btCapsuleShapeX>(rad, cyl);
            else if (axis == 2)
                r.shape = std::make_unique<btCapsuleShapeZ>(rad, cyl);
            else
                r.shape = std::make_unique<btCapsuleShape>(rad, cyl);
            break;
        }
        case Collider::Shape::Mesh: {
            const MeshCollider& mc = Access::mesh(c);
            const auto& m = mc.sharedMesh();
            // Convex meshes need triangles as well, though only their vertices are used below.
            if (!m || m->triangles.empty()) return false;
            // Signs are kept here, unlike for the other shapes, so a mirrored object gets a
            // mirrored mesh. An axis close to zero becomes kMinExtent.
            Vector3 signedScale = c.transform()->lossyScale();
            for (float* f : {&signedScale.x, &signedScale.y, &signedScale.z})
                if (std::abs(*f) < kMinExtent) *f = kMinExtent;
            if (mc.convex()) {
                // r.mesh stays empty for a hull, so ray hits on it carry no triangle or texture
                // coordinate. Its points are added without refreshing the bounds, which is done
                // once at the end.
                auto hull = std::make_unique<btConvexHullShape>();
                for (auto& v : m->vertices)
                    hull->addPoint(bt(Vector3::Scale(v, signedScale)), false);
                hull->recalcLocalAabb();
                r.shape = std::move(hull);
                break;
            }
            // Colliders with the same mesh share one triangle tree, as building it is the costly
            // part. The cache holds weak pointers, so the tree goes with the last collider that
            // uses it.
            auto& cached = meshShapes_[m.get()];
            r.mesh = cached.lock();
            if (!r.mesh || r.mesh->mesh != m) {
                auto ms = std::make_shared<MeshShape>();
                ms->mesh = m;
                ms->vertices = m->vertices;
                ms->triangles = m->triangles;
                ms->uv = m->uv;
                // One entry per vertex even if the mesh has fewer, because raycast reads uv by
                // vertex index without a check.
                ms->uv.resize(ms->vertices.size());
                btIndexedMesh part;
                part.m_numTriangles = int(ms->triangles.size() / 3);
                // Bullet keeps these addresses and copies nothing, so the arrays in ms must not
                // change size while the shape lives.
                part.m_triangleIndexBase =
                    reinterpret_cast<const unsigned char*>(ms->triangles.data());
                part.m_triangleIndexStride = 3 * sizeof(int);
                part.m_numVertices = int(ms->vertices.size());
                part.m_vertexBase = reinterpret_cast<const unsigned char*>(ms->vertices.data());
                part.m_vertexStride = sizeof(Vector3);
                part.m_indexType = PHY_INTEGER;
                part.m_vertexType = PHY_FLOAT;
                ms->array = std::make_unique<btTriangleIndexVertexArray>();
                ms->array->addIndexedMesh(part, PHY_INTEGER);
                // The last argument asks for the tree with compressed bounds.
                ms->shape = std::make_unique<btBvhTriangleMeshShape>(ms->array.get(), true);
                cached = ms;
                r.mesh = ms;
            }
            // Each collider puts its own scale on the shared tree, so objects of different sizes
            // need no second copy.
            r.shape = std::make_unique<btScaledBvhTriangleMeshShape>(r.mesh->shape.get(),
                                                                     bt(signedScale));
            break;
        }
    }
    return true;
}

// Gives a detached record its place in the world in one of four forms: a part in its body's
// compound, a follower of its body, a character's ghost or a static object. detach undoes each of
// them.
void System::attach(ColliderRec& r) {
    // Lowered even if no shape can be built, so a mesh without triangles warns once per change and
    // not at every sync.
    r.rebuild = false;
    if (!buildShape(r)) {
        Debug::LogWarning(fmt::format("mesh collider on \"{}\" has no mesh with triangles",
                                      r.c->gameObject()->path()));
        return;
    }
    r.layer = layerOf(r.c->gameObject());
    r.shadow = Shadow{};
    r.shadow.collider = &r;
    r.shadow.trigger = r.c->isTrigger();
    const bool character = Access::shape(*r.c) == Collider::Shape::Character;
    r.owner = ownerFor(r);
    if (r.owner && !r.c->isTrigger() && !Access::concave(*r.c)) {
        // A solid part has no world object of its own. rebuildParts works out its pose and child
        // index together with those of the body's other parts.
        r.part = true;
        r.owner->parts.push_back(&r);
        rebuildParts(*r.owner);
        return;
    }
    btTransform pose = colliderPose(r);
    if (character) {
        // This kind of ghost keeps its own list of overlapping pairs, which the controller reads
        // to push itself out of what it touches.
        auto ghost = std::make_unique<btPairCachingGhostObject>();
        ghost->setCollisionShape(r.shape.get());
        pose.setRotation(btQuaternion::getIdentity());  // upright however the object faces
        ghost->setWorldTransform(pose);
        ghost->setCollisionFlags(
            btCollisionObject::CF_CHARACTER_OBJECT |
            (r.c->isTrigger() ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
        auto& cc = Access::character(*r.c);
        // The cast holds because buildShape gives a character a capsule, which is convex.
        r.character = std::make_unique<btKinematicCharacterController>(
            ghost.get(), static_cast<btConvexShape*>(r.shape.get()), cc.stepOffset,
            btVector3(0, 1, 0));
        r.character->setGravity(bt(gravity));
        r.character->setMaxSlope(cc.slopeLimit * SIMD_RADS_PER_DEG);
        // Sweeps then go through the whole world and not just through what the ghost already
        // overlaps.
        r.character->setUseGhostSweepTest(false);
        r.shadow.kind = Kind::Character;
        characters_.push_back(&r);
        r.object = std::move(ghost);
        // The reference for two things: placeCollider tells a move from outside by it, and
        // simulate measures the character's speed from it.
        r.lastPosition = r.c->transform()->position();
    } else {
        r.object = std::make_unique<btCollisionObject>();
        r.object->setCollisionShape(r.shape.get());
        int flags = r.c->isTrigger() ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
        if (r.owner) {
            // Follows its body: trigger volumes and concave meshes cannot be compound parts.
            r.shadow.kind = Kind::Follower;
            r.shadow.body = r.owner;
            // The pose in the body's frame; simulate multiplies it by the body's pose before each
            // step.
            r.local = r.owner->body->getWorldTransform().inverse() * pose;
            r.owner->followers.push_back(&r);
            // Kinematic and kept awake, because it is moved with its body and the world refreshes
            // bounds only for active objects.
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            r.object->setActivationState(DISABLE_DEACTIVATION);
            pose = r.owner->body->getWorldTransform() * r.local;
        } else {
            r.shadow.kind = Kind::Static;
            flags |= btCollisionObject::CF_STATIC_OBJECT;
            // Asleep, so the world does not refresh its bounds every step.
            r.object->setActivationState(ISLAND_SLEEPING);
        }
        r.object->setCollisionFlags(flags);
        r.object->setWorldTransform(pose);
    }
    // Set before the object is added: the broadphase may look for pairs at once, and Filter reads
    // the shadow for each.
    r.object->setUserPointer(&r.shadow);
    addObject(r.object.get(), r.layer);
    // The world runs the controller as an action inside its step, so simulate only has to set the
    // walk and the jump.
    if (r.character) world_->addAction(r.character.get());
}

// Takes the record out of the world but keeps the record itself, so attach can follow. Pass
// rebuildOwner as false when transforms may be freed already: rebuilding reads them, clearing does
// not.
void System::detach(ColliderRec& r, bool rebuildOwner) {
    if (r.part && r.owner) {
        auto& p = r.owner->parts;
        p.erase(std::remove(p.begin(), p.end(), &r), p.end());
        r.part = false;
        if (rebuildOwner)
            rebuildParts(*r.owner);
        else
            clearParts(*r.owner);
    }
    // The action leaves the world before the controller is freed, and the controller before the
    // ghost it points at.
    if (r.character) {
        world_->removeAction(r.character.get());
        r.character.reset();
        std::erase(characters_, &r);
    }
    if (r.object) {
        removeObject(r.object.get());
        if (r.owner) {
            auto& f = r.owner->followers;
            f.erase(std::remove(f.begin(), f.end(), &r), f.end());
        }
        r.object.reset();
    }
    // Cleared only now, as the steps above reach the body's lists through it.
    r.owner = nullptr;
    r.childIndex = -1;
    // Safe to free at this point: the compound child or world object that pointed at the shape is
    // gone.
    r.shape.reset();
    r.mesh.reset();
}

// Letting go of a child reads no shape, so this is safe whatever the parts' objects are in.
void System::clearParts(BodyRec& b) {
    auto& cs = *b.compound;
    while (cs.getNumChildShapes() > 0) cs.removeChildShapeByIndex(cs.getNumChildShapes() - 1);
    for (ColliderRec* r : b.parts) r->childIndex = -1;
    // The body has no parts until the next sync sees this and builds them again.
    b.partsDirty = true;
}

// Builds the body's compound afresh from b.parts, then brings mass, inertia and bounds in line
// with it.
void System::rebuildParts(BodyRec& b) {
    auto& cs = *b.compound;
    while (cs.getNumChildShapes() > 0) cs.removeChildShapeByIndex(cs.getNumChildShapes() - 1);
    // By serial, so the order of the children does not depend on the order in which the colliders
    // were attached.
    std::sort(b.parts.begin(), b.parts.end(),
              [](auto* x, auto* y) { return x->serial < y->serial; });
    btTransform inv = b.body->getWorldTransform().inverse();
    for (size_t i = 0; i < b.parts.size(); ++i) {
        ColliderRec& r = *b.parts[i];
        // Taken against Bullet's pose of the body, so that pose must be up to date; sync places
        // bodies before colliders for this reason.
        r.local = inv * colliderPose(r);
        // Must equal the position in b.parts, since colliderFor turns a contact's child index back
        // into a collider by it.
        r.childIndex = int(i);
        cs.addChildShape(r.local, r.shape.get());
    }
    cs.recalculateLocalAabb();
    b.partsDirty = false;
    // Inertia depends on the shapes and where they sit.
    applyBodyProps(b);
    // no
    if (b.body->getBroadphaseHandle()) world_->updateSingleAabb(b.body.get());
}

// Sets all of Bullet's settings for the body from the component's values. It can be called at any
// time after a change and also wakes the body.
void System::applyBodyProps(BodyRec& b) {
    RigidBody& rb = *b.rb;
    btRigidBody& body = *b.body;
    int flags = body.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    btVector3 inertia(0, 0, 0);
    // To Bullet a kinematic body has no mass, so nothing pushes it. It is kept from sleeping so
    // that the step notices when it is moved.
    if (rb.isKinematic()) {
        body.setMassProps(0, inertia);
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        body.setActivationState(DISABLE_DEACTIVATION);
    } else {
        // Without solid parts there is no shape to take inertia from. The stand-by value is that
        // of a solid ball: 2/5 of the mass times 0.5 squared is 0.1 times the mass.
        if (b.compound->getNumChildShapes() > 0)
            b.compound->calculateLocalInertia(rb.mass(), inertia);
        else
            inertia = btVector3(1, 1, 1) * (0.1f * rb.mass());  // a half-metre ball's
        body.setMassProps(rb.mass(), inertia);
        // Bullet ignores setActivationState while deactivation is disabled, so a body that was
        // kinematic or had wheels needs the forced call to be able to sleep again.
        if (body.getActivationState() == DISABLE_DEACTIVATION && b.wheels.empty())
            body.forceActivationState(ACTIVE_TAG);
        if (!b.wheels.empty()) body.setActivationState(DISABLE_DEACTIVATION);
    }
    // The flags are read at the top and written after setMassProps, because that call marks a body
    // of zero mass as static.
    body.setCollisionFlags(flags);
    body.updateInertiaTensor();
    body.setDamping(0, 0);  // drag is taken before the step; see simulate()
    // The flag keeps the world's own setGravity from giving this body its gravity back.
    body.setFlags(rb.useGravity() ? body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY
                                  : body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    // After setMassProps, as Bullet turns the acceleration into a force with the mass it has at
    // this moment.
    body.setGravity(rb.useGravity() ? bt(gravity) : btVector3(0, 0, 0));
    auto c = rb.constraints();
    using C = RigidBodyConstraints;
    // Bullet multiplies pushes by these factors, so a 0 keeps an axis from gaining speed.
    body.setLinearFactor(btVector3(c.has(C::FreezePositionX) ? 0 : 1,
                                   c.has(C::FreezePositionY) ? 0 : 1,
                                   c.has(C::FreezePositionZ) ? 0 : 1));
    body.setAngularFactor(btVector3(c.has(C::FreezeRotationX) ? 0 : 1,
                                    c.has(C::FreezeRotationY) ? 0 : 1,
                                    c.has(C::FreezeRotationZ) ? 0 : 1));
    if (!rb.isKinematic()) {
        // The factors stop only new motion; speed already held along a frozen axis has to be taken
        // out here.
        body.setLinearVelocity(body.getLinearVelocity() * body.getLinearFactor());
        body.setAngularVelocity(body.getAngularVelocity() * body.getAngularFactor());
    }
    body.setSleepingThresholds(0.05f, 0.05f);
    // A resting body would otherwise not notice that its gravity or constraints changed.
    body.activate(true);
}

// Makes a new Bullet vehicle from the body's wheels, or none when it has none. The vehicle keeps a
// pointer to b.raycaster, so it must not outlive the record.
void System::rebuildVehicle(BodyRec& b) {
    b.wheelsDirty = false;
    b.vehicle.reset();
    if (b.wheels.empty()) return;
    std::sort(b.wheels.begin(), b.wheels.end(),
              [](auto* x, auto* y) { return x->serial < y->serial; });
    b.raycaster.body = &b;
    b.raycaster.world = world_.get();
    b.vehicle = std::make_unique<btRaycastVehicle>(b.tuning, b.body.get(), &b.raycaster);
    // Right, up and forward are the x, y and z axes.
    b.vehicle->setCoordinateSystem(0, 1, 2);
    btTransform inv = b.body->getWorldTransform().inverse();
    for (size_t i = 0; i < b.wheels.size(); ++i) {
        WheelRec& w = *b.wheels[i];
        // The number under which the vehicle knows this wheel; simulate and sync look up the wheel
        // info by it.
        w.index = int(i);
        btVector3 at = inv * bt(w.w->transform()->position());
        // The arguments are the mounting point in the body's frame, straight down for the
        // suspension, the axle, its length and the wheel's radius. Wheels ahead of the body's
        // origin are marked as front wheels. simulate writes length and radius again at each step.
        b.vehicle->addWheel(at, btVector3(0, -1, 0), btVector3(-1, 0, 0),
                            std::max(0.0f, w.w->suspensionDistance), w.w->radius, b.tuning,
                            at.z() > 0);
    }
    b.body->setActivationState(DISABLE_DEACTIVATION);
}

void System::placeBody(BodyRec& b, bool teleport) {
    btTransform pose = poseOf(*b.rb->transform());
    b.body->setWorldTransform(pose);
    // A kinematic body keeps where it was, so the step sees it move and pushes what it meets.
    if (teleport) b.body->setInterpolationWorldTransform(pose);
    b.body->activate(true);
    // A sleeping or static object's bounds are not refreshed by the step, and a ray may come
    // before the next one, so they are brought up to date here.
    world_->updateSingleAabb(b.body.get());
}

// Brings one collider to where its transform now is, in the way its form in the world needs.
void System::placeCollider(ColliderRec& r) {
    // Scale is built into the shape and the owner decides the form, so a change in either means
    // starting over.
    if (r.c->transform()->lossyScale() != r.builtScale || ownerFor(r) != r.owner) {
        detach(r);
        attach(r);
        return;
    }
    btTransform pose = colliderPose(r);
    if (r.part) {
        btTransform local = r.owner->body->getWorldTransform().inverse() * pose;
        // The usual case when body and part moved together: nothing changed between them, so the
        // inertia need not be worked out again.
        if (samePose(local, r.local)) return;
        r.local = local;
        // The last argument has the compound recompute its bounds.
        r.owner->compound->updateChildTransform(r.childIndex, local, true);
        applyBodyProps(*r.owner);
    } else if (r.shadow.kind == Kind::Follower) {
        // The world object itself is left alone; simulate places followers from this pose before
        // it steps.
        r.local = r.owner->body->getWorldTransform().inverse() * pose;
    } else if (r.character) {
        Vector3 p = r.c->transform()->position();
        // Compared with the position last written back, so the character's own walking does not
        // count as being moved.
        if ((p - r.lastPosition).magnitude() > kSamePose) {
            // Not the controller's warp: that also resets the turn that stands its capsule up.
            btTransform at = r.object->getWorldTransform();
            at.setOrigin(pose.getOrigin());
            r.object->setWorldTransform(at);
            world_->updateSingleAabb(r.object.get());
            r.lastPosition = p;
        }
    } else if (r.object) {
        r.object->setWorldTransform(pose);
        world_->updateSingleAabb(r.object.get());
    }
}

// Takes each object out and puts it back, which is what makes Bullet read the new group and mask.
void System::readdAll() {
    for (auto& b : bodies_) {
        removeObject(b->body.get());
        b->layer = layerOf(b->rb->gameObject());
        addObject(b->body.get(), b->layer);
    }
    for (auto& r : colliders_)
        if (r->object) {
            removeObject(r->object.get());
            r->layer = layerOf(r->c->gameObject());
            addObject(r->object.get(), r->layer);
        }
    layersDirty = false;
}

// Applies everything marked since the last time. The order matters: bodies are placed before the
// colliders that take local poses from them, colliders are attached before compounds are
// completed, and wheels come last because their mounting points need the final body poses.
void System::sync() {
    // no
    if (colliders_.empty() && bodies_.empty() && wheels_.empty()) return;
    ensureWorld();
    if (layersDirty) readdAll();
    // Wheels whose body was freed look for a new one here, where the transforms above them can be
    // read again.
    for (WheelRec* w : std::exchange(unowned_, {})) reownWheel(*w);
    for (auto& b : bodies_)
        if (b->moved) {
            b->moved = false;
            // A dynamic body jumps to its new place without gaining speed; a kinematic one is seen
            // to travel there.
            placeBody(*b, !b->rb->isKinematic());
        }
    if (structureDirty_) {
        structureDirty_ = false;
        for (auto& r : colliders_)
            if (r->rebuild) {
                detach(*r);
                attach(*r);
            }
    }
    // Placing may rebuild, and a rebuild never adds to the list.
    for (size_t i = 0; i < movedColliders_.size(); ++i) {
        ColliderRec* r = movedColliders_[i];
        r->moved = false;
        placeCollider(*r);
    }
    movedColliders_.clear();
    for (auto& b : bodies_) {
        if (b->partsDirty) rebuildParts(*b);
        // Compared at each sync because the layer is read straight from the object; the same is
        // done below for colliders with their own world object.
        int layer = layerOf(b->rb->gameObject());
        if (layer != b->layer) {
            removeObject(b->body.get());
            b->layer = layer;
            addObject(b->body.get(), layer);
        }
    }
    for (auto& r : colliders_)
        if (r->object && layerOf(r->c->gameObject()) != r->layer) {
            removeObject(r->object.get());
            r->layer = layerOf(r->c->gameObject());
            addObject(r->object.get(), r->layer);
        }
    for (auto& b : bodies_) {
        if (!b->wheelsDirty) continue;
        // Wheels that only moved with their car keep their vehicle; others rebuild it.
        bool same = b->vehicle && b->vehicle->getNumWheels() == int(b->wheels.size());
        if (same) {
            // Moving the mounting points in place keeps the vehicle's wheel spin, which a rebuild
            // would start again from nothing.
            btTransform inv = b->body->getWorldTransform().inverse();
            for (WheelRec* w : b->wheels)
                b->vehicle->getWheelInfo(w->index).m_chassisConnectionPointCS =
                    inv * bt(w->w->transform()->position());
            b->wheelsDirty = false;
        } else {
            rebuildVehicle(*b);
        }
    }
}

// ---- registration from the components ----------------------------------------------------

void System::addCollider(Collider& c) {
    // Only files a record. The shape is built at the next sync, so a collider may be shown in the
    // middle of a trigger callback without touching the Bullet world.
    if (Access::rec(c)) return;
    auto r = std::make_unique<ColliderRec>();
    r->sys = this;
    r->c = &c;
    r->node = c.transform();
    // Given once when the collider is made and kept through hiding and showing, so its pairs sort
    // alike from one step to the next.
    r->serial = Access::serial(c);
    Access::rec(c) = r.get();
    nodeAt(r->node).colliders.push_back(r.get());
    colliders_.push_back(std::move(r));
    structureDirty_ = true;
}

// Takes one record off its transform's entry; the caller passes that one and null for the others.
// The entry itself goes when its last record does.
void System::unfile(const Transform* node, ColliderRec* r, BodyRec* b, WheelRec* w, bool live) {
    auto it = nodes_.find(node);
    if (it == nodes_.end()) return;
    Node& n = it->second;
    if (r) std::erase(n.colliders, r);
    // Only if it is still this body that the entry names.
    if (b && n.body == b) n.body = nullptr;
    if (w) std::erase(n.wheels, w);
    if (!n.empty()) return;
    // Not live: the transform may be freed already, and its whole scene with it.
    if (live) node->unwatch();
    nodes_.erase(it);
}

// Leaves current_ alone on purpose: the pair is missing from the next step's list, and that is
// what sends the exit.
void System::removeCollider(Collider& c) { dropCollider(c, true); }

// Strikes the collider from this world's pairs without telling anyone. Events are blanked and not
// erased, because dispatchTriggers may be walking the list by index.
void System::colliderGone(Collider& c) {
    // What it still overlapped loses the pair without an exit: that side may be freed too.
    for (auto& e : events_)
        if (e.pair.a == &c || e.pair.b == &c) e.pair.a = e.pair.b = nullptr;
    std::erase_if(current_, [&](const Pair& p) { return p.a == &c || p.b == &c; });
}

// A hidden collider keeps its pairs in the world it left until their exits: every world is
// asked, and at most one has them.
void System::forgetCollider(Collider& c) {
    for (auto& w : worlds()) w->colliderGone(c);
    if (ColliderRec* r = Access::rec(c)) r->sys->dropCollider(c, false);
}

// Asks every world because a hidden collider has no record to lead to the one that holds its
// pairs. By index, as the exit callbacks may add worlds.
void System::colliderDestroyedAnywhere(Collider& c) {
    for (size_t i = 0; i < worlds().size(); ++i) worlds()[i]->colliderDestroyed(c);
}

void System::dropCollider(Collider& c, bool live) {
    ColliderRec* r = Access::rec(c);
    if (!r) return;
    // A collider shown and hidden before any sync may never have had a world to leave.
    if (world_) detach(*r, live);
    Access::rec(c) = nullptr;
    unfile(r->node, r, nullptr, nullptr, live);
    // The list holds raw pointers, so the record must be off it before the next line frees it.
    std::erase(movedColliders_, r);
    std::erase_if(colliders_, [r](auto& p) { return p.get() == r; });
    dropWorldIfEmpty();
}

// Several changes before the next sync cost a single rebuild. A collider without a record needs no
// mark, since showing it makes a new one.
void System::colliderChanged(Collider& c) {
    if (ColliderRec* r = Access::rec(c)) {
        r->rebuild = true;
        r->sys->structureDirty_ = true;
    }
}

// The last moment the collider can still be read: what overlapped it hears that it left.
void System::colliderDestroyed(Collider& c) {
    for (auto& e : events_)
        if (e.pair.a == &c || e.pair.b == &c) e.pair.a = e.pair.b = nullptr;
    // The pairs are taken out of current_ before anyone is told, because a callback may itself
    // destroy colliders and edit that list.
    std::vector<Pair> leaving;
    std::erase_if(current_, [&](const Pair& p) {
        if (p.a != &c && p.b != &c) return false;
        leaving.push_back(p);
        return true;
    });
    for (auto& p : leaving) {
        Collider* other = p.a == &c ? p.b : p.a;
        // Kind 2 is the exit. Only the surviving side is told.
        deliver(2, other, &c);
    }
}

// Unlike a collider, a body gets its Bullet object at once, because the component's velocity
// getters and setters go straight to it.
void System::addBody(RigidBody& rb) {
    if (Access::rec(rb)) return;
    ensureWorld();
    auto b = std::make_unique<BodyRec>();
    b->sys = this;
    b->rb = &rb;
    // Empty for now; rebuildParts fills it at the next sync. A compound is used even for one
    // collider, so parts can come and go under the same body.
    b->compound = std::make_unique<btCompoundShape>(true, 0);
    // No motion state is given: simulate copies the poses to the transforms itself.
    btRigidBody::btRigidBodyConstructionInfo info(rb.mass(), nullptr, b->compound.get());
    info.m_startWorldTransform = poseOf(*rb.transform());
    b->body = std::make_unique<btRigidBody>(info);
    b->shadow.kind = Kind::Body;
    b->shadow.body = b.get();
    b->body->setUserPointer(&b->shadow);
    b->layer = layerOf(rb.gameObject());
    BodyRec* raw = b.get();
    raw->node = rb.transform();
    Access::rec(rb) = raw;
    nodeAt(raw->node).body = raw;
    bodies_.push_back(std::move(b));
    // Before the velocities, which are multiplied by the factors set in here.
    applyBodyProps(*raw);
    // The speed the component was given, or kept, while it was hidden.
    raw->body->setLinearVelocity(bt(Access::velocity(rb)) * raw->body->getLinearFactor());
    raw->body->setAngularVelocity(bt(Access::angularVelocity(rb)) * raw->body->getAngularFactor());
    // Only after the properties are set: Bullet looks at the static flag as the body is added to
    // decide whether it will be moved.
    addObject(raw->body.get(), raw->layer);
    // Colliders and wheels below may now belong to this body.
    for (Collider* c : rb.gameObject()->GetComponentsInChildren<Collider>(true))
        colliderChanged(*c);
    for (WheelCollider* w : rb.gameObject()->GetComponentsInChildren<WheelCollider>(true))
        if (WheelRec* wr = Access::rec(*w)) reownWheel(*wr);
}

// Hands the wheel to the nearest registered body at or above it, or to none. Both the old and the
// new body have to rebuild their vehicles, so both are marked.
void System::reownWheel(WheelRec& w) {
    BodyRec* owner = nullptr;
    for (const Transform* t = w.w->transform(); t && !owner; t = t->parent())
        owner = bodyAt(t->gameObject());
    if (owner == w.owner) return;
    if (w.owner) {
        std::erase(w.owner->wheels, &w);
        w.owner->wheelsDirty = true;
    }
    w.owner = owner;
    if (owner) {
        owner->wheels.push_back(&w);
        owner->wheelsDirty = true;
        // A car on wheels never falls asleep under a parked driver.
        owner->body->setActivationState(DISABLE_DEACTIVATION);
    }
}

void System::removeBody(RigidBody& rb) { dropBody(rb, true); }
void System::bodyGone(RigidBody& rb) { dropBody(rb, false); }

// Frees the body's record. live says whether transforms may still be read; without it the parts
// are only let go and the wheels wait for the next sync.
void System::dropBody(RigidBody& rb, bool live) {
    BodyRec* b = Access::rec(rb);
    if (!b) return;
    // Keep the motion for a body shown again.
    if (live) {
        Access::velocity(rb) = vec(b->body->getLinearVelocity());
        Access::angularVelocity(rb) = vec(b->body->getAngularVelocity());
    }
    // Parts and followers are built again at the next sync, on their own or on another body.
    for (ColliderRec* r : std::vector<ColliderRec*>(b->parts)) {
        detach(*r, live);
        // The loops walk copies, since detach removes each record from the list it came from. This
        // mark has sync attach the collider again in whatever form then fits.
        r->rebuild = true;
    }
    for (ColliderRec* r : std::vector<ColliderRec*>(b->followers)) {
        detach(*r, live);
        r->rebuild = true;
    }
    structureDirty_ = true;
    // The vehicle points at the Bullet body, so it goes first.
    b->vehicle.reset();
    removeObject(b->body.get());
    Access::rec(rb) = nullptr;
    unfile(b->node, nullptr, b, nullptr, live);
    // Its wheels go to the next body up, if there is one. Finding it reads the transforms
    // above them, which a freed scene may have freed already: then that waits for the sync.
    for (WheelRec* w : std::vector<WheelRec*>(b->wheels)) {
        if (live) {
            // unfile has already taken this body off its transform, so the walk upward cannot find
            // it again.
            reownWheel(*w);
        } else {
            // The record it points to is freed just below.
            w->owner = nullptr;
            unowned_.push_back(w);
        }
    }
    std::erase_if(bodies_, [b](auto& p) { return p.get() == b; });
    dropWorldIfEmpty();
}

void System::bodyChanged(RigidBody& rb) {
    // Without a record the value waits in the component, and addBody applies it.
    if (BodyRec* b = Access::rec(rb)) applyBodyProps(*b);
}

void System::addWheel(WheelCollider& w) {
    if (Access::rec(w)) return;
    ensureWorld();
    auto r = std::make_unique<WheelRec>();
    r->sys = this;
    r->w = &w;
    r->node = w.transform();
    // New each time the wheel is shown, unlike a collider's, so a wheel shown again sorts after
    // those already there.
    r->serial = nextSerial();
    reownWheel(*r);
    Access::rec(w) = r.get();
    nodeAt(r->node).wheels.push_back(r.get());
    wheels_.push_back(std::move(r));
}

// live is false from the destructor, when the wheel's transform may be gone and must not be read.
void System::removeWheel(WheelCollider& w, bool live) {
    WheelRec* r = Access::rec(w);
    if (!r) return;
    if (r->owner) {
        auto& v = r->owner->wheels;
        v.erase(std::remove(v.begin(), v.end(), r), v.end());
        r->owner->wheelsDirty = true;
    }
    // The wheel may still be waiting for a body; a pointer left in this list would be followed by
    // the next sync.
    std::erase(unowned_, r);
    Access::rec(w) = nullptr;
    unfile(r->node, nullptr, nullptr, r, live);
    std::erase_if(wheels_, [r](auto& p) { return p.get() == r; });
    dropWorldIfEmpty();
}

// ---- the step ----------------------------------------------------------------------------

void System::simulate(float dt) {
    if (simulating_ || dispatching_) {
        Debug::LogWarning("a physics step cannot start inside another");
        return;
    }
    // Written this way round so that NaN is refused too; dt is a divisor further down.
    if (!(dt > 0)) return;
    simulating_ = true;
    sync();
    if (world_) {
        for (auto& b : bodies_) {
            RigidBody& rb = *b->rb;
            btRigidBody& body = *b->body;
            if (Access::hasMoveTarget(rb)) {
                btTransform to(bt(Access::moveRotation(rb)), bt(Access::movePosition(rb)));
                // For a kinematic body only the target is set, so Bullet derives its speed from
                // the distance and it pushes what it meets. A dynamic one has both poses set and
                // simply appears there.
                body.setWorldTransform(to);
                if (!rb.isKinematic()) body.setInterpolationWorldTransform(to);
                body.activate(true);
            }
            // Drag here rather than as Bullet's damping, which comes after the wheels'
            // suspension has pushed and would take that push too: a car held by drag sank.
            if (!rb.isKinematic() && body.isActive()) {
                // kept() gives the share left after the step: a drag of 0.5 over 0.02 s leaves
                // 0.99 of the speed.
                body.setLinearVelocity(body.getLinearVelocity() * kept(rb.drag(), dt));
                body.setAngularVelocity(body.getAngularVelocity() * kept(rb.angularDrag(), dt));
            }
            Vector3& f = Access::force(rb);
            Vector3& t = Access::torque(rb);
            // The test for zero keeps a sleeping body asleep when nobody pushes it.
            if (!rb.isKinematic() && (f != Vector3::zero() || t != Vector3::zero())) {
                body.applyCentralForce(bt(f));
                body.applyTorque(bt(t));
                body.activate(true);
            }
            // Cleared for kinematic bodies as well, so a force lasts one step and cannot wait for
            // the body to become dynamic.
            f = t = Vector3::zero();
            if (b->vehicle)
                for (WheelRec* w : b->wheels) {
                    WheelCollider& wc = *w->w;
                    // The wheel's values are copied at each step, which is why its plain fields
                    // can change at any time without notice.
                    btWheelInfo& info = b->vehicle->getWheelInfo(w->index);
                    float mass = std::max(rb.mass(), 1e-3f);
                    float radius = std::max(wc.radius, 1e-3f);
                    info.m_wheelsRadius = radius;
                    info.m_suspensionRestLength1 = std::max(0.0f, wc.suspensionDistance);
                    // Bullet wants the travel in centimetres: 0.3 becomes 30.
                    info.m_maxSuspensionTravelCm = std::max(0.0f, wc.suspensionDistance) * 100;
                    // Bullet multiplies the suspension force by the car's mass, so spring and
                    // damper are divided by it first and act as plain forces. A spring of 20000 on
                    // 1000 kg goes in as 20.
                    info.m_suspensionStiffness = wc.suspensionSpring.spring / mass;
                    info.m_wheelsDampingCompression = wc.suspensionSpring.damper / mass;
                    info.m_wheelsDampingRelaxation = wc.suspensionSpring.damper / mass;
                    info.m_maxSuspensionForce = 1e9f;
                    info.m_frictionSlip = wc.friction;
                    // The brake is an impulse per step, unlike the engine's force, hence the dt: a
                    // torque of 300 on a radius of 0.3 over 0.02 s gives 20.
                    info.m_brake = wc.brakeTorque > 0 ? wc.brakeTorque / radius * dt : 0;
                    // Bullet ignores the brake on a wheel that has engine force, so braking must
                    // switch the motor off.
                    info.m_engineForce = wc.brakeTorque > 0 ? 0 : wc.motorTorque / radius;
                    info.m_steering = wc.steerAngle * SIMD_RADS_PER_DEG;
                }
            if (b->vehicle) {
                // Before the step rather than as Bullet's action after it, so the velocity
                // read after the step already carries the suspension's push.
                b->vehicle->updateVehicle(dt);
                for (WheelRec* w : b->wheels) {
                    const btWheelInfo& info = b->vehicle->getWheelInfo(w->index);
                    w->grounded = info.m_raycastInfo.m_isInContact;
                    // Radians turned in this step, as turns per minute: 0.2 in 0.02 s is 10
                    // radians per second, about 95.5 rpm.
                    w->rpm = info.m_deltaRotation / dt * 60 / SIMD_2_PI;
                }
            }
        }
        // In a loop of its own after the one above, so followers start from poses that already
        // include the move targets.
        for (auto& b : bodies_)
            for (ColliderRec* r : b->followers)
                r->object->setWorldTransform(b->body->getWorldTransform() * r->local);
        for (ColliderRec* r : characters_) {
            auto& cc = Access::character(*r->c);
            r->character->setStepHeight(std::max(0.0f, cc.stepOffset));
            r->character->setMaxSlope(cc.slopeLimit * SIMD_RADS_PER_DEG);
            Vector3 v = Access::walk(cc);
            // The controller takes the distance per step, not a speed: 2 units per second over
            // 0.02 s is 0.04.
            r->character->setWalkDirection(btVector3(v.x, 0, v.z) * dt);
            float& jump = Access::jump(cc);
            if (jump > 0 && r->character->onGround()) r->character->jump(btVector3(0, jump, 0));
            // Dropped even when the character was not on the ground, so a jump asked for in the
            // air does not go off on landing.
            jump = 0;
        }
        // With no substeps allowed Bullet takes exactly one step of dt and carries no time over to
        // the next call.
        world_->stepSimulation(dt, 0, dt);
        for (auto& b : bodies_) {
            RigidBody& rb = *b->rb;
            Transform& t = *rb.transform();
            bool& target = Access::hasMoveTarget(rb);
            // A kinematic body without a target follows its transform and not the reverse, and a
            // sleeping one has not moved, so neither is written.
            if (target || (!rb.isKinematic() && b->body->isActive())) {
                const btTransform& w = b->body->getWorldTransform();
                // Under a scale that differs by axis a turn would shear what hangs below.
                const Transform* up = t.parent();
                const Vector3 s = up ? up->lossyScale() : Vector3::one();
                // With null here noteMoved treats the parts as moved on their own, and the next
                // sync works out their local poses again.
                writingBack_ = s.x == s.y && s.y == s.z ? b.get() : nullptr;
                t.SetPositionAndRotationQuiet(vec(w.getOrigin()), quat(w.getRotation()));
                writingBack_ = nullptr;
            }
            target = false;
            if (b->vehicle)
                for (WheelRec* w : b->wheels) {
                    // The false asks for the pose right after the step rather than an interpolated
                    // one; GetWorldPose hands it out until the next step.
                    b->vehicle->updateWheelTransform(w->index, false);
                    const btWheelInfo& info = b->vehicle->getWheelInfo(w->index);
                    w->position = vec(info.m_worldTransform.getOrigin());
                    w->rotation = quat(info.m_worldTransform.getRotation());
                }
        }
        for (ColliderRec* r : characters_) {
            Transform& t = *r->c->transform();
            // The ghost sits at the collider's centre, so the way from the object's origin to that
            // centre is taken off. With the centre 1 above the origin, a ghost at height 3 puts
            // the object at 2.
            Vector3 at = vec(r->object->getWorldTransform().getOrigin()) -
                         (t.TransformPoint(r->c->center()) - t.position());
            auto& cc = Access::character(*r->c);
            // Measured from the way actually covered, so a character walking against a wall reads
            // as standing still.
            Access::measured(cc) = (at - r->lastPosition) / dt;
            // The rotation stays the object's own: the ghost is kept upright and knows nothing of
            // where the character faces.
            t.SetPositionAndRotationQuiet(at, t.rotation());
            r->lastPosition = at;
        }
    }
    simulating_ = false;
    // Runs even without a Bullet world: the pair list is then empty, and whatever was overlapping
    // gets its exit.
    dispatchTriggers();
}

// ---- triggers ----------------------------------------------------------------------------

Collider* System::colliderFor(const Shadow& s, int childIndex) const {
    // Turns a contact's or ray's side into a collider. Only a body has several to choose from; the
    // other kinds have one, and the index is ignored.
    if (s.kind != Kind::Body) return s.collider ? s.collider->c : nullptr;
    const auto& parts = s.body->parts;
    // A missing or outdated index gives null, and callers drop that contact.
    if (childIndex < 0 || size_t(childIndex) >= parts.size()) return nullptr;
    return parts[size_t(childIndex)]->c;
}

// Lists the collider pairs now touching with at least one trigger between them, sorted and without
// repeats, as dispatchTriggers needs them.
void System::collectPairs(std::vector<Pair>& out) {
    out.clear();
    if (!world_) return;
    const int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        // Bullet keeps a manifold as soon as two bounds overlap; without points the shapes
        // themselves do not meet.
        if (points == 0) continue;
        const Shadow* s0 = shadowOf(m->getBody0());
        const Shadow* s1 = shadowOf(m->getBody1());
        if (!s0 || !s1 || (!s0->trigger && !s1->trigger)) continue;
        // Only a compound body's points can name different parts.
        const bool onePair = s0->kind != Kind::Body && s1->kind != Kind::Body;
        Collider* lastA = nullptr;
        Collider* lastB = nullptr;
        for (int k = 0; k < points; ++k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            // A positive distance is a gap, and Bullet keeps points that are merely close.
            if (p.getDistance() > kTouching) continue;
            Collider* a = colliderFor(*s0, p.m_index0);
            Collider* b = colliderFor(*s1, p.m_index1);
            // Several points of one contact often name the same two colliders; comparing with the
            // last pair drops most repeats before the sort.
            if (!a || !b || a == b || (a == lastA && b == lastB)) continue;
            lastA = a;
            lastB = b;
            std::uint64_t sa = Access::serial(*a), sb = Access::serial(*b);
            // The lower serial comes first, so a pair looks the same whichever side Bullet names
            // first.
            if (sa > sb) std::swap(a, b), std::swap(sa, sb);
            out.push_back({sa, sb, a, b});
            if (onePair) break;
        }
    }
    // Often sorted already, which the check makes cheap. Order also brings equal pairs together,
    // as unique needs.
    if (!std::is_sorted(out.begin(), out.end())) std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

static RigidBody* bodyOf(Collider* c) {
    if (RigidBody* rb = c->attachedRigidBody()) return rb;
    // A hidden collider has let go of its body: the nearest one above still counts.
    return Access::rec(*c) ? nullptr : c->GetComponentInParent<RigidBody>();
}

// To the collider's object, then to its body's when that is another object.
void System::deliver(int kind, Collider* self, Collider* other) {
    // kind indexes both tables and matches the events of dispatchTriggers: 0 enter, 1 stay, 2
    // exit.
    static const char* const names[] = {"OnTriggerEnter", "OnTriggerStay", "OnTriggerExit"};
    // Made once: the calls read the other side from here, put back after a nested delivery.
    static const std::function<void(Behaviour&)> calls[] = {
        [](Behaviour& b) { b.OnTriggerEnter(other_); },
        [](Behaviour& b) { b.OnTriggerStay(other_); },
        [](Behaviour& b) { b.OnTriggerExit(other_); },
    };
    Collider* outer = other_;
    other_ = other;
    GameObject* go = self->gameObject();
    RigidBody* rb = bodyOf(self);
    GameObject* bodyGo = rb && rb->gameObject() != go ? rb->gameObject() : nullptr;
    // The first round of callbacks may destroy the body's object, so the second goes by this
    // reference and is skipped if it has become empty.
    Ref<GameObject> keep(bodyGo);
    Engine::forEachBehaviour(go, names[kind], calls[kind]);
    other_ = other;
    if (keep) Engine::forEachBehaviour(keep.get(), names[kind], calls[kind]);
    other_ = outer;
}

// Compares the last step's pairs with this step's and tells both sides of each what changed.
void System::dispatchTriggers() {
    if (dispatching_) return;
    collectPairs(next_);
    // no
    events_.clear();
    // Exits, then enters, then stays, each in the pairs' order.
    size_t i = 0, j = 0;
    std::vector<Event> enters, stays;
    while (i < current_.size() || j < next_.size()) {
        // A merge of two sorted lists. With A and B before and B and C now, A is only in the old
        // list and exits, C is only in the new one and enters, and B stays; they are sent as A, C,
        // B.
        if (j == next_.size() || (i < current_.size() && current_[i] < next_[j])) {
            events_.push_back({2, current_[i++]});
        } else if (i == current_.size() || next_[j] < current_[i]) {
            enters.push_back({0, next_[j++]});
        } else {
            stays.push_back({1, next_[j]});
            ++i, ++j;
        }
    }
    events_.insert(events_.end(), enters.begin(), enters.end());
    events_.insert(events_.end(), stays.begin(), stays.end());
    // Before any callback runs, so a script that asks for overlaps in its handler gets this step's
    // state.
    std::swap(current_, next_);
    if (events_.empty()) return;
    dispatching_ = true;
    std::vector<Pair> unentered;
    for (size_t k = 0; k < events_.size(); ++k) {
        Pair p = events_[k].pair;
        if (!p.a || !p.b) continue;  // destroyed during the pass
        const int kind = events_[k].kind;
        // A side hidden earlier in the pass takes no part; its exit comes at the next step.
        if (kind != 2 && (!Access::rec(*p.a) || !Access::rec(*p.b))) {
            if (kind == 0) unentered.push_back(p);
            continue;
        }
        deliver(kind, p.a, p.b);
        // Read again because the first callback may have destroyed a collider, and
        // colliderDestroyed then blanks this entry.
        p = events_[k].pair;
        if (p.a && p.b) deliver(kind, p.b, p.a);
    }
    dispatching_ = false;
    events_.clear();
    // What never heard its enter must not hear an exit either.
    for (auto& p : unentered) {
        // The list is still sorted, as callbacks only remove from it. The pair may be gone already
        // if one side was destroyed, hence the check on what is found.
        auto it = std::lower_bound(current_.begin(), current_.end(), p);
        if (it != current_.end() && *it == p) current_.erase(it);
    }
}

// Answers from the pairs of the last step and makes no new test, so movement since then does not
// show.
void System::overlapsOf(const Collider& c, std::vector<Collider*>& out) const {
    out.clear();
    // A hidden collider keeps its pairs until the next step reports its exit; it is not
    // there now.
    if (!Access::rec(c)) return;
    for (const Pair& p : current_) {
        Collider* other = p.a == &c ? p.b : p.b == &c ? p.a : nullptr;
        if (other && Access::rec(*other)) out.push_back(other);
    }
}

// ---- ray casts ---------------------------------------------------------------------------

bool System::raycast(Vector3 origin, Vector3 dir, float maxDistance, std::uint32_t mask,
                     bool triggers, std::vector<RaycastHit>* all, RaycastHit* closest) {
    // The direction may have any length: distances are measured in world units along it. Fills all
    // when given, nearest first, else closest; closest is written only on a hit.
    float len = dir.magnitude();
    if (!(len > 0) || !(maxDistance > 0) || std::isnan(maxDistance)) return false;
    // Brings in what moved or changed since the last step, so the ray meets things where their
    // transforms are now.
    sync();
    if (!world_) return false;
    Vector3 d = dir / len;
    // An endless ray is cut to a finite length here, as Bullet needs two real end points.
    float reach = std::min(maxDistance, Physics::kMaxRayDistance);
    btVector3 from = bt(origin), to = bt(origin + d * reach);
    RayHits cb(mask, triggers, all != nullptr);
    world_->rayTest(from, to, cb);
    auto make = [&](const RayHits::Hit& h) {
        RaycastHit out;
        const Shadow* s = shadowOf(h.object);
        // For a body the index is the compound child that was hit. For a mesh it is a triangle,
        // which must not be taken for a part.
        out.collider = s ? colliderFor(*s, s->kind == Kind::Body ? h.index : -1) : nullptr;
        out.point = vec(from.lerp(to, h.fraction));
        out.normal = vec(h.normal).normalized();
        out.distance = h.fraction * reach;
        if (!out.collider) return out;
        out.rigidbody = out.collider->attachedRigidBody();
        ColliderRec* r = Access::rec(*out.collider);
        // Only a concave mesh has r->mesh, and the bounds check makes sure that all three corner
        // indices exist.
        if (r && r->mesh && h.shapePart >= 0 && h.index >= 0 &&
            size_t(h.index) * 3 + 2 < r->mesh->triangles.size()) {
            const MeshShape& ms = *r->mesh;
            out.triangleIndex = h.index;
            // Back into the object's frame and then divided by the scale, because the shared
            // vertices are stored unscaled.
            btVector3 local = h.object->getWorldTransform().invXform(from.lerp(to, h.fraction));
            Vector3 p =
                vec(local /
                    static_cast<btScaledBvhTriangleMeshShape*>(r->shape.get())->getLocalScaling());
            const int* t = &ms.triangles[size_t(h.index) * 3];
            Vector3 w = barycentric(p, ms.vertices[size_t(t[0])], ms.vertices[size_t(t[1])],
                                    ms.vertices[size_t(t[2])]);
            out.barycentricCoordinate = w;
            // The corners' texture coordinates blended by the same weights as the point.
            out.textureCoord =
                ms.uv[size_t(t[0])] * w.x + ms.uv[size_t(t[1])] * w.y + ms.uv[size_t(t[2])] * w.z;
        }
        return out;
    };
    if (all) {
        // Bullet reports hits in the order its tree finds them, not by distance.
        std::sort(cb.hits.begin(), cb.hits.end(),
                  [](auto& a, auto& b) { return a.fraction < b.fraction; });
        for (auto& h : cb.hits) all->push_back(make(h));
        return !all->empty();
    }
    if (cb.hits.empty()) return false;
    *closest = make(cb.hits.front());
    return true;
}

}  // namespace eng::physics_detail

// ---- the components ----------------------------------------------------------------------

namespace eng {
using physics_detail::Access;
using physics_detail::ColliderRec;
using physics_detail::System;

namespace {
bool finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A refused value leaves the old one in place and is reported in the log rather than thrown. Works
// for a component that has no type or object yet.
void refuse(const Component& c, const std::string& what) {
    Debug::LogWarning(fmt::format("{} on \"{}\": {}", c.type() ? c.type()->name : "physics",
                                  c.gameObject() ? c.gameObject()->path() : "", what));
}
}  // namespace

// Destroyed through the engine, a collider is already out of the world by now; what reaches
// here still simulated is being freed with its scene.
Collider::~Collider() { System::forgetCollider(*this); }

Collider::Collider(Shape s) : shape_(s), serial_(System::nextSerial()) {}

void Collider::OnEnable() { System::of(*gameObject()).addCollider(*this); }
void Collider::OnDisable() {
    // There is no record when the collider was never shown or is hidden already.
    if (rec_) rec_->sys->removeCollider(*this);
}
// Tells the other sides while the collider can still be read; the destructor after it stays
// silent.
void Collider::OnDestroy() { System::colliderDestroyedAnywhere(*this); }

void Collider::shapeChanged() {
    if (rec_) rec_->sys->colliderChanged(*this);
}

void Collider::setIsTrigger(bool t) {
    // An unchanged value must not cost a rebuild, which takes the collider out of the world and
    // back in.
    if (t == isTrigger_) return;
    isTrigger_ = t;
    shapeChanged();
}

void Collider::setShapeValue(float& field, float v, const char* what) {
    // Callers check the range; this catches the infinities their comparisons let through.
    if (!std::isfinite(v)) return refuse(*this, fmt::format("{} must be finite", what));
    field = v;
    shapeChanged();
}

void Collider::setShapeValue(Vector3& field, Vector3 v, const char* what) {
    if (!finite(v)) return refuse(*this, fmt::format("{} must be finite", what));
    field = v;
    shapeChanged();
}

void Collider::setCenter(Vector3 c) {
    if (c != center_) setShapeValue(center_, c, "center");
}

RigidBody* Collider::attachedRigidBody() const {
    // Despite being const this may apply all pending changes of the world, not only this
    // collider's.
    if (rec_ && rec_->rebuild) rec_->sys->sync();  // just enabled: decide its body now
    return rec_ && rec_->owner ? rec_->owner->rb : nullptr;
}

// A shape turned inside out or shrunk to nothing is refused like a bad mass.
void BoxCollider::setSize(Vector3 s) {
    // Written as a negated test so that NaN is refused as well. A size of 0 passes, and buildShape
    // makes it kMinExtent thick.
    if (!(s.x >= 0 && s.y >= 0 && s.z >= 0))
        return refuse(*this, fmt::format("size must be at least 0 on every axis, got [{}, {}, {}]",
                                         s.x, s.y, s.z));
    setShapeValue(size_, s, "size");
}
void SphereCollider::setRadius(float r) {
    if (!(r > 0)) return refuse(*this, fmt::format("radius must be above 0, got {}", r));
    setShapeValue(radius_, r, "radius");
}
void CapsuleCollider::setRadius(float r) {
    if (!(r > 0)) return refuse(*this, fmt::format("radius must be above 0, got {}", r));
    setShapeValue(radius_, r, "radius");
}
void CapsuleCollider::setHeight(float h) {
    // A height of 0 is allowed: the cylinder part vanishes and a ball of the radius remains.
    if (!(h >= 0)) return refuse(*this, fmt::format("height must be at least 0, got {}", h));
    setShapeValue(height_, h, "height");
}

// 0, 1 and 2 stand for the x, y and z axes, as buildShape reads them.
void CapsuleCollider::setDirection(int axis) {
    if (axis < 0 || axis > 2)
        return refuse(*this, fmt::format("direction {} is not 0, 1 or 2", axis));
    direction_ = axis;
    shapeChanged();
}

// A null mesh is accepted; the next sync then warns and leaves the collider out of the world.
void MeshCollider::setSharedMesh(std::shared_ptr<TriangleMesh> m) {
    mesh_ = std::move(m);
    shapeChanged();
}

void MeshCollider::setConvex(bool c) {
    if (c == convex_) return;
    convex_ = c;
    shapeChanged();
}

CharacterController::CharacterController() : CapsuleCollider(Shape::Character) {
    // Lifts the capsule by 1, so one of height 2 stands with its lower end at the object's origin.
    setCenter({0, 1, 0});
}

void CharacterController::setWalkVelocity(Vector3 v) {
    if (!finite(v)) return refuse(*this, "walk velocity must be finite");
    // The vertical part is dropped: height belongs to gravity and Jump.
    walk_ = {v.x, 0, v.z};
}

// Only notes the request. The next step carries it out if the character still stands on something,
// so true means accepted, not airborne.
bool CharacterController::Jump(float speed) {
    if (!isGrounded() || !(speed > 0)) return false;
    pendingJump_ = speed;
    return true;
}

bool CharacterController::isGrounded() const {
    auto* r = Access::rec(const_cast<CharacterController&>(*this));
    // False until the first sync after showing, since the controller does not exist before it.
    return r && r->character && r->character->onGround();
}

// Turns input into a turn of the object and a walk velocity along where it then faces; the next
// physics step does the moving.
void CharacterInput::Update() {
    auto* cc = GetComponent<CharacterController>();
    if (!cc) return;
    // The stick's rest wobble must not turn the view.
    float stick = Input::GetGamepadAxis(GamepadAxis::RightX);
    if (std::fabs(stick) < Input::kStickDeadZone) stick = 0;
    // Keys and stick together turn no faster than either at full.
    const float steer = Mathf::Clamp(Input::GetAxis("Horizontal") + stick, -1.0f, 1.0f);
    float turn = steer * turnSpeed * Time::deltaTime();
    // Not while paused: the cursor is then the menus'.
    const bool buttonHeld =
        Input::GetMouseButton(0) || Input::GetMouseButton(1) || Input::GetMouseButton(2);
    // Not multiplied by the frame time, unlike the steering above: the mouse delta is already the
    // distance moved in this frame.
    if (Time::deltaTime() > 0 && !buttonHeld) turn += Input::mouseDelta().x * mouseLookSpeed;
    if (turn != 0) transform()->Rotate({0, turn, 0});
    Vector3 fwd = transform()->forward();
    // Flattened so that looking up or down does not slow the walk; a view straight up or down
    // falls back to the world's forward.
    fwd.y = 0;
    fwd = fwd.magnitude() > 0 ? fwd.normalized() : Vector3::forward();
    cc->setWalkVelocity(fwd * (Input::GetAxis("Vertical") * walkSpeed));
    if (Input::GetButtonDown("Jump")) cc->Jump(jumpSpeed);
}

RigidBody::~RigidBody() {
    // The transform may be gone by now, so this path neither reads it nor keeps the motion.
    if (rec_) rec_->sys->bodyGone(*this);
}
void RigidBody::OnEnable() { System::of(*gameObject()).addBody(*this); }
void RigidBody::OnDisable() {
    // Stores the velocities in the component, and showing the body again carries on with them.
    if (rec_) rec_->sys->removeBody(*this);
}

void RigidBody::setMass(float kg) {
    // NaN fails the first test and infinity the second. Mass must stay above 0 because it is
    // divided by, and because 0 would make the body immovable to Bullet.
    if (!(kg > 0) || !std::isfinite(kg))
        return refuse(*this, fmt::format("mass must be above 0, got {}", kg));
    mass_ = kg;
    if (rec_) rec_->sys->bodyChanged(*this);
}

void RigidBody::setDrag(float d) {
    if (!(d >= 0) || !std::isfinite(d)) return refuse(*this, "drag must be 0 or more");
    drag_ = d;
    if (rec_) rec_->sys->bodyChanged(*this);
}

void RigidBody::setAngularDrag(float d) {
    if (!(d >= 0) || !std::isfinite(d)) return refuse(*this, "angular drag must be 0 or more");
    angularDrag_ = d;
    if (rec_) rec_->sys->bodyChanged(*this);
}

void RigidBody::setUseGravity(bool g) {
    useGravity_ = g;
    if (rec_) rec_->sys->bodyChanged(*this);
}

void RigidBody::setIsKinematic(bool k) {
    if (k == isKinematic_) return;
    isKinematic_ = k;
    // Both the stored motion and the Bullet body's are cleared, so neither side brings old speed
    // back after the switch.
    velocity_ = angularVelocity_ = force_ = torque_ = Vector3::zero();
    if (rec_) {
        rec_->body->setLinearVelocity(btVector3(0, 0, 0));
        rec_->body->setAngularVelocity(btVector3(0, 0, 0));
        rec_->body->clearForces();
        // Nothing carried over: a kinematic body's speed comes from how it moves from here.
        rec_->body->setInterpolationWorldTransform(rec_->body->getWorldTransform());
    }
    // After the resets, as this sets the new mass and flags and wakes the body.
    if (rec_) rec_->sys->bodyChanged(*this);
}

void RigidBody::setConstraints(RigidBodyConstraints c) {
    constraints_ = c;
    if (rec_) rec_->sys->bodyChanged(*this);
}

Vector3 RigidBody::velocity() const {
    // Bullet holds the true speed while the body is registered; velocity_ serves only when it is
    // not.
    return rec_ ? physics_detail::vec(rec_->body->getLinearVelocity()) : velocity_;
}

void RigidBody::setVelocity(Vector3 v) {
    if (!finite(v)) return refuse(*this, "velocity must be finite");
    velocity_ = v;
    // A kinematic body's speed follows from its movement, so the value is stored but not passed
    // on. Frozen axes are zeroed by the factor.
    if (rec_ && !isKinematic_) {
        rec_->body->setLinearVelocity(physics_detail::bt(v) * rec_->body->getLinearFactor());
        rec_->body->activate(true);
    }
}

Vector3 RigidBody::angularVelocity() const {
    return rec_ ? physics_detail::vec(rec_->body->getAngularVelocity()) : angularVelocity_;
}

void RigidBody::setAngularVelocity(Vector3 w) {
    if (!finite(w)) return refuse(*this, "angular velocity must be finite");
    angularVelocity_ = w;
    if (rec_ && !isKinematic_) {
        rec_->body->setAngularVelocity(physics_detail::bt(w) * rec_->body->getAngularFactor());
        rec_->body->activate(true);
    }
}

Vector3 RigidBody::GetPointVelocity(Vector3 p) const {
    // Linear speed plus spin times distance: turning at (0, 1, 0), a point 1 to the side along x
    // moves at (0, 0, -1).
    if (!rec_) return velocity_ + Vector3::Cross(angularVelocity_, p - transform()->position());
    btVector3 rel = physics_detail::bt(p) - rec_->body->getCenterOfMassPosition();
    return physics_detail::vec(rec_->body->getVelocityInLocalPoint(rel));
}

// Force and Acceleration gather until the next step and act over its length; Impulse and
// VelocityChange alter the velocity at once.
void RigidBody::AddForce(Vector3 f, ForceMode mode) {
    if (!finite(f)) return refuse(*this, "force must be finite");
    if (isKinematic_) return;
    switch (mode) {
        case ForceMode::Force:
            force_ += f;
            break;
        case ForceMode::Acceleration:
            // Multiplied by mass because Bullet divides by it again: 2 on a body of 1000 kg is
            // stored as 2000.
            force_ += f * mass_;
            break;
        case ForceMode::Impulse:
            // An impulse of 500 on 1000 kg adds 0.5 to the speed.
            setVelocity(velocity() + f / mass_);
            break;
        case ForceMode::VelocityChange:
            setVelocity(velocity() + f);
            break;
    }
}

void RigidBody::AddRelativeForce(Vector3 f, ForceMode mode) {
    AddForce(transform()->TransformDirection(f), mode);
}

void RigidBody::AddTorque(Vector3 t, ForceMode mode) {
    if (!finite(t)) return refuse(*this, "torque must be finite");
    if (isKinematic_) return;
    auto spin = [&](Vector3 change) { setAngularVelocity(angularVelocity() + change); };
    btVector3 inv = rec_ ? rec_->body->getInvInertiaDiagLocal() : btVector3(1, 1, 1) / mass_;
    switch (mode) {
        case ForceMode::Force:
            torque_ += t;
            break;
        case ForceMode::Acceleration:
            torque_ += t * mass_;
            break;
        case ForceMode::Impulse:
            // A registered body has its real inertia, turned to world axes, so the same impulse
            // spins it faster about its slimmer axis.
            if (rec_)
                spin(physics_detail::vec(rec_->body->getInvInertiaTensorWorld() *
                                         physics_detail::bt(t)));
            else
                spin(Vector3::Scale(t, physics_detail::vec(inv)));
            break;
        case ForceMode::VelocityChange:
            spin(t);
            break;
    }
}

void RigidBody::AddForceAtPosition(Vector3 f, Vector3 p, ForceMode mode) {
    if (!finite(f) || !finite(p)) return refuse(*this, "force and position must be finite");
    AddForce(f, mode);
    // The push off centre also turns the body: a force (0, 0, 10) applied 1 along x gives a torque
    // of (0, -10, 0).
    AddTorque(Vector3::Cross(p - transform()->position(), f), mode);
}

void RigidBody::MovePosition(Vector3 p) {
    if (!finite(p)) return refuse(*this, "position must be finite");
    // A position alone keeps the present rotation, but a target set earlier by MoveRotation stays.
    // MoveRotation does the same the other way round, so the two may be called in either order
    // before a step.
    if (!hasMoveTarget_) moveRotation_ = transform()->rotation();
    movePosition_ = p;
    hasMoveTarget_ = true;
}

void RigidBody::MoveRotation(Quaternion q) {
    if (!hasMoveTarget_) movePosition_ = transform()->position();
    moveRotation_ = q.normalized();
    hasMoveTarget_ = true;
}

// A body that is not registered does not count as asleep.
bool RigidBody::IsSleeping() const { return rec_ && !rec_->body->isActive(); }
void RigidBody::WakeUp() {
    if (rec_) rec_->body->activate(true);
}

WheelCollider::~WheelCollider() {
    if (rec_) rec_->sys->removeWheel(*this, false);
}
void WheelCollider::OnEnable() { System::of(*gameObject()).addWheel(*this); }
void WheelCollider::OnDisable() {
    if (rec_) rec_->sys->removeWheel(*this);
}
// The record keeps its last values when the wheel loses its body, so the owner is checked before
// they are believed.
bool WheelCollider::isGrounded() const { return rec_ && rec_->owner && rec_->grounded; }
float WheelCollider::rpm() const { return rec_ && rec_->owner ? rec_->rpm : 0; }
RigidBody* WheelCollider::attachedRigidBody() const {
    return rec_ && rec_->owner ? rec_->owner->rb : nullptr;
}

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
    // Without a vehicle there is no simulated suspension or spin, and the wheel's own transform is
    // the answer.
    if (rec_ && rec_->owner && rec_->owner->vehicle) {
        position = rec_->position;
        rotation = rec_->rotation;
        return;
    }
    position = transform()->position();
    rotation = transform()->rotation();
}

// ---- queries and settings ----------------------------------------------------------------

Vector3 Physics::gravity() { return System::gravity; }

void Physics::setGravity(Vector3 g) {
    // Settings throw on bad values, where the components' setters only warn; the check comes
    // first, so nothing has changed by then.
    if (!finite(g)) throw std::invalid_argument("gravity must be finite");
    System::gravity = g;
    System::gravityChanged();
}

// Strict, unlike layerOf, which quietly takes an object's bad layer as 0.
static void checkLayer(int l) {
    if (l < 0 || l > 31) throw std::invalid_argument(fmt::format("layer {} is not 0 to 31", l));
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    checkLayer(a);
    checkLayer(b);
    auto& m = System::layerMasks;
    // Both rows are kept alike because Filter wants each side to accept the other. For layers 3
    // and 5, bit 5 of row 3 and bit 3 of row 5 change.
    for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
        if (ignore)
            m[size_t(x)] &= ~(1u << y);
        else
            m[size_t(x)] |= 1u << y;
    }
    System::layersChanged();
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    checkLayer(a);
    checkLayer(b);
    // One row is enough, as the two are written together.
    return !(System::layerMasks[size_t(a)] & (1u << b));
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
                      std::uint32_t layerMask, bool hitTriggers) {
    return Raycast(*Engine::activeScene(), origin, direction, hit, maxDistance, layerMask,
                   hitTriggers);
}

bool Physics::Raycast(const Scene& scene, Vector3 origin, Vector3 direction, RaycastHit& hit,
                      float maxDistance, std::uint32_t layerMask, bool hitTriggers) {
    // Bad input counts as a miss and leaves hit as it was, as does a scene without a world.
    if (!finite(origin) || !finite(direction)) return false;
    System* w = System::find(scene);
    return w && w->raycast(origin, direction, maxDistance, layerMask, hitTriggers, nullptr, &hit);
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                            std::uint32_t layerMask, bool hitTriggers) {
    return RaycastAll(*Engine::activeScene(), origin, direction, maxDistance, layerMask,
                      hitTriggers);
}

std::vector<RaycastHit> Physics::RaycastAll(const Scene& scene, Vector3 origin, Vector3 direction,
                                            float maxDistance, std::uint32_t layerMask,
                                            bool hitTriggers) {
    std::vector<RaycastHit> out;
    System* w = System::find(scene);
    if (w && finite(origin) && finite(direction))
        w->raycast(origin, direction, maxDistance, layerMask, hitTriggers, &out, nullptr);
    return out;
}

// Empty for a hidden collider or one whose scene has not been stepped yet.
std::vector<Collider*> Physics::TriggerOverlaps(const Collider& c) {
    std::vector<Collider*> out;
    if (const ColliderRec* r = Access::rec(c)) r->sys->overlapsOf(c, out);
    return out;
}

void Physics::Simulate(float step) { System::stepAll(step); }
void Physics::resetSettings() { System::resetSettings(); }

}  // namespace eng
