/*
 * Keeps a table of named parameters and, once a frame, turns it into visible change: UpdateStates
 * picks a state whose conditions hold, enter records where its targets stand now, and apply mixes
 * those values with the state's own as progress_ moves. Setters go through parameter, which makes
 * missing entries; getters go through find, which does not. from_ belongs to the state that enter
 * last took. UpdateIK is a separate pass over the goal weights.
 */
#include "platform/render/animator.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/read_only_field.h"
#include "platform/core/reflection.h"
#include "platform/core/time.h"
#include "platform/render/renderer.h"

namespace eng {
namespace {

// The array follows the order of Animator::Kind, whose value is the index, so the two must change
// together.
const char* kindName(int kind) {
    static const char* names[] = {"bool", "float", "trigger"};
    return names[kind];
}

// True means refused: the caller then leaves the stored weight as it was.
bool refuseWeight(const Animator& a, float w) {
    if (std::isfinite(w)) return false;
    Debug::LogWarning(fmt::format("{}: Animator IK weight must be finite", a.gameObject()->name));
    return true;
}

// The renderer's own copy of the slot's material; null when there is none.
std::shared_ptr<Material> materialOf(const Ref<Renderer>& r, int slot) {
    return r && slot >= 0 ? r->material(size_t(slot)) : nullptr;
}

}  // namespace

// try_emplace finds the entry or makes one with value 0, and leaves an existing one alone. On a
// mismatch the null result makes the setter do nothing, so the old value and kind stay.
Animator::Parameter* Animator::parameter(const std::string& name, Kind kind) {
    auto [it, made] = parameters_.try_emplace(name, Parameter{kind});
    if (it->second.kind == kind) return &it->second;
    // Once per name, so a wrong call made every frame does not flood the log.
    if (warned_.insert(name).second)
        Debug::LogWarning(fmt::format("{}: Animator parameter \"{}\" is a {}, not a {}",
                                      gameObject()->name, name, kindName(int(it->second.kind)),
                                      kindName(int(kind))));
    return nullptr;
}

// Looks up without creating, so a read does not fix a name's kind. A name of another kind counts
// as absent, with no warning.
const Animator::Parameter* Animator::find(std::string_view name, Kind kind) const {
    auto it = parameters_.find(name);
    return it != parameters_.end() && it->second.kind == kind ? &it->second : nullptr;
}

void Animator::SetBool(const std::string& name, bool value) {
    if (Parameter* p = parameter(name, Kind::Bool)) p->value = value ? 1 : 0;
}
bool Animator::GetBool(std::string_view name) const {
    const Parameter* p = find(name, Kind::Bool);
    return p && p->value != 0;
}
void Animator::SetFloat(const std::string& name, float value) {
    if (Parameter* p = parameter(name, Kind::Float)) p->value = value;
}
float Animator::GetFloat(std::string_view name) const {
    const Parameter* p = find(name, Kind::Float);
    return p ? p->value : 0;
}
void Animator::SetTrigger(std::string name) {
    if (Parameter* p = parameter(name, Kind::Trigger)) p->value = 1;
}
void Animator::ResetTrigger(std::string name) {
    if (Parameter* p = parameter(name, Kind::Trigger)) p->value = 0;
}
bool Animator::GetTrigger(std::string_view name) const {
    const Parameter* p = find(name, Kind::Trigger);
    return p && p->value != 0;
}
bool Animator::ConsumeTrigger(std::string_view name) {
    auto it = parameters_.find(name);
    if (it == parameters_.end() || it->second.kind != Kind::Trigger) return false;
    bool was = it->second.value != 0;
    it->second.value = 0;
    return was;
}

void Animator::SetIKPositionWeight(AvatarIKGoal goal, float weight) {
    if (!refuseWeight(*this, weight)) goals_[size_t(goal)].positionWeight = Mathf::Clamp01(weight);
}
void Animator::SetIKRotationWeight(AvatarIKGoal goal, float weight) {
    if (!refuseWeight(*this, weight)) goals_[size_t(goal)].rotationWeight = Mathf::Clamp01(weight);
}
void Animator::SetIKPosition(AvatarIKGoal goal, Vector3 p) { goals_[size_t(goal)].position = p; }
void Animator::SetIKRotation(AvatarIKGoal goal, Quaternion q) { goals_[size_t(goal)].rotation = q; }
void Animator::SetLookAtWeight(float weight) {
    if (!refuseWeight(*this, weight)) lookAtWeight_ = Mathf::Clamp01(weight);
}

// Only weights are cleared. Positions and rotations keep their last values, so a receiver that
// sets just a weight gets the old target.
void Animator::UpdateIK() {
    for (IKGoal& g : goals_) g.positionWeight = g.rotationWeight = 0;
    lookAtWeight_ = 0;
    Engine::forEachBehaviour(gameObject(), "OnAnimatorIK", [](Behaviour& b) {
        if (auto* r = dynamic_cast<AnimatorIKReceiver*>(&b)) r->OnAnimatorIK(0);
    });
}

// ---- states ---------------------------------------------------------------------------------

std::string Animator::stateName() const {
    return current_ >= 0 && size_t(current_) < states.size() ? states[size_t(current_)].name
                                                             : std::string();
}

bool Animator::holds(const AnimatorState& s) const {
    for (const AnimatorCondition& c : s.conditions) {
        const std::string& p = c.parameter;
        bool ok = false;
        // A name never set reads as false and 0. So IfNot holds on an unknown name, and Less with
        // threshold 0.5 holds on a float not yet set, since 0 < 0.5.
        switch (c.mode) {
            case AnimatorConditionMode::If:
                ok = GetBool(p) || GetTrigger(p);
                break;
            case AnimatorConditionMode::IfNot:
                ok = !GetBool(p) && !GetTrigger(p);
                break;
            case AnimatorConditionMode::Greater:
                ok = GetFloat(p) > c.threshold;
                break;
            case AnimatorConditionMode::Less:
                ok = GetFloat(p) < c.threshold;
                break;
        }
        if (!ok) return false;
    }
    return true;
}

// Tells a set trigger from a bool that simply stays true. If such a bool restarted the current
// state too, progress_ would go back to 0 every frame.
bool Animator::triggered(const AnimatorState& s) const {
    for (const AnimatorCondition& c : s.conditions)
        if (c.mode == AnimatorConditionMode::If && GetTrigger(c.parameter)) return true;
    return false;
}

void Animator::enter(int index) {
    // Read before current_ is overwritten; it decides below between a jump and a blend.
    const bool first = current_ < 0;
    current_ = index;
    progress_ = 0;
    returning_ = false;
    oneShot_ = false;
    const AnimatorState& s = states[size_t(index)];
    // No early exit: each set trigger named by an If condition is consumed, so none is left to let
    // a state in again.
    for (const AnimatorCondition& c : s.conditions)
        if (c.mode == AnimatorConditionMode::If && ConsumeTrigger(c.parameter)) oneShot_ = true;

    from_ = {};
    // An entry is pushed even when the target or material is missing, because apply pairs from_
    // with the state's lists by index; skipping one would shift those after it.
    for (const AnimatorPose& p : s.poses) {
        from_.positions.push_back(p.target ? p.target->localPosition() : p.localPosition);
        from_.rotations.push_back(p.target ? p.target->localRotation() : p.localRotation);
    }
    for (const AnimatorColor& c : s.colors) {
        auto m = materialOf(c.renderer, c.slot);
        from_.colors.push_back(m ? m->GetColor(c.property, c.value) : c.value);
    }
    for (const AnimatorFloat& f : s.floats) {
        auto m = materialOf(f.renderer, f.slot);
        from_.floats.push_back(m ? m->GetFloat(f.property, f.value) : f.value);
    }
    if (first || s.transitionTime <= 0) {
        progress_ = 1;
        apply(1);
    }
}

void Animator::apply(float t) {
    const AnimatorState& s = states[size_t(current_)];
    // The second bound covers a list that grew since enter ran: items with no recorded start are
    // left out.
    for (size_t i = 0; i < s.poses.size() && i < from_.positions.size(); ++i) {
        const AnimatorPose& p = s.poses[i];
        if (!p.target) continue;
        p.target->setLocalPosition(Vector3::Lerp(from_.positions[i], p.localPosition, t));
        p.target->setLocalRotation(Quaternion::Slerp(from_.rotations[i], p.localRotation, t));
    }
    for (size_t i = 0; i < s.colors.size() && i < from_.colors.size(); ++i) {
        const AnimatorColor& c = s.colors[i];
        if (auto m = materialOf(c.renderer, c.slot))
            m->SetColor(c.property, Color::Lerp(from_.colors[i], c.value, t));
    }
    for (size_t i = 0; i < s.floats.size() && i < from_.floats.size(); ++i) {
        const AnimatorFloat& f = s.floats[i];
        if (auto m = materialOf(f.renderer, f.slot))
            m->SetFloat(f.property, Mathf::Lerp(from_.floats[i], f.value, t));
    }
}

void Animator::UpdateStates() {
    if (states.empty()) return;
    // A current_ of -1 also lands here, as the cast makes it huge, and stays -1. After a real
    // reset the next enter counts as the first and jumps.
    if (size_t(current_) >= states.size()) current_ = -1;  // the list was replaced
    // A one-shot plays out before anything else is chosen.
    if (!(current_ >= 0 && oneShot_ && progress_ < 1)) {
        // List order is priority: the search ends at the first state that holds, even the current
        // one.
        for (size_t i = 0; i < states.size(); ++i) {
            if (!holds(states[i])) continue;
            // A trigger that lets the current state in again starts it over.
            if (int(i) != current_ || triggered(states[i])) enter(int(i));
            break;
        }
    }
    if (current_ < 0) return;
    const AnimatorState& s = states[size_t(current_)];
    if (s.transitionTime <= 0 || (progress_ >= 1 && !s.pingPong)) return;
    const float speed =
        s.speedParameter.empty() ? 1.0f : std::max(0.0f, GetFloat(s.speedParameter));
    // With a 0.02 s frame, speed 2 and transitionTime 0.5 the step is 0.08. A negative speed was
    // raised to 0, which freezes the blend.
    const float step = Time::deltaTime() * speed / s.transitionTime;
    if (step <= 0) return;
    // Back and forth for a pulse: the step folds at either end.
    float p = progress_ + (returning_ ? -step : step);
    // From 0.9 a step of 0.25 gives 1.15, which folds to 0.85 heading back; from 0.1 on the way
    // back it gives -0.15, which folds to 0.15 heading forward. Without pingPong the 1.15 is
    // clamped to 1 and the blend ends.
    if (p >= 1 && s.pingPong) {
        p = 2 - p;
        returning_ = true;
    } else if (p <= 0 && returning_) {
        p = -p;
        returning_ = false;
    }
    progress_ = Mathf::Clamp01(p);
    apply(progress_);
}

REGISTER_ENUM(AvatarIKGoal, "LeftFoot", "RightFoot", "LeftHand", "RightHand");
REGISTER_ENUM(AnimatorConditionMode);

REGISTER_RECORD(AnimatorCondition).FIELD(parameter).FIELD(mode).FIELD(threshold);
REGISTER_RECORD(AnimatorPose).FIELD(target).FIELD(localPosition).FIELD(localRotation);
REGISTER_RECORD(AnimatorColor).FIELD(renderer).FIELD(slot).FIELD(property).FIELD(value);
REGISTER_RECORD(AnimatorFloat).FIELD(renderer).FIELD(slot).FIELD(property).FIELD(value);
REGISTER_RECORD(AnimatorState)
    .FIELD(name)
    .FIELD(conditions)
    .FIELD(transitionTime)
    .FIELD(pingPong)
    .FIELD(speedParameter)
    .FIELD(poses)
    .FIELD(colors)
    .FIELD(floats);

// The state entry is backed by stateName, not by a stored member; UpdateStates makes the choice,
// so it is offered for reading only.
REGISTER(Animator)
    .FIELD(states)
    .field(readOnlyField("state", &Animator::stateName, "the state follows the parameters"))
    .method("SetTrigger", &Animator::SetTrigger)
    .method("ResetTrigger", &Animator::ResetTrigger);

}  // namespace eng
