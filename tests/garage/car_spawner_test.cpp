/*
 * Checks that the stored car choice is copied from hidden templates onto the spawner's spot, and
 * that the pause key shows and hides a panel. spawner() builds the scene and runs the one frame in
 * which the spawner starts, so a test must store "CarSelected" before calling it. The results are
 * read from the scene's root objects, the log and the spawner's fields.
 */
#include "garage/car_spawner.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/runtime.h"
#include "platform/store/settings_store.h"

using namespace eng;
using namespace gearloft;

namespace {

class CarSpawnerTest : public ::testing::Test {
protected:
    // Preferences and input are cleared here and again in TearDown(), so neither a choice nor a
    // held key passes from one test to another.
    void SetUp() override {
        Runtime::installHooks();
        Engine::reset();
        Input::reset();
        Logger::clear();
        Prefs().DeleteAll();
        Time::setTimeScale(1);
    }
    void TearDown() override {
        Prefs().DeleteAll();
        Input::reset();
    }
    // Two hidden car templates and a spawner on its spot, started.
    CarSpawner& spawner() {
        GameObject* templates = Engine::createObject("Templates");
        auto* s = Engine::createObject("Spawn")->AddComponent<CarSpawner>();
        s->transform()->SetPositionAndRotation({5, 0, 9}, Quaternion::Euler(0, 90, 0));
        for (const char* name : {"Zonda", "Huayra"}) {
            GameObject* car = Engine::createObject(name);
            // Under a parent the templates are not root objects, so copies() counts only what was
            // spawned.
            car->transform()->SetParent(templates->transform());
            car->SetActive(false);
            s->ObjSelected.push_back(car);
        }
        s->PauseUI = Engine::createObject("Pause");
        s->PauseUI->SetActive(false);
        Engine::frame(1.0 / 60.0);
        return *s;
    }
    // Compares the start of the name, so a suffix added to a copy's name does no harm.
    static int copies(const std::string& name) {
        int n = 0;
        for (GameObject* r : Engine::activeScene()->GetRootGameObjects())
            if (r->name.starts_with(name)) ++n;
        return n;
    }
};

TEST_F(CarSpawnerTest, TheSelectedCarIsCopiedOntoTheSpot) {
    Prefs().SetInt("CarSelected", 1);
    CarSpawner& s = spawner();
    EXPECT_EQ(s.ObjToSpawn, 1);
    // The test sets no spawn point, so the spawner's own transform stands in.
    EXPECT_EQ(s.SpawnPoint.get(), s.transform());
    ASSERT_EQ(copies("Huayra"), 1);
    EXPECT_EQ(copies("Zonda"), 0);
    for (GameObject* r : Engine::activeScene()->GetRootGameObjects())
        if (r->name.starts_with("Huayra")) {
            // The copy takes both position and turn from the spot, not from the template.
            EXPECT_TRUE(Vector3::Distance(r->transform()->position(), {5, 0, 9}) < 1e-4f);
            EXPECT_NEAR(r->transform()->eulerAngles().y, 90, 1e-3);
        }
}

// A stored choice past the templates, as after the catalogue shrank, spawns nothing.
TEST_F(CarSpawnerTest, AChoiceWithoutATemplateSpawnsNothing) {
    // Valid choices here are 0 and 1.
    Prefs().SetInt("CarSelected", 4);
    spawner();
    EXPECT_EQ(copies("Zonda") + copies("Huayra"), 0);
    EXPECT_TRUE(Logger::contains("CarSpawner: no car 4 among 2"));
}

TEST_F(CarSpawnerTest, ThePauseKeyTogglesThePanelAndLeavesTimeRunning) {
    CarSpawner& s = spawner();
    for (bool paused : {true, false}) {
        Input::pressKey(KeyCode::Escape);
        Engine::frame(1.0 / 60.0);
        // The release needs a frame of its own, so that the second pass is a new key press and not
        // a held key.
        Input::releaseKey(KeyCode::Escape);
        Engine::frame(1.0 / 60.0);
        EXPECT_EQ(s.IsGamePaused, paused);
        EXPECT_EQ(s.PauseUI->activeSelf(), paused);
        EXPECT_EQ(Time::timeScale(), 1);
    }
}

}  // namespace
