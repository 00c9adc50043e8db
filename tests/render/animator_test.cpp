/*
 * Tests the Animator in three parts: named parameters with a fixed kind, the goals that receivers
 * set in the IK pass, and states that blend poses and colours. Parameters drive the states: the
 * first state in the list whose conditions hold is taken, and its targets are blended in over its
 * transition time. The tests set parameters, run frames or a stretch of time, and compare
 * transforms, materials and the log. Several expected values depend on order, both of the states
 * in their list and of the components on an object.
 */
#include "platform/render/animator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/scene_file.h"
#include "platform/core/time.h"
#include "platform/render/mesh_renderer.h"
#include "tests/core/vector_near.h"
#include "tests/core/world_fixture.h"

using namespace eng;
using eng::testing::expectNear;

namespace {

// Pins its goal to where it stands, and notes when it was asked.
struct Pinner : Behaviour, AnimatorIKReceiver {
    // May be null, in which case the calls are not noted.
    std::vector<std::string>* calls = nullptr;
    AvatarIKGoal goal = AvatarIKGoal::LeftHand;
    bool fail = false;
    void Update() override {
        if (calls) calls->push_back(gameObject()->name + ":Update");
    }
    void LateUpdate() override {
        if (calls) calls->push_back(gameObject()->name + ":LateUpdate");
    }
    void OnAnimatorIK(int layer) override {
        // Noted before the throw, so a failing receiver still shows that it was asked.
        if (calls) calls->push_back(gameObject()->name + ":IK" + std::to_string(layer));
        if (fail) throw std::runtime_error("broken pin");
        auto* a = GetComponent<Animator>();
        if (!a) return;
        // The weights 1, 0.5 and 0.25 differ so that a mix-up between position, rotation and
        // look-at would show in the tests.
        a->SetIKPositionWeight(goal, 1);
        a->SetIKRotationWeight(goal, 0.5f);
        a->SetIKPosition(goal, transform()->position());
        a->SetIKRotation(goal, transform()->rotation());
        a->SetLookAtWeight(0.25f);
    }
};

class AnimatorTest : public eng::testing::WorldTest {};

TEST_F(AnimatorTest, ParametersKeepTheirKindAndTriggersStayUntilTaken) {
    auto* a = Engine::createObject("Gate")->AddComponent<Animator>();
    // A name that was never set reads as false or 0, and reading it does not give it a kind:
    // "open" becomes a trigger below and "pulse" a float.
    EXPECT_FALSE(a->GetBool("open"));
    EXPECT_EQ(a->GetFloat("pulse"), 0);
    EXPECT_FALSE(a->GetTrigger("open"));

    a->SetBool("lit", true);
    a->SetFloat("pulse", 0.75f);
    a->SetTrigger("open");
    EXPECT_TRUE(a->GetBool("lit"));
    EXPECT_EQ(a->GetFloat("pulse"), 0.75f);
    frame();
    // A trigger does not run out with the frame; it waits until it is consumed or reset.
    EXPECT_TRUE(a->GetTrigger("open")) << "nothing took it yet";
    // Consuming reports true once and clears the trigger, so a second call gets false.
    EXPECT_TRUE(a->ConsumeTrigger("open"));
    EXPECT_FALSE(a->GetTrigger("open"));
    EXPECT_FALSE(a->ConsumeTrigger("open"));
    a->SetTrigger("open");
    a->ResetTrigger("open");
    EXPECT_FALSE(a->GetTrigger("open"));

    // Another kind under a taken name is refused, once in the log however often it is tried.
    a->SetFloat("lit", 3);
    a->SetFloat("lit", 4);
    a->SetTrigger("pulse");
    EXPECT_TRUE(a->GetBool("lit"));
    EXPECT_EQ(a->GetFloat("lit"), 0) << "read as the wrong kind: not there";
    EXPECT_EQ(a->GetFloat("pulse"), 0.75f);
    // The refused SetTrigger left nothing behind that could be consumed.
    EXPECT_FALSE(a->ConsumeTrigger("pulse"));
    EXPECT_EQ(Logger::count("Animator parameter \"lit\" is a bool, not a float"), 1u);
    EXPECT_EQ(Logger::count("Animator parameter \"pulse\" is a float, not a trigger"), 1u);
}

TEST_F(AnimatorTest, GoalsAreAskedForAfterUpdateAndHoldOnlyWhileAsked) {
    std::vector<std::string> calls;
    GameObject* figure = Engine::createObject("Figure");
    figure->transform()->setPosition({1, 2, 3});
    figure->transform()->setRotation(Quaternion::Euler(0, 90, 0));
    auto* animator = figure->AddComponent<Animator>();
    auto* pin = figure->AddComponent<Pinner>();
    pin->calls = &calls;
    // A receiver on another object is not this animator's.
    auto* other = Engine::createObject("Other")->AddComponent<Pinner>();
    other->calls = &calls;

    frame();
    // The animator came first on its object, so its pass runs first of the late updates.
    EXPECT_EQ(calls, (std::vector<std::string>{"Figure:Update", "Other:Update", "Figure:IK0",
                                               "Figure:LateUpdate", "Other:LateUpdate"}));
    // A reference into the animator, so it is read here, before the next frame changes the goals.
    const IKGoal& hand = animator->ikGoal(AvatarIKGoal::LeftHand);
    EXPECT_EQ(hand.positionWeight, 1);
    EXPECT_EQ(hand.rotationWeight, 0.5f);
    expectNear(hand.position, {1, 2, 3});
    EXPECT_NEAR(Quaternion::Angle(hand.rotation, Quaternion::Euler(0, 90, 0)), 0, 1e-3f);
    EXPECT_EQ(animator->lookAtWeight(), 0.25f);
    // A goal that no receiver asked for keeps weight 0.
    EXPECT_EQ(animator->ikGoal(AvatarIKGoal::RightFoot).positionWeight, 0);

    // With its receiver off, nobody asks for the goal any more. The weights must fall back to 0 by
    // themselves instead of keeping last frame's values.
    pin->setEnabled(false);
    frame();
    EXPECT_EQ(animator->ikGoal(AvatarIKGoal::LeftHand).positionWeight, 0);
    EXPECT_EQ(animator->ikGoal(AvatarIKGoal::LeftHand).rotationWeight, 0);
    EXPECT_EQ(animator->lookAtWeight(), 0);

    pin->setEnabled(true);
    animator->setEnabled(false);
    calls.clear();
    frame();
    // The Update and LateUpdate of the two Pinners; the IK call is the one that is gone.
    EXPECT_EQ(calls.size(), 4u);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Figure:IK0"), 0)
        << "a disabled animator asks nothing";
}

TEST_F(AnimatorTest, WeightsAreClampedAndABrokenReceiverDoesNotStopTheOthers) {
    GameObject* figure = Engine::createObject("Figure");
    auto* animator = figure->AddComponent<Animator>();
    // Put on the object before the foot's receiver, so its exception comes before the other one is
    // asked.
    auto* broken = figure->AddComponent<Pinner>();
    broken->fail = true;
    auto* foot = figure->AddComponent<Pinner>();
    foot->goal = AvatarIKGoal::RightFoot;
    frame();
    EXPECT_TRUE(Logger::contains("broken pin"));
    EXPECT_EQ(animator->ikGoal(AvatarIKGoal::RightFoot).positionWeight, 1);

    // Weights are held between 0 and 1: 2 becomes 1, -1 becomes 0 and 7 becomes 1.
    animator->SetIKPositionWeight(AvatarIKGoal::LeftFoot, 2);
    animator->SetIKRotationWeight(AvatarIKGoal::LeftFoot, -1);
    animator->SetLookAtWeight(7);
    EXPECT_EQ(animator->ikGoal(AvatarIKGoal::LeftFoot).positionWeight, 1);
    EXPECT_EQ(animator->ikGoal(AvatarIKGoal::LeftFoot).rotationWeight, 0);
    EXPECT_EQ(animator->lookAtWeight(), 1);
    // NaN cannot be clamped, so it is refused and the earlier weight of 1 stays.
    animator->SetIKPositionWeight(AvatarIKGoal::LeftFoot, std::nanf(""));
    EXPECT_EQ(animator->ikGoal(AvatarIKGoal::LeftFoot).positionWeight, 1);
    EXPECT_TRUE(Logger::contains("Figure: Animator IK weight must be finite"));
}

// ---- states -------------------------------------------------------------------------------

// A gate whose door rises on "open", read from a scene file as the garage's would be.
class AnimatorStatesTest : public AnimatorTest {
protected:
    Animator* gate = nullptr;
    Transform* door = nullptr;

    void SetUp() override {
        AnimatorTest::SetUp();
        // "Open" has to come before "Closed": the latter has no conditions and holds at any time,
        // so in front it would hide the former. The closed pose names a target and no position,
        // which stands for local (0, 0, 0), while the door itself starts at y 1.
        auto doc = nlohmann::json::parse(R"({"objects": [
            {"name": "Gate", "components": [{"type": "Animator", "states": [
                {"name": "Open", "conditions": [{"parameter": "open"}], "transitionTime": 1.5,
                 "poses": [{"target": {"ref": "Gate/Door"}, "localPosition": [0, 3, 0],
                            "localRotation": [-90, 0, 0]}]},
                {"name": "Closed", "transitionTime": 1.5,
                 "poses": [{"target": {"ref": "Gate/Door"}}]}]}],
             "children": [{"name": "Door", "position": [0, 1, 0]}]}]})");
        GameObject* root = loadObjects(doc, *Engine::activeScene(), "gate").front();
        gate = root->GetComponent<Animator>();
        door = root->transform()->GetChild(0);
    }
};

TEST_F(AnimatorStatesTest, GateTakesItsFirstStateAtOnceThenBlendsInGameTime) {
    EXPECT_EQ(gate->stateName(), "");
    // The first state is applied whole, in spite of its transition time of 1.5: the door goes from
    // y 1 to 0 in one frame.
    frame();
    EXPECT_EQ(gate->stateName(), "Closed");
    expectNear(door->localPosition(), {0, 0, 0});

    gate->SetBool("open", true);
    // 0.75 s is half of the transition, so the door is at 1.5 of 3 and at -45 of -90 degrees,
    // which reads back as 315.
    Engine::runFor(0.75);
    EXPECT_EQ(gate->stateName(), "Open");
    EXPECT_NEAR(gate->stateProgress(), 0.5f, 1e-3f);
    expectNear(door->localPosition(), {0, 1.5f, 0}, 1e-3f);
    EXPECT_NEAR(door->localEulerAngles().x, 360 - 45, 0.1f);

    // Paused, the gate stands still.
    Time::setTimeScale(0);
    // The blend has 0.75 s left, so if it ran on, this second would finish it and the door would
    // stand at 3.
    Engine::runFor(1);
    expectNear(door->localPosition(), {0, 1.5f, 0}, 1e-3f);
    Time::setTimeScale(1);
    Engine::runFor(0.75);
    expectNear(door->localPosition(), {0, 3, 0}, 1e-3f);

    // Once there it leaves the door alone.
    door->setLocalPosition({0, 5, 0});
    frame();
    expectNear(door->localPosition(), {0, 5, 0});

    // Closing starts from wherever the door is.
    gate->SetBool("open", false);
    // Halfway from 5, where the door was put by hand, to 0. A blend from the open pose would give
    // 1.5.
    Engine::runFor(0.75);
    EXPECT_EQ(gate->stateName(), "Closed");
    expectNear(door->localPosition(), {0, 2.5f, 0}, 1e-3f);
    // Slightly more than the 0.75 s that are left, so the blend has ended for certain.
    Engine::runFor(0.8);
    expectNear(door->localPosition(), {0, 0, 0});
}

TEST_F(AnimatorStatesTest, ConditionsOnFloatsAndTriggers) {
    // Put before the others: a float over 2 opens it quickly; a trigger plays a one-shot.
    AnimatorState wide{};
    wide.name = "Wide";
    wide.conditions = {{{}, "width", AnimatorConditionMode::Greater, 2}};
    wide.poses = {{{}, door, {0, 6, 0}, {}}};
    AnimatorState knock{};
    knock.name = "Knock";
    knock.conditions = {{{}, "knock", AnimatorConditionMode::If, 0}};
    knock.transitionTime = 0.5f;
    knock.poses = {{{}, door, {0, 0.5f, 0}, {}}};
    // The order is now Knock, Wide, Open, Closed, so a knock wins over a wide opening, and either
    // wins over the states from the file.
    gate->states.insert(gate->states.begin(), {knock, wide});
    frame();
    EXPECT_EQ(gate->stateName(), "Closed");

    gate->SetFloat("width", 2);
    frame();
    EXPECT_EQ(gate->stateName(), "Closed") << "Greater is strict";
    gate->SetFloat("width", 2.5f);
    frame();
    EXPECT_EQ(gate->stateName(), "Wide");
    expectNear(door->localPosition(), {0, 6, 0});  // no transition time: at once

    gate->SetTrigger("knock");
    frame();
    EXPECT_EQ(gate->stateName(), "Knock");
    // Taking the state consumes the trigger, so its condition no longer holds while it plays. It
    // stays because its transition is still running.
    EXPECT_FALSE(gate->GetTrigger("knock")) << "the state took it";
    Engine::runFor(0.4);
    EXPECT_EQ(gate->stateName(), "Knock") << "a one-shot plays out";
    // 0.4 + 0.2 s is past the transition time of 0.5. The width is still 2.5, so the choice falls
    // on Wide again.
    Engine::runFor(0.2);
    EXPECT_EQ(gate->stateName(), "Wide");

    // With nothing holding, the current state stays.
    gate->states.pop_back();  // "Closed", the state that always holds
    // Now Wide fails its condition, the knock is spent and "open" was never set, so no state in
    // the list holds.
    gate->SetFloat("width", 0);
    frame();
    EXPECT_EQ(gate->stateName(), "Wide");
}

// A neon strip that pulses while its speed is above 0: the renderer's own material pulses,
// another renderer sharing the material keeps its light.
TEST_F(AnimatorTest, PulsingStateRunsBackAndForthAtItsSpeed) {
    auto neon = Material::Create("AnimatorTestNeon", "Unlit/Color");
    neon->SetColor("_EmissionColor", {0, 1, 0, 1});
    GameObject* strip = Engine::createObject("Strip");
    auto* lit = strip->AddComponent<MeshRenderer>();
    lit->setSharedMaterial(neon);
    auto* other = Engine::createObject("Other strip")->AddComponent<MeshRenderer>();
    other->setSharedMaterial(neon);
    auto* animator = strip->AddComponent<Animator>();
    AnimatorState steady{};
    steady.name = "Steady";
    // Before "pulse" is set it reads as 0, which is below 0.01, so the strip starts out steady.
    steady.conditions = {{{}, "pulse", AnimatorConditionMode::Less, 0.01f}};
    steady.colors = {{{}, lit, 0, "_EmissionColor", {0, 1, 0, 1}}};
    AnimatorState pulse{};
    pulse.name = "Pulse";
    pulse.transitionTime = 1;
    pulse.pingPong = true;
    // The parameter's value scales the speed: at 2 the transition of 1 s takes half a second.
    pulse.speedParameter = "pulse";
    pulse.colors = {{{}, lit, 0, "_EmissionColor", {0, 0, 0, 1}}};
    animator->states = {steady, pulse};
    // Asks the renderer for its material at each call, because the animator's first change gives
    // the renderer a material of its own and a kept pointer would go on reading the shared one.
    auto glow = [&] { return lit->sharedMaterial()->GetColor("_EmissionColor").g; };

    frame();
    EXPECT_EQ(animator->stateName(), "Steady");
    animator->SetFloat("pulse", 2);                     // one way in half a second
    const float expected[] = {0.5f, 0, 0.5f, 1, 0.5f};  // dark and back, and on
    for (float g : expected) {
        // A quarter second at speed 2 is half of one way, so green runs 1, 0.5, 0, 0.5, 1, 0.5.
        Engine::runFor(0.25);
        EXPECT_EQ(animator->stateName(), "Pulse");
        EXPECT_NEAR(glow(), g, 1e-3f) << Time::time();
    }
    // The pulse went into the renderer's own copy: the other strip still uses the shared material,
    // and that one is as bright as before.
    EXPECT_TRUE(lit->ownsMaterial(0));
    EXPECT_EQ(other->sharedMaterial(), neon);
    EXPECT_EQ(neon->GetColor("_EmissionColor").g, 1);

    // 0 is below Steady's limit, and Steady stands first in the list, so it takes over even though
    // Pulse has no conditions that could fail.
    animator->SetFloat("pulse", 0);
    frame();
    EXPECT_EQ(animator->stateName(), "Steady");
    EXPECT_EQ(glow(), 1) << "the steady light at once: no transition time";
}

}  // namespace
