/*
 * Writes shop levels or ride heights into the preferences, loads a small JSON scene whose car
 * carries a loader component, and checks what that loader changed on the components beside or
 * below it. The preferences are shared state that the loaders read for themselves, so each test
 * stores its values before it calls load(). The fixture clears them, together with the engine,
 * input and log, so that no test sees another's levels.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_file.h"
#include "platform/input/input.h"
#include "platform/physics/wheel_collider.h"
#include "platform/runtime.h"
#include "platform/store/settings_store.h"
#include "platform/vehicles/vehicle_controller.h"
#include "world/details_loader.h"
#include "world/performances_loader.h"
#include "world/smart_car_controller.h"
#include "world/vehicle_sounds.h"

using namespace eng;
using namespace gearloft;
using json = nlohmann::json;

namespace {

class PerformanceLoadersTest : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::installHooks();
        Engine::reset();
        Input::reset();
        Logger::clear();
        Prefs().DeleteAll();
    }
    void TearDown() override { Prefs().DeleteAll(); }

    // Wraps the objects as a scene, loads it into the active one and runs a single 60 Hz frame, so
    // the components have started before a test reads them. It returns the first root, so the car
    // has to head the list and the scene has to be empty beforehand.
    static GameObject* load(json objects) {
        loadObjects({{"objects", std::move(objects)}}, *Engine::activeScene(), "loaders");
        Engine::frame(1.0 / 60.0);
        return Engine::activeScene()->GetRootGameObjects().front();
    }
    // The car number leads each key, so the levels of several cars can be stored side by side.
    static void store(int car, int engine, int turbo, int brake) {
        const std::string n = std::to_string(car);
        Prefs().SetInt(n + "_EngineLevelSelected_", engine);
        Prefs().SetInt(n + "_TurboLevelSelected_", turbo);
        Prefs().SetInt(n + "_BrakeLevelSelected_", brake);
    }
};

TEST_F(PerformanceLoadersTest, StoredStagesAddToTheSimpleControllersTorqueAndPitch) {
    struct Case {
        int engine, turbo, brake;
        float torque, multiplier;
    };
    // Torque is written as the base 1000 plus the expected gain. The multiplier follows the engine
    // level alone: 1.2, 1.5 and 2 for levels 1 to 3, while turbo 2 or brake 2 by itself leaves it
    // at 1. Levels outside 1 to 3, such as -1, 4 and 9, add nothing.
    const Case cases[] = {
        {3, 3, 3, 1000 + 3300, 2},  {2, 0, 0, 1000 + 400, 1.5f}, {1, 1, 1, 1000 + 900, 1.2f},
        {0, 2, 0, 1000 + 500, 1},   {4, 0, 0, 1000, 1},          {0, 0, 2, 1000 + 1000, 1},
        {-1, 4, 9, 1000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.engine << " " << c.turbo << " " << c.brake);
        // Drops the previous row's car, as load() returns the first root. The preferences need no
        // clearing here, because store() overwrites all three levels.
        Engine::reset();
        store(7, c.engine, c.turbo, c.brake);
        // Clutch and N2O levels are stored by the shop and change nothing here.
        Prefs().SetInt("7_ClutchLevelSelected_", 3);
        Prefs().SetInt("7_N2OLevelSelected_", 3);
        GameObject* car = load({{{"name", "Car"},
                                 {"components",
                                  {{{"type", "SmartCarController"}, {"maxMotorTorque", 1000}},
                                   {{"type", "PerformancesLoader"}, {"CarNumber", 7}}}}}});
        auto* drive = car->GetComponent<SmartCarController>();
        EXPECT_FLOAT_EQ(drive->maxMotorTorque, c.torque);
        EXPECT_FLOAT_EQ(drive->PerformanceMultiplier, c.multiplier);
    }
}

TEST_F(PerformanceLoadersTest, APlayerCarGetsTheTorqueOnItsDriveAndThePitchOnItsSounds) {
    // Engine level 2 is worth 400, so 500 becomes 900, with pitch 1.5. Reading car 3's levels by
    // mistake would add 3300 and give 2.
    store(2, 2, 0, 0);
    store(3, 3, 3, 3);  // another car's levels
    GameObject* car = load({{{"name", "Car"},
                             {"components",
                              {{{"type", "RigidBody"}},
                               {{"type", "VehicleController"}, {"maxEngineTorque", 500}},
                               {{"type", "VehicleSounds"}},
                               {{"type", "PerformancesLoader"}, {"CarNumber", 2}}}}}});
    EXPECT_FLOAT_EQ(car->GetComponent<VehicleController>()->maxEngineTorque, 900);
    EXPECT_FLOAT_EQ(car->GetComponent<VehicleSounds>()->PerformanceMultiplier, 1.5f);
}

TEST_F(PerformanceLoadersTest, RideHeightRaisesEveryListedWheelInMetres) {
    // The second key belongs to another car name. Taking it up would put the wheels at 0.7 rather
    // than 0.3 + 0.05 = 0.35.
    Prefs().SetFloat("Zonda_FrontHeight", 0.05f);
    Prefs().SetFloat("Huayra_FrontHeight", 0.4f);
    json wheel = {{{"type", "WheelCollider"}, {"suspensionDistance", 0.3}}};
    GameObject* car = load({{{"name", "Car"},
                             {"components",
                              {{{"type", "RigidBody"}},
                               {{"type", "DetailsLoader"},
                                {"CarName", "Zonda"},
                                {"colliers", {{{"ref", "Car/A"}}, {{"ref", "Car/B"}}}}}}},
                             {"children",
                              {{{"name", "A"}, {"components", wheel}},
                               {{"name", "B"}, {"components", wheel}},
                               {{"name", "Unlisted"}, {"components", wheel}}}}}});
    auto distance = [&](const char* w) {
        return car->transform()->Find(w)->gameObject()->GetComponent<WheelCollider>()->suspensionDistance;
    };
    // 5 cm higher, as the garage shop lifted the body: not 50 m.
    EXPECT_NEAR(distance("A"), 0.35f, 1e-6);
    EXPECT_NEAR(distance("B"), 0.35f, 1e-6);
    // Also a child of the car, but missing from the list, so being under the car is not enough to
    // be raised.
    EXPECT_NEAR(distance("Unlisted"), 0.3f, 1e-6);
}

}  // namespace
