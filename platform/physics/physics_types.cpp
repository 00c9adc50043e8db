// The physics components as scene files and the console name them.
#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/reflection.h"
#include "platform/physics/character.h"
#include "platform/physics/physics.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/mesh.h"

namespace eng {
namespace {

struct ConstraintName {
    const char* name;
    unsigned bits;
};
// Groups first, so a set is written with the fewest names that make it up.
constexpr ConstraintName kConstraintNames[] = {
    {"FreezeAll", RigidBodyConstraints::FreezeAll},
    {"FreezePosition", RigidBodyConstraints::FreezePosition},
    {"FreezeRotation", RigidBodyConstraints::FreezeRotation},
    {"FreezePositionX", RigidBodyConstraints::FreezePositionX},
    {"FreezePositionY", RigidBodyConstraints::FreezePositionY},
    {"FreezePositionZ", RigidBodyConstraints::FreezePositionZ},
    {"FreezeRotationX", RigidBodyConstraints::FreezeRotationX},
    {"FreezeRotationY", RigidBodyConstraints::FreezeRotationY},
    {"FreezeRotationZ", RigidBodyConstraints::FreezeRotationZ},
    {"None", RigidBodyConstraints::None},
};

std::optional<unsigned> constraintBits(std::string_view name) {
    for (auto& c : kConstraintNames)
        if (name == c.name) return c.bits;
    return std::nullopt;
}

std::vector<std::string> constraintNames(RigidBodyConstraints v) {
    std::vector<std::string> out;
    unsigned left = v.bits;
    for (auto& c : kConstraintNames)
        if (c.bits && (left & c.bits) == c.bits) {
            out.push_back(c.name);
            left &= ~c.bits;
        }
    return out;
}

}  // namespace
}  // namespace eng

namespace eng {

// Scene files write the set as a list of names, the console as names joined by '|'.
template <>
struct Codec<RigidBodyConstraints> {
    static std::string describe() { return "list of constraint names"; }
    static void read(const json& j, RigidBodyConstraints& v, LoadContext&) {
        if (!j.is_array()) fieldMismatch(describe(), j);
        unsigned bits = 0;
        for (auto& e : j) {
            if (!e.is_string()) fieldMismatch(describe(), j);
            auto b = constraintBits(e.get<std::string>());
            if (!b)
                throw FieldError(fmt::format("unknown constraint \"{}\"", e.get<std::string>()));
            bits |= *b;
        }
        v = bits;
    }

    static json write(const RigidBodyConstraints& v, SaveContext&) { return constraintNames(v); }

    static std::string toText(const RigidBodyConstraints& v) {
        auto names = constraintNames(v);
        return names.empty() ? "None" : fmt::format("{}", fmt::join(names, "|"));
    }

    static bool fromText(std::string_view s, RigidBodyConstraints& v) {
        unsigned bits = 0;
        while (true) {
            size_t bar = s.find('|');
            auto b = constraintBits(s.substr(0, bar));
            if (!b) return false;
            bits |= *b;
            if (bar == std::string_view::npos) break;
            s.remove_prefix(bar + 1);
        }
        v = bits;
        return true;
    }
};

REGISTER(Collider)
    .field(propertyField<Collider, bool>("isTrigger", &Collider::isTrigger,
                                         &Collider::setIsTrigger))
    .field(propertyField<Collider, Vector3>("center", &Collider::center, &Collider::setCenter));

REGISTER(BoxCollider)
    .base<Collider>()
    .field(propertyField<BoxCollider, Vector3>("size", &BoxCollider::size, &BoxCollider::setSize));

REGISTER(SphereCollider)
    .base<Collider>()
    .field(propertyField<SphereCollider, float>("radius", &SphereCollider::radius,
                                                &SphereCollider::setRadius));

REGISTER(CapsuleCollider)
    .base<Collider>()
    .field(propertyField<CapsuleCollider, float>("radius", &CapsuleCollider::radius,
                                                 &CapsuleCollider::setRadius))
    .field(propertyField<CapsuleCollider, float>("height", &CapsuleCollider::height,
                                                 &CapsuleCollider::setHeight))
    .field(propertyField<CapsuleCollider, int>("direction", &CapsuleCollider::direction,
                                               &CapsuleCollider::setDirection));

REGISTER(MeshCollider)
    .base<Collider>()
    .field(propertyField<MeshCollider, std::shared_ptr<Mesh>>("sharedMesh",
                                                              &MeshCollider::sharedMesh,
                                                              &MeshCollider::setSharedMesh))
    .field(propertyField<MeshCollider, bool>("convex", &MeshCollider::convex,
                                             &MeshCollider::setConvex));

REGISTER(RigidBody)
    .field(propertyField<RigidBody, float>("mass", &RigidBody::mass, &RigidBody::setMass))
    .field(propertyField<RigidBody, float>("drag", &RigidBody::drag, &RigidBody::setDrag))
    .field(propertyField<RigidBody, float>("angularDrag", &RigidBody::angularDrag,
                                           &RigidBody::setAngularDrag))
    .field(propertyField<RigidBody, bool>("useGravity", &RigidBody::useGravity,
                                          &RigidBody::setUseGravity))
    .field(propertyField<RigidBody, bool>("isKinematic", &RigidBody::isKinematic,
                                          &RigidBody::setIsKinematic))
    .field(propertyField<RigidBody, RigidBodyConstraints>("constraints", &RigidBody::constraints,
                                                          &RigidBody::setConstraints))
    .field(propertyField<RigidBody, Vector3>("velocity", &RigidBody::velocity,
                                             &RigidBody::setVelocity))
    .field(propertyField<RigidBody, Vector3>("angularVelocity", &RigidBody::angularVelocity,
                                             &RigidBody::setAngularVelocity))
    .method("WakeUp", &RigidBody::WakeUp);

REGISTER_RECORD(JointSpring)
    .field("spring", &JointSpring::spring)
    .field("damper", &JointSpring::damper);

REGISTER(WheelCollider)
    .field("radius", &WheelCollider::radius)
    .field("suspensionDistance", &WheelCollider::suspensionDistance)
    .field("suspensionSpring", &WheelCollider::suspensionSpring)
    .field("friction", &WheelCollider::friction)
    .field("motorTorque", &WheelCollider::motorTorque)
    .field("brakeTorque", &WheelCollider::brakeTorque)
    .field("steerAngle", &WheelCollider::steerAngle);

REGISTER(CharacterController)
    .base<CapsuleCollider>()
    .field("stepOffset", &CharacterController::stepOffset)
    .field("slopeLimit", &CharacterController::slopeLimit)
    .field(propertyField<CharacterController, Vector3>("walkVelocity",
                                                       &CharacterController::walkVelocity,
                                                       &CharacterController::setWalkVelocity));

REGISTER(CharacterInput)
    .field("walkSpeed", &CharacterInput::walkSpeed)
    .field("turnSpeed", &CharacterInput::turnSpeed)
    .field("jumpSpeed", &CharacterInput::jumpSpeed);

}  // namespace eng
