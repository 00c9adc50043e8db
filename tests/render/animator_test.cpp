#include "platform/render/animator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "tests/core/vector_near.h"
#include "tests/core/world_fixture.h"

using namespace eng;
using eng::testing::expectNear;

namespace {

// Pins its goal to where it stands, and notes when it was asked.
struct Pinner : Behaviour, AnimatorIKReceiver {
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
        if (calls) calls->push_back(gameObject()->name + ":IK" + std::to_string(layer));
        if (fail) throw std::runtime_error("broken pin");
        auto* a = GetComponent<Animator>();
        if (!a) return;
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
    EXPECT_FALSE(a->GetBool("open"));
    EXPECT_EQ(a->GetFloat("pulse"), 0);
    EXPECT_FALSE(a->GetTrigger("open"));

    a->SetBool("lit", true);
    a->SetFloat("pulse", 0.75f);
    a->SetTrigger("open");
    EXPECT_TRUE(a->GetBool("lit"));
    EXPECT_EQ(a->GetFloat("pulse"), 0.75f);
    frame();
    EXPECT_TRUE(a->GetTrigger("open")) << "nothing took it yet";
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
    const IKGoal& hand = animator->ikGoal(AvatarIKGoal::LeftHand);
    EXPECT_EQ(hand.positionWeight, 1);
    EXPECT_EQ(hand.rotationWeight, 0.5f);
    expectNear(hand.position, {1, 2, 3});
    EXPECT_NEAR(Quaternion::Angle(hand.rotation, Quaternion::Euler(0, 90, 0)), 0, 1e-3f);
    EXPECT_EQ(animator->lookAtWeight(), 0.25f);
    EXPECT_EQ(animator->ikGoal(AvatarIKGoal::RightFoot).positionWeight, 0);

    pin->setEnabled(false);
    frame();
    EXPECT_EQ(animator->ikGoal(AvatarIKGoal::LeftHand).positionWeight, 0);
    EXPECT_EQ(animator->ikGoal(AvatarIKGoal::LeftHand).rotationWeight, 0);
    EXPECT_EQ(animator->lookAtWeight(), 0);

    pin->setEnabled(true);
    animator->setEnabled(false);
    calls.clear();
    frame();
    EXPECT_EQ(calls.size(), 4u);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Figure:IK0"), 0)
        << "a disabled animator asks nothing";
}

TEST_F(AnimatorTest, WeightsAreClampedAndABrokenReceiverDoesNotStopTheOthers) {
    GameObject* figure = Engine::createObject("Figure");
    auto* animator = figure->AddComponent<Animator>();
    auto* broken = figure->AddComponent<Pinner>();
    broken->fail = true;
    auto* foot = figure->AddComponent<Pinner>();
    foot->goal = AvatarIKGoal::RightFoot;
    frame();
    EXPECT_TRUE(Logger::contains("broken pin"));
    EXPECT_EQ(animator->ikGoal(AvatarIKGoal::RightFoot).positionWeight, 1);

    animator->SetIKPositionWeight(AvatarIKGoal::LeftFoot, 2);
    animator->SetIKRotationWeight(AvatarIKGoal::LeftFoot, -1);
    animator->SetLookAtWeight(7);
    EXPECT_EQ(animator->ikGoal(AvatarIKGoal::LeftFoot).positionWeight, 1);
    EXPECT_EQ(animator->ikGoal(AvatarIKGoal::LeftFoot).rotationWeight, 0);
    EXPECT_EQ(animator->lookAtWeight(), 1);
    animator->SetIKPositionWeight(AvatarIKGoal::LeftFoot, std::nanf(""));
    EXPECT_EQ(animator->ikGoal(AvatarIKGoal::LeftFoot).positionWeight, 1);
    EXPECT_TRUE(Logger::contains("Figure: Animator IK weight must be finite"));
}

}  // namespace
