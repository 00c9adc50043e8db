/*
 * Checks when the engine calls a component's callbacks, from waking to destruction, and how
 * handles, lookups and parenting behave along the way. Components append to one global journal,
 * and the tests compare it with the expected order after stepping the world frame by frame. The
 * fixture empties the journal before a test, and tests clear it again between steps so that a
 * comparison covers one step. Several expectations rest on a frame of 1/60 s against a fixed step
 * of 0.02 s.
 */
#include <string>
#include <vector>

#include "platform/core/reflection.h"
#include "tests/core/world_fixture.h"

using namespace eng;

namespace {

std::vector<std::string> journal;

struct Recorder : Behaviour {
    std::string label = "r";
    void note(const char* what) { journal.push_back(label + "." + what); }
    void Awake() override { note("Awake"); }
    void OnEnable() override { note("OnEnable"); }
    void Start() override { note("Start"); }
    void FixedUpdate() override { note("FixedUpdate"); }
    void Update() override { note("Update"); }
    void LateUpdate() override { note("LateUpdate"); }
    void OnDisable() override { note("OnDisable"); }
    void OnDestroy() override { note("OnDestroy"); }
};

// The label is set in the constructor because Awake already runs inside AddComponent, before a
// caller could change it.
struct NewRecorder : Recorder {
    NewRecorder() { label = "new"; }
};

// Spawns a recorder from its own Update, once.
struct Spawner : Behaviour {
    bool spawned = false;
    void Update() override {
        if (spawned) return;
        spawned = true;
        Engine::createObject("child")->AddComponent<NewRecorder>();
    }
};

// Makes a copy of itself when it starts, as a pop-up carrying its own spawner would; capped
// so a broken start phase fails the test instead of hanging it.
struct SelfSpawner : Behaviour {
    // Shared by the copies, so it counts starts across them; a test has to set it back to 0 first.
    static inline int starts = 0;
    void Start() override {
        if (++starts < 100) Engine::createObject("copy")->AddComponent<SelfSpawner>();
    }
};

// One mark per step of a frame, for the order written above Engine::frame. Hooks cannot be
// taken out again, so they only mark while a test asks them to.
bool marking = false;
void mark(const char* what) {
    if (marking) journal.push_back(what);
}

// Records the scaled clock as Start sees it; -1 means it has not started.
struct StartMark : Behaviour {
    static inline double startedAt = -1;
    void Start() override {
        startedAt = Time::time();
        mark("Start");
    }
};

struct DoomedMark : Behaviour {
    void OnDisable() override { mark("OnDisable"); }
    void OnDestroy() override { mark("OnDestroy"); }
};

// Kept across the scene load it asks for, so it sees both frames whole.
struct FrameMarks : Behaviour {
    // False during the first frame. LateUpdate sets it, and the next Update then destroys
    // `doomed`, whose callbacks follow at the end of that frame.
    bool armed = false;
    GameObject* doomed = nullptr;
    void Ping() { mark("delayed call"); }
    void FixedUpdate() override { mark("FixedUpdate"); }
    void Update() override {
        mark("Update");
        if (armed) Destroy(doomed);
    }
    // Queues everything from LateUpdate, after this frame's fixed steps, Update and delayed calls,
    // so that the load, the sequences and the zero-delay call fall due in the next frame.
    // Returning early when armed keeps them from being queued twice.
    void LateUpdate() override {
        mark("LateUpdate");
        if (armed) return;
        armed = true;
        StartCoroutine(afterNextFrame());
        StartCoroutine(afterFixedStep());
        Invoke("Ping", 0);
        SceneManager::LoadScene("Marks");
    }
    // Resumes twice within the next frame: first after Update, then after the render hooks.
    Routine afterNextFrame() {
        co_await NextFrame{};
        mark("sequence: next frame");
        co_await EndOfFrame{};
        mark("sequence: end of frame");
    }
    Routine afterFixedStep() {
        co_await NextFixedStep{};
        mark("sequence: fixed step");
    }
};
// Invoke looks the method up by its name, so Ping has to be registered.
REGISTER(FrameMarks).method("Ping", &FrameMarks::Ping);

class LifecycleTest : public eng::testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        journal.clear();
    }
};

TEST_F(LifecycleTest, CallbacksRunInFrameOrder) {
    auto* r = Engine::createObject("a")->AddComponent<Recorder>();
    // Adding a component to an active object wakes and enables it at once; Start waits for the
    // next frame.
    EXPECT_EQ(journal, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    journal.clear();
    frame();  // 1/60 s: no fixed step yet (0.02 s)
    EXPECT_EQ(journal, (std::vector<std::string>{"r.Start", "r.Update", "r.LateUpdate"}));
    journal.clear();
    frame();  // the accumulator passes 0.02 s: one fixed step before Update
    EXPECT_EQ(journal, (std::vector<std::string>{"r.FixedUpdate", "r.Update", "r.LateUpdate"}));
    journal.clear();
    Destroy(r->gameObject());
    EXPECT_TRUE(journal.empty()) << "destroy waits for the end of the frame";
    // The accumulator had 2/60 - 0.02 = 0.0133 s left; another 1/60 s makes 0.03 s, again enough
    // for one fixed step.
    frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"r.FixedUpdate", "r.Update", "r.LateUpdate",
                                                 "r.OnDisable", "r.OnDestroy"}));
}

TEST_F(LifecycleTest, AFrameRunsItsStepsInTheWrittenOrder) {
    // The hooks outlive the test, so running it again in the same process must not add them twice,
    // or their marks would double.
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        Engine::addHook(Phase::Physics, [] { mark("physics hooks"); });
        Engine::addHook(Phase::Input, [] { mark("input hooks"); });
        Engine::addHook(Phase::Render, [] { mark("render hooks"); });
        Engine::addHook(Phase::EndOfFrame, [] { mark("end-of-frame hooks"); });
    }
    SceneManager::registerScene(
        {"Marks", -1, {}, [](Scene& scene) {
             mark("scene load");
             Engine::createObject("starter", &scene)->AddComponent<StartMark>();
         }});
    GameObject* keeper = Engine::createObject("keeper");
    auto* marks = keeper->AddComponent<FrameMarks>();
    marks->doomed = Engine::createObject("doomed");
    // As a child of the kept object, `doomed` survives the scene load too; otherwise it would be
    // gone before Update could destroy it.
    marks->doomed->transform()->SetParent(keeper->transform());
    marks->doomed->AddComponent<DoomedMark>();
    DontDestroyOnLoad(keeper);
    frame();  // 1/60 s: no fixed step yet; this frame arms the next one

    // Reset so that the time checked below can only come from the marked frame.
    StartMark::startedAt = -1;
    marking = true;
    frame();  // 2/60 s: one fixed step of 0.02 s
    marking = false;
    EXPECT_EQ(journal, (std::vector<std::string>{
                           "scene load", "Start", "FixedUpdate", "physics hooks",
                           "sequence: fixed step", "input hooks", "Update", "sequence: next frame",
                           "delayed call", "LateUpdate", "render hooks", "sequence: end of frame",
                           "OnDisable", "OnDestroy", "end-of-frame hooks"}));
    EXPECT_NEAR(StartMark::startedAt, 2.0 / 60.0, 1e-6) << "the clocks move on before Start";
    // The registered scene would otherwise remain for later tests.
    SceneManager::clearRegistry();
}

TEST_F(LifecycleTest, ObjectCreatedDuringUpdateStartsNextFrame) {
    Engine::createObject("spawner")->AddComponent<Spawner>();
    frame();
    // The child wakes inside the spawner's Update, but gets neither Start, Update nor LateUpdate
    // in that frame.
    EXPECT_EQ(journal, (std::vector<std::string>{"new.Awake", "new.OnEnable"}));
    journal.clear();
    frame();
    // Compares just the two ends, because the second frame also holds a fixed step between them.
    EXPECT_EQ(journal[0], "new.Start");
    EXPECT_EQ(journal.back(), "new.LateUpdate");
}

TEST_F(LifecycleTest, ObjectCreatedDuringStartStartsNextFrame) {
    SelfSpawner::starts = 0;
    Engine::createObject("first")->AddComponent<SelfSpawner>();
    // Frame f starts the copy made in frame f - 1. If copies started in the same phase, the count
    // would run to the cap of 100 in the first frame.
    for (int f = 1; f <= 3; ++f) {
        frame();
        EXPECT_EQ(SelfSpawner::starts, f) << "frame " << f;
    }
    // The first object plus one copy from each of the three starts.
    EXPECT_EQ(Engine::activeScene()->objects().size(), 4u) << "the last copy waits to start";
}

TEST_F(LifecycleTest, InactiveObjectWakesOnFirstActivation) {
    GameObject* parent = Engine::createObject("parent");
    parent->SetActive(false);
    GameObject* child = Engine::createObject("child");
    child->transform()->SetParent(parent->transform());
    // Added only after the child hangs under the inactive parent; on an active object Awake would
    // run right here.
    child->AddComponent<Recorder>();
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(child->activeInHierarchy());
    parent->SetActive(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    journal.clear();
    parent->SetActive(false);
    EXPECT_EQ(journal, (std::vector<std::string>{"r.OnDisable"}));
    frame();
    EXPECT_EQ(journal.size(), 1u) << "nothing runs on a hidden object";
}

TEST_F(LifecycleTest, TimeScaleZeroStopsFixedSteps) {
    Engine::createObject("a")->AddComponent<Recorder>();
    Time::setTimeScale(0);
    journal.clear();
    // 30 frames of 1/60 s make 0.5 s of unscaled time, while the scaled clock stands still.
    Engine::runFrames(30);
    for (auto& e : journal) EXPECT_NE(e, "r.FixedUpdate");
    EXPECT_FLOAT_EQ(Time::time(), 0.0f);
    EXPECT_NEAR(Time::unscaledTime(), 0.5f, 1e-5);
    Time::setTimeScale(1);
    Engine::runFor(1.0);
    EXPECT_NEAR(Time::time(), 1.0f, 1e-4);
    // 1.0 s / 0.02 s = 50 steps, so the paused half second left none to catch up on.
    EXPECT_EQ(Time::fixedStepCount(), 50u);
}

TEST_F(LifecycleTest, HandlesReadEmptyAfterDestroy) {
    GameObject* go = Engine::createObject("a");
    auto* r = go->AddComponent<Recorder>();
    Ref<GameObject> goRef = go;
    Ref<Recorder> rRef = r;
    // A handle to the base type made from the derived one follows the same component, so it
    // empties with it.
    Ref<Behaviour> asBase = rRef;
    Destroy(go);
    EXPECT_TRUE(goRef) << "still there until the frame ends";
    frame();
    EXPECT_FALSE(goRef);
    EXPECT_FALSE(rRef);
    EXPECT_FALSE(asBase);
    EXPECT_TRUE(rRef == nullptr);
}

TEST_F(LifecycleTest, DestroyTakesChildrenAndDestroyedComponentLeavesObject) {
    GameObject* parent = Engine::createObject("p");
    GameObject* child = Engine::createObject("c");
    child->transform()->SetParent(parent->transform());
    Ref<GameObject> childRef = child;
    auto* r = parent->AddComponent<Recorder>();
    Ref<Recorder> rRef = r;
    // Destroys the component alone; the object lives on and can still be asked for it.
    Destroy(r);
    frame();
    EXPECT_FALSE(rRef);
    EXPECT_EQ(parent->GetComponent<Recorder>(), nullptr);
    Destroy(parent);
    frame();
    EXPECT_FALSE(childRef);
}

TEST_F(LifecycleTest, FindByPathTagAndComponentLookups) {
    GameObject* root = Engine::createObject("Canvas");
    GameObject* panel = Engine::createObject("Panel");
    panel->transform()->SetParent(root->transform());
    GameObject* button = Engine::createObject("Play");
    button->transform()->SetParent(panel->transform());
    button->tag = "Player";
    auto* r = button->AddComponent<Recorder>();
    EXPECT_EQ(GameObject::Find("Canvas/Panel/Play"), button);
    EXPECT_EQ(GameObject::FindWithTag("Player"), button);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), r);
    EXPECT_EQ(button->GetComponentInParent<Transform>(), button->transform());
    // Hiding the panel hides the button below it, so lookups skip it unless called with true,
    // which includes inactive objects.
    panel->SetActive(false);
    EXPECT_EQ(GameObject::Find("Canvas/Panel/Play"), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(true), r);
    EXPECT_EQ(root->GetComponentsInChildren<Recorder>(true).size(), 1u);
}

TEST_F(LifecycleTest, ReparentingKeepsOrResetsWorldPosition) {
    GameObject* parent = Engine::createObject("p");
    parent->transform()->setLocalPosition({10, 0, 0});
    parent->transform()->setLocalRotation(Quaternion::Euler(0, 90, 0));
    GameObject* child = Engine::createObject("c");
    child->transform()->setLocalPosition({0, 0, 5});
    // With true the world position is kept, so the local one is recomputed against the moved and
    // turned parent.
    child->transform()->SetParent(parent->transform(), true);
    Vector3 w = child->transform()->position();
    EXPECT_NEAR(w.x, 0, 1e-4);
    EXPECT_NEAR(w.z, 5, 1e-4);
    GameObject* other = Engine::createObject("o");
    other->transform()->setLocalPosition({0, 0, 5});
    // With false the local values stay and now count from the parent: x becomes 10 + 5 = 15.
    other->transform()->SetParent(parent->transform(), false);
    Vector3 w2 = other->transform()->position();  // (0,0,5) turned 90° about y is (5,0,0)
    EXPECT_NEAR(w2.x, 15, 1e-4);
    EXPECT_NEAR(w2.z, 0, 1e-4);
}

}  // namespace
