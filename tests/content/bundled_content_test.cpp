/*
 * Checks the content that ships with the game against the code that reads it. One test loads each
 * scene and prefab alone in a reset world, a second runs the start-up validation over the
 * registered folders, and a third plays through the menu by clicking buttons by path. The last
 * starts from the registered scenes and lets the clock run until the menu appears, so its steps
 * depend on one another and their order matters. Registries, preferences, volume and the URL
 * launcher are global and are reset around the tests.
 */
#include <filesystem>

#include "platform/audio/audio.h"
#include "platform/runtime.h"
#include "platform/store/settings_store.h"
#include "shell/main_menu.h"
#include "tests/ads/ad_service_fixture.h"

using namespace eng;
using gearloft::VL_MainMenuManager;
using gearloft::testing::AdServiceTest;
namespace fs = std::filesystem;

namespace {

class BundledContentTest : public AdServiceTest {
protected:
    void TearDown() override {
        // The menu test's launcher captures a local vector by reference, so it must not stay
        // installed once that test has returned.
        Application::setUrlLauncher(nullptr);
        Application::resetQuit();
        AudioListener::setVolume(1);
        Prefs().DeleteAll();
        AdServiceTest::TearDown();
    }
    // A failed ASSERT leaves only this helper, not the calling test: it prevents a null
    // dereference here, and the test goes on to its next step.
    static void click(const char* path) {
        GameObject* go = GameObject::Find(path);
        ASSERT_NE(go, nullptr) << path;
        ASSERT_NE(go->GetComponent<Button>(), nullptr) << path;
        EXPECT_TRUE(go->GetComponent<Button>()->Click()) << path;
    }
};

// Every scene and prefab we ship reads without error, so a broken reference or a renamed
// field shows here and not in front of a player.
TEST_F(BundledContentTest, EverySceneAndPrefabLoads) {
    const fs::path content = Runtime::defaultContentDir();
    int files = 0;
    for (auto& e : fs::recursive_directory_iterator(content)) {
        const std::string p = e.path().string();
        if (!p.ends_with(".scene.json") && !p.ends_with(".prefab.json")) continue;
        ++files;
        // Each file starts from an empty world, so a reference cannot be satisfied by an object
        // from the file loaded before it.
        Engine::reset();
        sdk::resetAll();
        EXPECT_NO_THROW(
            loadObjects(readJsonFile(p), *Engine::activeScene(), e.path().filename().string()))
            << p;
    }
    // Without this the loop would pass on an empty folder, having checked nothing.
    EXPECT_GE(files, 5);
}

// What start-up checks: the registered files as a whole (no duplicate names or build
// indexes), read without waking anything.
TEST_F(BundledContentTest, StartUpCheckPassesAndLeavesNothing) {
    // Both registries are emptied first, otherwise files registered earlier would be counted as
    // duplicates of these.
    SceneManager::clearRegistry();
    Resources::clear();
    registerSceneFolder(Runtime::defaultContentDir() + "/scenes");
    Resources::registerFolder(Runtime::defaultContentDir() + "/resources");
    EXPECT_NO_THROW(validateContent());
    EXPECT_GE(SceneManager::registered().size(), 3u);
    // Validation has to read the files without leaving objects in either the active or the
    // persistent scene.
    EXPECT_TRUE(Engine::activeScene()->objects().empty());
    EXPECT_TRUE(Engine::persistentScene()->objects().empty());
    EXPECT_FALSE(gearloft::Velmora_AdManager::Instance) << "nothing woke";
}

// The menu's buttons reach the handlers the player expects.
TEST_F(BundledContentTest, MenuButtonsAreWired) {
    makeAdService();
    SceneManager::clearRegistry();
    registerSceneFolder(Runtime::defaultContentDir() + "/scenes");
    // Eleven seconds take the game past the splash scene; the assertion stops the test here if the
    // menu has not been reached.
    Engine::runFor(11);
    ASSERT_EQ(SceneManager::GetActiveScene().name, "MainMenu");
    std::vector<std::string> urls;
    // Records addresses instead of opening a browser, and returns true as a successful launch
    // would.
    Application::setUrlLauncher([&](const std::string& u) {
        urls.push_back(u);
        return true;
    });
    auto* m = VL_MainMenuManager::Instance.get();

    click("Canvas/MainMenuPanel/Setting");
    EXPECT_TRUE(m->mainMenuManager_SettingPanel->activeSelf());
    // Setting the slider from code has to reach the same listener as dragging it, which passes
    // 0.25 on to the global volume.
    GameObject::Find("Canvas/SettingPanel/Volume")->GetComponent<Slider>()->setValue(0.25f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.25f);
    click("Canvas/SettingPanel/Privacy");
    click("Canvas/SettingPanel/MoreGames");
    ASSERT_EQ(urls.size(), 2u);
    for (auto& u : urls) EXPECT_TRUE(u.starts_with("https://") || u.starts_with("http://")) << u;
    click("Canvas/SettingPanel/Back");
    EXPECT_TRUE(m->mainMenuManager_MainMenuPanel->activeSelf());

    click("Canvas/MainMenuPanel/Play");
    // The mode button both sets the bike flag and moves the selection to car index 4.
    click("Canvas/ModeSelectionPanel/BikeMode");
    EXPECT_TRUE(m->bike);
    EXPECT_EQ(m->mainMenuManager_SelectedCar, 4);
    click("Canvas/VehicleSelectionPanel/Back");
    click("Canvas/ModeSelectionPanel/ShowroomMode");
    EXPECT_TRUE(m->showRoom);
    click("Canvas/VehicleSelectionPanel/Back");
    EXPECT_TRUE(m->mainMenuManager_MainMenuPanel->activeSelf())
        << "the showroom goes back to the main menu";

    // A scene pop-up closes by hiding, so the controller can show it again.
    m->Unlockcar();
    ASSERT_TRUE(m->RewardHasBeenGranted->activeSelf());
    click("Canvas/RewardGrantedPopup/Close");
    EXPECT_FALSE(m->RewardHasBeenGranted->activeSelf());
    m->Unlockcar();
    EXPECT_TRUE(m->RewardHasBeenGranted->activeSelf());

    click("Canvas/MainMenuPanel/Exit");
    click("Canvas/ExitPanel/Quit");
    // Quit only raises a flag here, so the test can carry on in the same process.
    EXPECT_TRUE(Application::quitRequested());

    // The level panel is shown directly, without going through the mode and vehicle screens first.
    m->mainMenuManager_LevelSelectionPanel->SetActive(true);
    click("Canvas/LevelSelectionPanel/Level3");
    // Levels are stored from zero, so the Level3 button saves 2.
    EXPECT_EQ(Prefs().GetInt("SelectedLevel"), 2);
    // The scene does not change at once; 5.2 seconds cover the wait before Gameplay becomes
    // active.
    Engine::runFor(5.2);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Gameplay");
}

}  // namespace
