// A behaviour is called in the frame's phases its class overrides, however the override is
// reached, and the frame keeps its order of enabling within each phase.
#include <string>
#include <vector>

#include "platform/core/reflection.h"
#include "tests/core/world_fixture.h"

using namespace eng;

namespace {

std::vector<std::string> heard;

struct Tagged : Behaviour {
    std::string label;
    void note(const char* what) { heard.push_back(label + "." + what); }
};

struct LateOnly : Tagged {
    void LateUpdate() override { note("Late"); }
};
REGISTER(LateOnly);

struct FixedOnly : Tagged {
    void FixedUpdate() override { note("Fixed"); }
};
REGISTER(FixedOnly);

// Its callback hidden from outside the class.
class Hidden : public Tagged {
    void Update() override { note("Update"); }
};
REGISTER(Hidden);

// Overrides nothing itself: what its base overrides still counts.
struct Inherits : LateOnly {};
REGISTER(Inherits);

// Overrides nothing at all.
struct Quiet : Tagged {};
REGISTER(Quiet);

// Never registered: every phase, as the frame cannot know.
struct Unlisted : Tagged {
    void Update() override { note("Update"); }
};

using BehaviourPhasesTest = eng::testing::WorldTest;

TEST_F(BehaviourPhasesTest, EachClassIsCalledInThePhasesItOverrides) {
    static_assert(behaviourPhases<LateOnly>() == kLateUpdatePhase);
    static_assert(behaviourPhases<FixedOnly>() == kFixedUpdatePhase);
    static_assert(behaviourPhases<Hidden>() == kUpdatePhase, "a hidden override counts as one");
    static_assert(behaviourPhases<Inherits>() == kLateUpdatePhase);
    static_assert(behaviourPhases<Quiet>() == 0);
    static_assert(behaviourPhases<Transform>() == 0);

    struct Case {
        Tagged* made;
        std::vector<std::string> want;  // over two frames, the second with a fixed step
    };
    auto add = [](auto* b, const char* label) {
        b->label = label;
        return static_cast<Tagged*>(b);
    };
    GameObject* go = Engine::createObject("go");
    const std::vector<Case> cases = {
        {add(go->AddComponent<LateOnly>(), "late"), {"late.Late", "late.Late"}},
        {add(go->AddComponent<FixedOnly>(), "fixed"), {"fixed.Fixed"}},
        {add(go->AddComponent<Hidden>(), "hidden"), {"hidden.Update", "hidden.Update"}},
        {add(go->AddComponent<Inherits>(), "inherits"), {"inherits.Late", "inherits.Late"}},
        {add(go->AddComponent<Quiet>(), "quiet"), {}},
        {add(go->AddComponent<Unlisted>(), "unlisted"), {"unlisted.Update", "unlisted.Update"}},
    };
    heard.clear();
    Engine::frame(0.01);  // Start, no fixed step yet
    Engine::frame(0.01);  // the first fixed step
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const auto& h : heard)
            if (h.starts_with(c.made->label + ".")) got.push_back(h);
        EXPECT_EQ(got, c.want) << c.made->label;
    }
}

TEST_F(BehaviourPhasesTest, EnablingOrderHoldsInEveryPhaseAcrossDisableAndDestroy) {
    GameObject* go = Engine::createObject("go");
    std::vector<Tagged*> made;
    for (const char* label : {"a", "b", "c", "d"}) {
        Tagged* late = go->AddComponent<LateOnly>();
        late->label = label;
        made.push_back(late);
    }
    auto* hidden = go->AddComponent<Hidden>();
    hidden->label = "h";
    frame();
    made[1]->setEnabled(false);
    Destroy(made[2]);
    frame();  // the destroy happens at the end of this one
    made[1]->setEnabled(true);  // now last in its phase
    heard.clear();
    frame();
    EXPECT_EQ(heard, (std::vector<std::string>{"h.Update", "a.Late", "d.Late", "b.Late"}));

    hidden->setEnabled(false);
    made[0]->gameObject()->SetActive(false);
    heard.clear();
    frame();
    EXPECT_TRUE(heard.empty());
    made[0]->gameObject()->SetActive(true);
    heard.clear();
    frame();
    EXPECT_EQ(heard, (std::vector<std::string>{"a.Late", "b.Late", "d.Late"}))
        << "shown again, in the order of the object's components";
}

}  // namespace
