/*
 * Exercises scene loading by name, alias and number against a registry of two scenes, whose
 * builders each create one marker object. The fixture fills the registry before a test and empties
 * it afterwards, and the tests step frames by hand to see when the active scene changes and which
 * objects outlive it. Coroutines run on an object kept across loads, so they can still count a
 * load once the old scene is gone.
 */
#include "platform/core/reflection.h"
#include "tests/core/world_fixture.h"

using namespace eng;

namespace {

struct Keeper : Behaviour {
    static inline Ref<Keeper> Instance;
    int loads = 0;
    void Awake() override {
        Instance = this;
        DontDestroyOnLoad(gameObject());
    }
    Routine loadAsync(std::string name, std::shared_ptr<std::vector<float>> progress) {
        auto op = SceneManager::LoadSceneAsync(name);
        // Giving up the frame on each turn lets the engine go on with the load; without the await
        // the loop would block the frame it runs in.
        while (!op->isDone) {
            progress->push_back(op->progress);
            co_await NextFrame{};
        }
        ++loads;
    }
    Routine awaitLoad(std::string name) {
        auto op = SceneManager::LoadSceneAsync(name);
        co_await WaitAsync{op};
        ++loads;
    }
};

class SceneTest : public eng::testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        SceneManager::clearRegistry();
        SceneManager::registerScene(
            {"Gameplay", 2, {"GamePlay"}, [](Scene&) { Engine::createObject("World"); }});
        SceneManager::registerScene(
            {"MainMenu", 1, {}, [](Scene&) { Engine::createObject("Menu"); }});
    }
    void TearDown() override {
        WorldTest::TearDown();
        SceneManager::clearRegistry();
    }
};

TEST_F(SceneTest, SwitchHappensAtStartOfNextFrameAndKeptObjectsSurvive) {
    Engine::createObject("keeper")->AddComponent<Keeper>();
    Ref<GameObject> local = Engine::createObject("local");
    SceneManager::LoadScene("GamePlay");  // alias
    // LoadScene only asks for the switch, so until the frame runs the unnamed scene stays active
    // and its objects live.
    EXPECT_EQ(SceneManager::GetActiveScene().name, "");
    EXPECT_TRUE(local);
    frame();
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Gameplay");
    EXPECT_FALSE(local);
    EXPECT_TRUE(Keeper::Instance);
    EXPECT_NE(GameObject::Find("World"), nullptr);
    // 1 is the number MainMenu was registered with, so this takes the lookup by number.
    SceneManager::LoadScene(1);
    frame();
    EXPECT_EQ(SceneManager::GetActiveScene().name, "MainMenu");
    EXPECT_EQ(GameObject::Find("World"), nullptr);
    EXPECT_NE(GameObject::Find("keeper"), nullptr);
}

TEST_F(SceneTest, AsyncLoadReportsProgressThenSwitches) {
    auto* k = Engine::createObject("keeper")->AddComponent<Keeper>();
    auto progress = std::make_shared<std::vector<float>>();
    k->StartCoroutine(k->loadAsync("MainMenu", progress));
    Engine::runFrames(10);
    EXPECT_EQ(k->loads, 1);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "MainMenu");
    ASSERT_GE(progress->size(), 2u);
    for (size_t i = 1; i < progress->size(); ++i) EXPECT_GE((*progress)[i], (*progress)[i - 1]);
    // A sample is taken only while the load is not done, so the last one stays below 1.
    EXPECT_LT(progress->back(), 1.0f);
    k->StartCoroutine(k->awaitLoad("Gameplay"));
    Engine::runFrames(10);
    EXPECT_EQ(k->loads, 2);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Gameplay");
}

TEST_F(SceneTest, UnknownSceneIsLoggedAndNothingChanges) {
    Ref<GameObject> local = Engine::createObject("local");
    SceneManager::LoadScene("Nowhere");
    frame();
    EXPECT_TRUE(local);
    EXPECT_TRUE(Logger::contains("\"Nowhere\" is not registered"));
}

}  // namespace
