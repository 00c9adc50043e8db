#include "platform/render/animator.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"

namespace eng {
namespace {

const char* kindName(int kind) {
    static const char* names[] = {"bool", "float", "trigger"};
    return names[kind];
}

bool refuseWeight(const Animator& a, float w) {
    if (std::isfinite(w)) return false;
    Debug::LogWarning(fmt::format("{}: Animator IK weight must be finite", a.gameObject()->name));
    return true;
}

}  // namespace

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

void Animator::UpdateIK() {
    for (IKGoal& g : goals_) g.positionWeight = g.rotationWeight = 0;
    lookAtWeight_ = 0;
    Engine::forEachBehaviour(gameObject(), "OnAnimatorIK", [](Behaviour& b) {
        if (auto* r = dynamic_cast<AnimatorIKReceiver*>(&b)) r->OnAnimatorIK(0);
    });
}

REGISTER_ENUM(AvatarIKGoal, "LeftFoot", "RightFoot", "LeftHand", "RightHand");

REGISTER(Animator)
    .method("SetTrigger", &Animator::SetTrigger)
    .method("ResetTrigger", &Animator::ResetTrigger);

}  // namespace eng
