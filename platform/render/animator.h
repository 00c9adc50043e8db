#pragma once
// An object's animation state: named parameters (bools, floats and triggers) that scenes and
// code set, the states they choose between (poses and material values, as scene data), and a
// figure's limb IK goals for this frame.
//
// Parameters are made by their first set; reading one never set gives false or 0. A name keeps
// the kind it was first set as: using it as another kind is refused with one warning. A trigger
// stays set until ResetTrigger or until whatever plays the animation takes it (ConsumeTrigger).
//
// IK goals: after every Update of a frame (in the animator's LateUpdate) the goals are cleared to
// weight 0, and every active and enabled behaviour on the animator's own object that is an
// AnimatorIKReceiver is asked for this frame's goals. So a goal holds only while something keeps
// asking for it, and limbs nobody pins follow the animation.
//
// States: simple changes of look chosen by the parameters (a gate that opens on "open", a sign
// that pulses). A state says when it holds (its conditions, all of them; none: always) and what
// it looks like: local poses of transforms, and colour and float properties of renderers'
// materials (each renderer's own copy, so other objects that share the material stay as they
// are). After the frame's updates the animator takes the first state of its list that holds.
// The first state it ever takes shows at once; a later one blends from wherever things are to
// its values over transitionTime seconds of game time (so it stops while the game is paused),
// sped up by the value of its speedParameter when it names one, and then leaves them alone, so
// code may change them again. A pingPong state keeps blending back and forth while it holds (a
// pulse: one way takes transitionTime). A condition on a trigger holds while the trigger is set;
// the state it lets in takes the trigger and plays its blend to the end before the animator
// chooses again. With no state holding, the current one stays.
//
// Scene form:
//   { "type": "Animator", "states": [
//       { "name": "Open", "conditions": [ { "parameter": "open" } ], "transitionTime": 1.5,
//         "poses": [ { "target": { "ref": "Gate/Door" }, "localPosition": [0, 3, 0] } ] },
//       { "name": "Closed", "transitionTime": 1.5,
//         "poses": [ { "target": { "ref": "Gate/Door" }, "localPosition": [0, 0, 0] } ] } ] }
// A condition's mode is If (the default: a bool true or a trigger set), IfNot, Greater or Less
// (a float against its threshold). A colour is { "renderer", "slot", "property", "value" }, a
// float { "renderer", "slot", "property", "value" } as well.
#include <array>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/enum_names.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflection.h"

namespace eng {

class Renderer;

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

#define ENG_ANIMATOR_CONDITION_MODES(X) X(If) X(IfNot) X(Greater) X(Less)
ENG_ENUM(AnimatorConditionMode, ENG_ANIMATOR_CONDITION_MODES)

struct AnimatorCondition : Record {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0;  // Greater and Less
};

struct AnimatorPose : Record {
    Ref<Transform> target;
    Vector3 localPosition;
    Quaternion localRotation;
};

struct AnimatorColor : Record {
    Ref<Renderer> renderer;
    int slot = 0;
    std::string property;  // "_EmissionColor", "_Color"...
    Color value;
};

struct AnimatorFloat : Record {
    Ref<Renderer> renderer;
    int slot = 0;
    std::string property;
    float value = 0;
};

struct AnimatorState : Record {
    std::string name;
    std::vector<AnimatorCondition> conditions;
    float transitionTime = 0;  // seconds; 0 or less: at once
    bool pingPong = false;
    std::string speedParameter;  // a float parameter the blend's speed is multiplied by
    std::vector<AnimatorPose> poses;
    std::vector<AnimatorColor> colors;
    std::vector<AnimatorFloat> floats;
};

class Animator : public Behaviour {
public:
    std::vector<AnimatorState> states;

    // The state taken, "" before the first; how far its blend has come, 0 to 1.
    std::string stateName() const;
    float stateProgress() const { return progress_; }
    // This frame's choice of state and step of its blend. LateUpdate runs it before the IK
    // pass.
    void UpdateStates();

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
    void LateUpdate() override {
        UpdateStates();
        UpdateIK();
    }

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

    // Where the current state's blend starts from, entry by entry of its lists.
    struct BlendStart {
        std::vector<Vector3> positions;
        std::vector<Quaternion> rotations;
        std::vector<Color> colors;
        std::vector<float> floats;
    };
    bool holds(const AnimatorState& s) const;
    // One of the triggers its conditions name is set.
    bool triggered(const AnimatorState& s) const;
    void enter(int index);
    // The state's values at blend fraction t (0: where it started, 1: its own).
    void apply(float t);
    int current_ = -1;
    float progress_ = 0;
    bool returning_ = false;  // a pingPong state on its way back
    bool oneShot_ = false;    // let in by a trigger: its blend plays out first
    BlendStart from_;
};

}  // namespace eng
