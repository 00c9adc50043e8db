// The physics components as scene files and the console name them.
#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/reflection.h"
#include "platform/physics/character.h"
#include "platform/physics/physics.h"
#include "platform/physics/wheel_collider.h"

namespace eng {
namespace {

// One row of the table that serves both directions: constraintBits looks a name up to get its
// bits, constraintNames goes from bits back to names. A constraint added here is known to scene
// files and the console alike.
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

// Exact, case-sensitive match. An unknown name gives nullopt while "None" gives a real 0, so
// callers must test the optional and not the number in it.
std::optional<unsigned> constraintBits(std::string_view name) {
    for (auto& c : kConstraintNames)
        if (name == c.name) return c.bits;
    return std::nullopt;
}

// Covers the set greedily: walking the table in order, it takes a name when all of that name's
// bits are still left. FreezeRotation plus FreezePositionX comes out as those two names, not as
// four single axes.
std::vector<std::string> constraintNames(RigidBodyConstraints v) {
    std::vector<std::string> out;
    unsigned left = v.bits;
    // "None" has no bits and would match any remainder, so the test on c.bits passes over it; an
    // empty set therefore gives an empty list.
    for (auto& c : kConstraintNames)
        if (c.bits && (left & c.bits) == c.bits) {
            out.push_back(c.name);
            // Without this the single axes of a group already taken would be listed after it.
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
    // The bits gather in a local, so v keeps its old value when an unknown name throws. Names that
    // repeat or overlap do no harm, as they are ORed together.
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

    // constraintNames gives nothing for an empty set, so the word is supplied here; it is in the
    // table, and fromText reads it back as 0.
    static std::string toText(const RigidBodyConstraints& v) {
        auto names = constraintNames(v);
        return names.empty() ? "None" : fmt::format("{}", fmt::join(names, "|"));
    }

    // Nothing is trimmed: a blank beside a bar or an empty piece, as after a trailing bar, matches
    // no name. The result is then false and v is untouched.
    static bool fromText(std::string_view s, RigidBodyConstraints& v) {
        unsigned bits = 0;
        while (true) {
            size_t bar = s.find('|');
            // For the last name bar is npos, and substr(0, npos) takes all that is left.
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

REGISTER(Collider).PROPERTY(isTrigger, setIsTrigger).PROPERTY(center, setCenter);

// Sizes a shape cannot have are refused as the file is read, so the warning names the file.
using namespace field_checks;

REGISTER(BoxCollider).base<Collider>().PROPERTY(size, setSize).check(eachAtLeast(0));

REGISTER(SphereCollider).base<Collider>().PROPERTY(radius, setRadius).check(above(0));

REGISTER(CapsuleCollider)
    .base<Collider>()
    .PROPERTY(radius, setRadius)
    .check(above(0))
    .PROPERTY(height, setHeight)
    .check(atLeast(0))
    .PROPERTY(direction, setDirection);

REGISTER(MeshCollider)
    .base<Collider>()
    .PROPERTY(sharedMesh, setSharedMesh)
    .PROPERTY(convex, setConvex);

REGISTER(RigidBody)
    .PROPERTY(mass, setMass)
    .check(above(0))
    .PROPERTY(drag, setDrag)
    .PROPERTY(angularDrag, setAngularDrag)
    .PROPERTY(useGravity, setUseGravity)
    .PROPERTY(isKinematic, setIsKinematic)
    .PROPERTY(constraints, setConstraints)
    .PROPERTY(velocity, setVelocity)
    .PROPERTY(angularVelocity, setAngularVelocity)
    .method("WakeUp", &RigidBody::WakeUp);

REGISTER_RECORD(JointSpring).FIELD(spring).check(above(0)).FIELD(damper).check(atLeast(0));

// These are plain fields without setters because the step reads them anew from the component each
// time; a changed value needs no rebuild.
REGISTER(WheelCollider)
    .FIELD(radius)
    .check(above(0))
    // No travel gives no spring force: the body would rest on the road.
    .FIELD(suspensionDistance)
    .check(above(0))
    .FIELD(suspensionSpring)
    .FIELD(friction)
    .FIELD(motorTorque)
    .FIELD(brakeTorque)
    .FIELD(steerAngle);

REGISTER(CharacterController)
    .base<CapsuleCollider>()
    .FIELD(stepOffset)
    .check(atLeast(0))
    .FIELD(slopeLimit)
    .PROPERTY(walkVelocity, setWalkVelocity);

REGISTER(CharacterInput)
    .FIELD(walkSpeed)
    .FIELD(turnSpeed)
    .FIELD(jumpSpeed)
    .FIELD(mouseLookSpeed);

}  // namespace eng
