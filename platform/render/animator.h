#pragma once
// A figure's animation state as the renderer will read it: named parameters (bools, floats and
// triggers) that scenes and code set, and the limb IK goals for this frame.
//
// Parameters are made by their first set; reading one never set gives false or 0. A name keeps
// the kind it was first set as: using it as another kind is refused with one warning. A trigger
// stays set until ResetTrigger or until whatever plays the animation takes it (ConsumeTrigger).
//
// IK goals: after every Update of a frame (in the animator's LateUpdate) the goals are cleared to
// weight 0, and every active and enabled behaviour on the animator's own object that is an
// AnimatorIKReceiver is asked for this frame's goals. So a goal holds only while something keeps
// asking for it, and limbs nobody pins follow the animation.
#include <array>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace eng {

enum class AvatarIKGoal { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 };

struct IKGoal {
    Vector3 position;
    Quaternion rotation;
    float positionWeight = 0;  // 0 the animation's pose, 1 the goal's
    float rotationWeight = 0;
};

// Implemented by a behaviour that pins limbs; see Animator.
class AnimatorIKReceiver {
public:
    virtual ~AnimatorIKReceiver() = default;
    // One layer for now: layerIndex is 0.
    virtual void OnAnimatorIK(int layerIndex) = 0;
};

class Animator : public Behaviour {
public:
    void SetBool(const std::string& name, bool value);
    bool GetBool(std::string_view name) const;
    void SetFloat(const std::string& name, float value);
    float GetFloat(std::string_view name) const;
    void SetTrigger(std::string name);
    void ResetTrigger(std::string name);
    bool GetTrigger(std::string_view name) const;
    // Whether the trigger was set; it is reset either way.
    bool ConsumeTrigger(std::string_view name);

    // Weights are clamped to [0, 1]; a value that is not finite is refused with a warning.
    void SetIKPositionWeight(AvatarIKGoal goal, float weight);
    void SetIKRotationWeight(AvatarIKGoal goal, float weight);
    void SetIKPosition(AvatarIKGoal goal, Vector3 worldPosition);
    void SetIKRotation(AvatarIKGoal goal, Quaternion worldRotation);
    const IKGoal& ikGoal(AvatarIKGoal goal) const { return goals_[size_t(goal)]; }
    void SetLookAtWeight(float weight);
    void SetLookAtPosition(Vector3 worldPosition) { lookAtPosition_ = worldPosition; }
    float lookAtWeight() const { return lookAtWeight_; }
    Vector3 lookAtPosition() const { return lookAtPosition_; }

    // This frame's pass: goals cleared, then the receivers asked. LateUpdate runs it; the
    // renderer reads the goals after.
    void UpdateIK();
    void LateUpdate() override { UpdateIK(); }

private:
    enum class Kind { Bool, Float, Trigger };
    struct Parameter {
        Kind kind;
        float value = 0;  // bools and triggers: 0 or 1
    };
    Parameter* parameter(const std::string& name, Kind kind);
    const Parameter* find(std::string_view name, Kind kind) const;

    std::map<std::string, Parameter, std::less<>> parameters_;
    std::set<std::string, std::less<>> warned_;  // names already refused once
    std::array<IKGoal, 4> goals_{};
    float lookAtWeight_ = 0;
    Vector3 lookAtPosition_;
};

}  // namespace eng
