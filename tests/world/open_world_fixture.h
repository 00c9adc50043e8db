/*
 * Describes a whole playable scene as JSON, registers it under its scene name and lets the normal
 * start-up load it, so tests meet objects wired by path as in a real scene. SetUp creates the
 * named assets and registers the scenes, arrive() runs frames until the world stands, and the
 * helpers below then look objects up by path, move them and step time. Settings, input, random
 * numbers and the scene registry are shared beyond one test, which is why SetUp and TearDown reset
 * them. Renaming a node means changing each path that cites it.
 */
#pragma once
// A small open world reached as the game reaches it: the ad service of the first scene, then
// the "Gameplay" scene with its manager, HUD, three player cars, a bike, the helicopter, the
// test-drive pack, two stunt courses, a drag-race track, traffic and a garage that records
// what it is asked. Physics runs, so triggers fire as the player's objects are moved.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "ads/hud_rewards.h"
#include "garage/cars_slider.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/reflection.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/runtime.h"
#include "platform/store/settings_store.h"
#include "platform/vehicles/vehicle_controller.h"
#include "shell/sound.h"
#include "tests/ads/ad_service_fixture.h"
#include "tests/world/world_signals.h"
#include "view/cameras/gameplay_cameras.h"
#include "view/countdown_timer.h"
#include "world/developer_option.h"
#include "world/drag_race.h"
#include "world/gameplay_hud.h"
#include "world/gameplay_manager.h"
#include "world/garage_link.h"
#include "world/player_car.h"

namespace gearloft::testing {

// The garage building as the player car's gate triggers see it.
class RecordingGarage : public OpenWorldGarage {
public:
    // Set from the scene: the Garage node points this field at the GarageEnterCam object, and
    // enterCam() hands it back to the caller.
    eng::Ref<eng::GameObject> enterCamObject;
    // One entry per gate call, in call order, so a test can check both the states and that no call
    // came twice.
    std::vector<bool> gateCalls;
    int starts = 0;
    void GameManager_Garage_Gate_Open_Close(bool state) override { gateCalls.push_back(state); }
    void Car_Customization_Start() override { ++starts; }
    eng::GameObject* enterCam() const override { return enterCamObject.get(); }
};

// Tests derive from this and call arrive() before gm(), hud() or any path lookup, since the world
// does not exist after SetUp alone.
class OpenWorldTest : public AdServiceTest {
protected:
    using json = nlohmann::json;
    // Sets the number of cars, home spots, checkpoints, data assets and paints together, and also
    // how many display cars stand on each test-drive spot. The number of spots is a separate 3 in
    // scene().
    static constexpr int kCars = 3;
    // Handed to the HUD as testDriveAcmountInCoins, so tests can compare coin balances with the
    // constant instead of repeating 300.
    static constexpr int kTestRidePrice = 300;

    void SetUp() override {
        AdServiceTest::SetUp();
        eng::Runtime::installHooks();
        eng::Physics::resetSettings();
        eng::Input::reset();
        eng::Prefs().DeleteAll();
        eng::Prefs().SetInt("FirstEntry", 1);  // the cut scene has a test of its own
        // A fixed seed makes random picks, and so the test results, the same on each run.
        eng::Random::InitState(1);
        // The HUD's ary_carEnterClips cites these two clips by name, so they have to exist before
        // the scene loads.
        eng::AudioClip::Create("enter_a", 1);
        eng::AudioClip::Create("enter_b", 1);
        for (int i = 0; i < kCars; ++i) {
            // The names car_0 to car_2 and paint_0 to paint_2 are the ones car() writes into
            // Player_Car_Data and Car_Body; change them in both places.
            auto data = VL_Player_Car_Data::Create("car_" + std::to_string(i));
            data->Colors = {eng::Color{1, 0, 0, 1}, eng::Color{0, 0, 1, 1}};
            data->Body_Color_value = 1;
            data->AllowRim_Value = 1;
            data->FrontSuspension_Value = 0.2f;
            data->RearSuspension_Value = 0.25f;
            eng::Material::Create("paint_" + std::to_string(i));
        }
        // Keeps ads short in simulated time; watchRewarded() reads the same value to know how long
        // to run.
        mediation().setShowSeconds(0.2);
        // Scenes registered by an earlier test must not answer to the names used here.
        eng::SceneManager::clearRegistry();
        // The description is built inside the callback, so each load of the scene starts from
        // fresh JSON and not from a state an earlier load left.
        eng::SceneManager::registerScene({"Gameplay", 1, {"GamePlay"}, [this](eng::Scene& s) {
                                              eng::loadObjects(scene(), s, "open world");
                                          }});
        // A bare stand for the menu: leaving the world needs a scene to go to, and one object is
        // enough to see that it loaded.
        eng::SceneManager::registerScene(
            {"MainMenu", 2, {}, [](eng::Scene&) { eng::Engine::createObject("Menu"); }});
    }
    // Puts back what outlives a test. The developer flag is static, and saved settings or a seeded
    // generator would otherwise carry over into whichever test runs next.
    void TearDown() override {
        DeveloperOption::enabled = false;
        forgetWorldSignalListeners();
        eng::Prefs().DeleteAll();
        eng::Random::reset();
        AdServiceTest::TearDown();
        eng::Input::reset();
        eng::Physics::resetSettings();
    }

    // Start-up as the game runs it, up to the open world's first frame.
    void arrive() {
        // The loop stops at the active scene's name or after 2000 frames, so a start-up that hangs
        // ends in the assertion below instead of an endless test. A failed ASSERT leaves only this
        // function; the calling test goes on unless it checks for the fatal failure.
        makeAdService();
        for (int i = 0; i < 2000 && eng::SceneManager::GetActiveScene().name != "Gameplay"; ++i)
            frame();
        ASSERT_EQ(eng::SceneManager::GetActiveScene().name, "Gameplay");
        // One more frame lets the new scene's objects do their first update before the manager and
        // HUD are looked for.
        frame();
        ASSERT_TRUE(Gamemanager::instance);
        ASSERT_TRUE(UiManager_Game::instance);
    }

    // ---- the scene ------------------------------------------------------------------------------
    static json ref(const std::string& path) { return {{"ref", path}}; }
    // Builds one object description. extra supplies the starting fields, such as position, tag or
    // active, and the name is written over it. Empty lists are left out, and a bare {} argument is
    // a null JSON value that counts as empty, so both forms give a node without that key.
    static json node(const std::string& name, json components = json::array(),
                     json children = json::array(), json extra = json::object()) {
        json n = extra;
        n["name"] = name;
        if (!components.empty()) n["components"] = components;
        if (!children.empty()) n["children"] = children;
        return n;
    }
    // Adds the position to the fields passed in, so calls can be combined: at(1, 2, 3, {{"tag",
    // "Player"}}) gives one object holding both tag and position, ready to be the extra of node().
    static json at(float x, float y, float z, json extra = json::object()) {
        extra["position"] = {x, y, z};
        return extra;
    }
    // The object is still created and can be found by path; it just starts switched off.
    static json hidden(json extra = json::object()) {
        extra["active"] = false;
        return extra;
    }
    // A cube measured by its full edge, so the default 2 reaches 1 unit to each side of its
    // object.
    static json trigger(float size = 2) {
        return {{"type", "BoxCollider"}, {"size", {size, size, size}}, {"isTrigger", true}};
    }
    static json button() { return json::array({{{"type", "Button"}}}); }

    // Car i; `parent` is the path of the object it sits under ("" for a scene root).
    static json car(int i, const std::string& parent = "Cars/") {
        // Everything the car refers to lies below this path. Car 1 under the default parent gives
        // Cars/Car1, and its seat Cars/Car1/Seat, so parent has to match the place where the node
        // is really put and end with a slash.
        const std::string p = parent + "Car" + std::to_string(i);
        json rims = json::array();
        json fields = {{"type", "VL_Player_Car"},
                       {"Player_Car_Sit_Pos", ref(p + "/Seat")},
                       {"Player_Car_Driver", ref(p + "/Driver")},
                       {"Player_Car_Data", "car_" + std::to_string(i)},
                       {"Car_Controller", ref(p)},
                       {"Car_Body", "paint_" + std::to_string(i)}};
        // Two rims per wheel make eight child objects, FL0 to RR1. Each is added as a child and
        // cited in its wheel's list in the same pass, so the two cannot drift apart.
        for (const char* wheel : {"FL", "FR", "RL", "RR"}) {
            json list = json::array();
            for (int r = 0; r < 2; ++r) {
                const std::string name = std::string(wheel) + std::to_string(r);
                rims.push_back(node(name));
                list.push_back(ref(p + "/" + name));
            }
            // The key is put together from the wheel's name: FL gives ary_FL_Tyres_Rims.
            fields[std::string("ary_") + wheel + "_Tyres_Rims"] = list;
        }
        json children = rims;
        children.push_back(node("Seat", {}, {}, at(2, 0, 0)));
        children.push_back(node("Driver", {}, {}, hidden()));
        // Cars stand 20 apart on x: 0, 20 and 40. The box reaches from the object's origin up to
        // 1, so a height of 0.05 starts it just above the ground instead of inside it. The tag is
        // the same one the player on foot carries.
        return node("Car" + std::to_string(i),
                    {{{"type", "RigidBody"}, {"mass", 1000}},
                     {{"type", "BoxCollider"}, {"size", {2, 1, 4}}, {"center", {0, 0.5, 0}}},
                     {{"type", "VehicleController"}},
                     fields},
                    children, at(float(i) * 20, 0.05f, 0, {{"tag", "Player"}}));
    }

    // Returns the full description of the world. Parts are built first as lists of nodes with
    // matching lists of references, then cited by the manager and the HUD, and finally placed
    // under their root objects. The path in each reference has to follow that final nesting.
    static json scene() {
        json cars = json::array(), carRefs = json::array(), homes = json::array(),
             homeRefs = json::array(), checkpoints = json::array();
        // Node and reference are added in the same pass, so index i means the same car in the
        // manager's car list, the home spots and the checkpoints' VL_Car_Id.
        for (int i = 0; i < kCars; ++i) {
            const std::string n = std::to_string(i);
            cars.push_back(car(i));
            carRefs.push_back(ref("Cars/Car" + n));
            homes.push_back(node("H" + n, {}, {}, at(float(i) * 20, 0.05f, -30)));
            homeRefs.push_back(ref("Homes/H" + n));
            // The get-in zone lies 4 to the left of its car. For car 1 it is centred on x = 16 and
            // spans 14.5 to 17.5, while the car's body starts at 19, so the car does not sit in
            // its own zone. getInto() relies on the same offset.
            checkpoints.push_back(
                node("CP" + n, {trigger(3), {{"type", "VL_Car_Checkpoint"}, {"VL_Car_Id", i}}}, {},
                     at(float(i) * 20 - 4, 1, 0)));
        }
        json spots = json::array(), spotRefs = json::array();
        // Each spot has one display object per car, listed in car order. The spots stand 60 down
        // the z axis from the cars, so nobody starts inside their triggers.
        for (int s = 0; s < 3; ++s) {
            const std::string p = "DummyCarsPack/Spot" + std::to_string(s);
            json shows = json::array(), showRefs = json::array();
            for (int c = 0; c < kCars; ++c) {
                shows.push_back(node("Show" + std::to_string(c)));
                showRefs.push_back(ref(p + "/Show" + std::to_string(c)));
            }
            spots.push_back(
                node("Spot" + std::to_string(s),
                     {trigger(), {{"type", "VL_DummyCar_Handler"}, {"ary_cars", showRefs}}}, shows,
                     at(float(s) * 20, 1, 60, {{"tag", "DummyCar"}})));
            spotRefs.push_back(ref(p));
        }
        // All of these become children of Canvas, so the HUD's references start with Canvas/
        // followed by the name given here.
        json panels = json::array();
        // Plain panels need no component: they start hidden, and a test sees one open through
        // shown().
        for (const char* name :
             {"Heli", "Stunt", "DragRace", "Pause", "StuntComplete", "StuntFail", "RaceFinish",
              "RaceFail", "Count123", "FirstTime", "Fade", "Granted", "AdWait", "Jump"})
            panels.push_back(node(name, {}, {}, hidden()));
        // The buttons are themselves active; only the panel above them is off. Their paths, such
        // as Canvas/DummyCar/Coins, are what the HUD's button fields cite.
        panels.push_back(
            node("DummyCar", {},
                 {node("Rewarded", button()), node("Coins", button()), node("Cancel", button())},
                 hidden()));
        // The coins button is wired in the scene too, as the HUD would wire it.
        json wiredCoins = json::array({{{"type", "Button"},
                                        {"onClick",
                                         {{{"target", "HUD"},
                                           {"component", "UiManager_Game"},
                                           {"method", "OnBikeCoinsBuy"}}}}}});
        // The Coins button here brings its own onClick and is also given to the HUD as
        // btn_bikeRideCoins, so both ways of wiring meet on one object.
        panels.push_back(
            node("BikeRide", {},
                 {node("Rewarded", button()), node("Coins", wiredCoins), node("Cancel", button())},
                 hidden()));
        panels.push_back(node("WallUnlock", {},
                              {node("Rewarded", button()), node("Cancel", button())}, hidden()));
        panels.push_back(node("Slider", {{{"type", "CarsSliderHandler"}}}, {}, hidden()));
        // The label lies inside the panel, so it is shown and hidden with it, and its path has to
        // include Timer.
        panels.push_back(node("Timer",
                              {{{"type", "Timer_Kivex"}, {"timerText", ref("Canvas/Timer/Label")}}},
                              {node("Label", {{{"type", "Text"}}})}, hidden()));
        panels.push_back(node("Cover", {{{"type", "FakeLoading"}}}, {}, hidden()));
        panels.push_back(node("SitOut", button(), {}, hidden()));
        panels.push_back(node("GetOutBike", button(), {}, hidden()));
        // Unlike the two get-out buttons above, this one is visible from the start.
        panels.push_back(node("PauseBtn", button()));
        panels.push_back(node("Coins", {{{"type", "Text"}}}));
        panels.push_back(node("Area", {{{"type", "Text"}}}));

        // Keys are the manager's field names, and values are references, asset names or plain
        // data. References may point to objects that come later in the list, as Player does. Some
        // lists go in pairs by index: stuntLevels with stuntLevelsSpawns, and the cars with
        // carsOrignalPositions. Player_Car_Cam is the rig's root, while car_cam is the camera two
        // levels below it.
        json manager = {
            {"type", "Gamemanager"},
            {"gameManager_Player", ref("Player")},
            {"gameManager_Player_Cam", ref("Player/Cam")},
            {"player_cam", ref("Player/Cam")},
            {"gameManager_Player_UI", ref("UI/OnFoot")},
            {"gameManager_Player_Car_UI", ref("UI/Car")},
            {"gameManager_Player_Bike_UI", ref("UI/Bike")},
            {"helicopter_UI", ref("UI/Heli")},
            {"gameManager_Player_Car_GetInButton", ref("UI/GetIn")},
            {"gameManager_Player_Cars", carRefs},
            {"Player_Car_Cam", ref("CarCam")},
            {"car_cam", ref("CarCam/Shake/Cam")},
            {"carsOrignalPositions", homeRefs},
            {"carchecks", {false}},  // shorter than the car list: the manager fills it up
            {"gameManager_Player_Bikes", {ref("Bikes/Bike0")}},
            {"orignalhelicopter", ref("Heli")},
            {"fakehelicopter", ref("FakeHeli")},
            {"helicopter_data", ref("HeliData")},
            {"helicopter_Cam", ref("HeliCam")},
            {"helicopterPickupPosition", ref("HeliPickup")},
            {"Environment", ref("Environment")},
            {"allTraffic", ref("Traffic")},
            {"DummyCarsPack", ref("DummyCarsPack")},
            {"DummyBikesPack", ref("DummyBikesPack")},
            {"DragRacePickupsPack", ref("DragPoints")},
            {"stuntLevels", {ref("Stunts/Course0"), ref("Stunts/Course1")}},
            {"stuntLevelsSpawns", {ref("Stunts/Spawn0"), ref("Stunts/Spawn1")}},
            {"dragRaceManager", ref("Race")},
            {"firstCutScene", ref("CutScene")},
            {"naivigationMain", ref("Nav")},
            {"arrowsForFirstTime", ref("Arrows")},
            {"dataToEnableAfterCutscene", {ref("Environment/Data")}},
            {"pos_homePlayer", ref("HomeSpot")},
            {"garageEnterCam", ref("GarageEnterCam")},
            {"gameManger_Customization", ref("Garage")},
            {"AdWAitPanel", ref("Canvas/AdWait")}};
        // Several fields share objects with each other: pnl_carsSlider and sliderHandler are both
        // the Slider node, once as a panel and once for its handler. The entry clips are cited by
        // the names SetUp created.
        json hud = {{"type", "UiManager_Game"},
                    {"pnl_dummyCar", ref("Canvas/DummyCar")},
                    {"pnl_heliCopter", ref("Canvas/Heli")},
                    {"pnl_bikeRide", ref("Canvas/BikeRide")},
                    {"pnl_stunt", ref("Canvas/Stunt")},
                    {"pnl_dragRace", ref("Canvas/DragRace")},
                    {"pnl_wallUnlock", ref("Canvas/WallUnlock")},
                    {"pnl_pause", ref("Canvas/Pause")},
                    {"pnl_carsSlider", ref("Canvas/Slider")},
                    {"pnl_stuntComplete", ref("Canvas/StuntComplete")},
                    {"pnl_stuntFail", ref("Canvas/StuntFail")},
                    {"pnl_timer", ref("Canvas/Timer")},
                    {"pnl_dragRaceFinish", ref("Canvas/RaceFinish")},
                    {"pnl_dragRaceFail", ref("Canvas/RaceFail")},
                    {"pnl_123", ref("Canvas/Count123")},
                    {"pnl_firstTime", ref("Canvas/FirstTime")},
                    {"fade_kivex", ref("Canvas/Fade")},
                    {"RewardHasBeenGranted", ref("Canvas/Granted")},
                    {"fakeLoading", ref("Canvas/Cover")},
                    {"btn_dummyCarRewarded", ref("Canvas/DummyCar/Rewarded")},
                    {"btn_dummyCarCoins", ref("Canvas/DummyCar/Coins")},
                    {"btn_dummyCarCancel", ref("Canvas/DummyCar/Cancel")},
                    {"btn_wallUnlockRewarded", ref("Canvas/WallUnlock/Rewarded")},
                    {"btn_wallUnlockCancel", ref("Canvas/WallUnlock/Cancel")},
                    {"btn_bikeRideRewarded", ref("Canvas/BikeRide/Rewarded")},
                    {"btn_bikeRideCoins", ref("Canvas/BikeRide/Coins")},
                    {"btn_bikeRideCancel", ref("Canvas/BikeRide/Cancel")},
                    {"btn_bikeRideGetOut", ref("Canvas/GetOutBike")},
                    {"btn_sitOut", ref("Canvas/SitOut")},
                    {"btn_pause", ref("Canvas/PauseBtn")},
                    {"btn_jump", ref("Canvas/Jump")},
                    {"testDriveAcmountInCoins", kTestRidePrice},
                    {"txt_coins", ref("Canvas/Coins")},
                    {"txt_areaDiscription", ref("Canvas/Area")},
                    {"aud_btn", ref("Sounds/Click")},
                    {"aud_carEnter", ref("Sounds/Enter")},
                    {"aud_bg", ref("Sounds/Bg")},
                    {"ary_carEnterClips", {"enter_a", "enter_b"}},
                    {"sliderHandler", ref("Canvas/Slider")}};
        // The only drag-race level, so its index is 0, which is the LevelId that DragPoints/Point0
        // carries.
        json level = {{"lvlObject", ref("Race/Track")},
                      {"playerSpawnPosition", ref("Race/PlayerStart")},
                      {"aiCarSpawnPosition", ref("Race/AiStart")},
                      {"finishPoint", ref("Race/FinishPoint")},
                      {"arrows", ref("Race/Arrows")}};
        // The player's lane runs along x = 200 and the opponent's along x = 206, both towards z =
        // 100. Each finish trigger is 4 wide, so they cover 198 to 202 and 204 to 208 and neither
        // car touches the other's by driving straight. The triggers hang under the hidden Track,
        // so they are inactive until it is shown. The opponent starts inactive and with its
        // movement component disabled.
        json race = node(
            "Race",
            {{{"type", "DragRaceManager"},
              {"ary_cars", {ref("Race/Opponent")}},
              {"ary_dragRaceLevels", {level}}}},
            {node("Opponent",
                  {{{"type", "RigidBody"}, {"isKinematic", true}},
                   {{"type", "BoxCollider"}, {"size", {2, 1, 4}}},
                   {{"type", "DragRaceMovementAi"},
                    {"enabled", false},
                    {"acceleration", 10},
                    {"maxSpeed", 30},
                    {"ary_wheels", {ref("Race/Opponent/Wheel")}}}},
                  {node("View", {{{"type", "Camera"}}}, {}, hidden()),
                   node("Wheel", {{{"type", "CinematicRotation_Kivex"}}}),
                   node("Front", {trigger(3)}, {}, at(0, 0, 4))},
                  at(206, 1.5f, 0, {{"tag", "AiCar"}, {"active", false}})),
             node("Track", {},
                  {node("Finish", {trigger(4)}, {}, at(200, 1, 100, {{"tag", "RaceFinish"}})),
                   node("AiFinish", {trigger(4), {{"type", "FailTriggerForAiCar"}}}, {},
                        at(206, 1, 100))},
                  hidden()),
             node("PlayerStart", {}, {}, at(200, 0.05f, 0)), node("AiStart", {}, {}, at(206, 9, 0)),
             node("FinishPoint", {},
                  {node("Marker"),
                   node("Effect", {{{"type", "ParticleSystem"}, {"playOnAwake", false}}})},
                  at(200, 0, 100)),
             node("Arrows", {}, {}, hidden())});

        // These are the scene's roots, and the first part of a path given to obj() has to be one
        // of these names. The ground is 1 thick and centred at -0.5, which puts its top at 0; it
        // reaches 500 each way, enough for the stunt spawns at x = 300. Areas are spread out so
        // that their triggers do not meet: cars near z = 0, test-drive spots at z = 60, the race
        // from x = 200. The bike and the real helicopter start inactive, while the fake helicopter
        // is visible.
        json objects = json::array({
            node("Ground", {{{"type", "BoxCollider"}, {"size", {1000, 1, 1000}}}}, {},
                 at(0, -0.5f, 0)),
            node("Manager", {manager}),
            node("HUD", {hud}),
            node("Canvas", {{{"type", "Canvas"}}}, panels),
            node("UI", {},
                 {node("OnFoot"), node("Car", {}, {}, hidden()), node("Bike", {}, {}, hidden()),
                  node("Heli", {}, {}, hidden()), node("GetIn", {}, {}, hidden())}),
            node("Player",
                 {{{"type", "RigidBody"}, {"isKinematic", true}},
                  {{"type", "CapsuleCollider"}, {"center", {0, 1, 0}}},
                  {{"type", "Vl_Player"}}},
                 {node("Cam", {{{"type", "Camera"}}})}, at(-20, 0, 0, {{"tag", "Player"}})),
            // The car camera's rig: a shaken pivot, its camera keeping clear of walls.
            node("CarCam", {{{"type", "SmartCameraController"}}},
                 {node("Shake", {{{"type", "CameraShake"}}},
                       {node("Cam", {{{"type", "Camera"}}, {{"type", "CameraClearance"}}}, {},
                             hidden())},
                       at(0, 2, -6))}),
            node("Cars", {}, cars),
            node("Homes", {}, homes),
            node("Checkpoints", {}, checkpoints),
            node("Bikes", {},
                 {node("Bike0",
                       {{{"type", "RigidBody"}, {"mass", 200}},
                        {{"type", "BoxCollider"}, {"size", {0.6, 1, 2}}, {"center", {0, 0.5, 0}}},
                        {{"type", "BikeController"}, {"bikeCamera", ref("Bikes/Bike0/Cam")}},
                        {{"type", "PlayerBike"},
                         {"rider", ref("Bikes/Bike0/Rider")},
                         {"seatPoint", ref("Bikes/Bike0/Seat")}},
                        {{"type", "VL_BikeHandlerTriggerHandler"}}},
                       {node("Cam",
                             {{{"type", "Camera"}},
                              {{"type", "BikeCamera"}, {"bike", ref("Bikes/Bike0")}}},
                             {}, hidden()),
                        node("Rider", {}, {}, hidden()), node("Seat", {}, {}, at(-1, 0, 0))},
                       at(60, 0.05f, 0, {{"active", false}, {"tag", "Player"}}))}),
            node("Heli",
                 {{{"type", "RigidBody"}, {"mass", 1500}},
                  {{"type", "BoxCollider"}, {"size", {3, 2, 8}}, {"center", {0, 1, 0}}},
                  {{"type", "HelicopterController"}, {"enabled", false}}},
                 {}, at(100, 0.05f, 0, {{"active", false}})),
            node("FakeHeli", {}, {}, at(100, 0, 10, {{"rotation", {0, 90, 0}}})),
            node("HeliData", {}, {}, hidden()),
            node("HeliCam", {{{"type", "Camera"}}}, {}, hidden()),
            node("HeliPickup", {}, {}, at(90, 0, 0)),
            node("Environment", {}, {node("Data")}),
            node("Traffic"),
            node("DragPoints", {},
                 {node("Point0", {trigger(), {{"type", "DragRaceLevelId"}, {"LevelId", 0}}},
                       {node("Mark", {}, {}, at(0, 0, 5))}, at(150, 1, 0, {{"tag", "DragRace"}}))}),
            node("DummyCarsPack", {{{"type", "EnableLimitedTestDrives"}, {"ary_cars", spotRefs}}},
                 spots),
            node("DummyBikesPack", {},
                 {node("Stand", {}, {node("BikeSpot", {trigger(), {{"type", "VL_BikeHandler"}}})},
                       at(60, 0, 40, {{"rotation", {0, 180, 0}}}))}),
            node("Stunts", {},
                 {node("Course0", {}, {}, hidden()), node("Course1", {}, {}, hidden()),
                  node("Spawn0", {}, {}, at(300, 0.05f, 0)),
                  node("Spawn1", {}, {}, at(300, 0.05f, 100))}),
            node("StuntPoint", {}, {}, at(0, 0, 150)),
            race,
            node("Nav", {{{"type", "NavigationOverlay"}}}),
            node("CutScene", {}, {}, hidden()),
            node("Arrows", {}, {}, hidden()),
            node("HomeSpot", {}, {}, at(-50, 0, -50, {{"rotation", {0, 45, 0}}})),
            node("GarageEnterCam", {{{"type", "Camera"}}}, {}, hidden()),
            node("Garage",
                 {{{"type", "RecordingGarage"}, {"enterCamObject", ref("GarageEnterCam")}}}),
            node("Sounds", {},
                 {node("Click", {{{"type", "AudioSource"}}}),
                  node("Enter", {{{"type", "AudioSource"}}}, {}, hidden()),
                  node("Bg", {{{"type", "AudioSource"}}})}),
        });
        // The list goes under the objects key, the form in which SetUp's callback passes it to
        // loadObjects.
        return {{"objects", objects}};
    }

    // ---- reading the world
    // --------------------------------------------------------------------------- Any object by
    // path from the scene root, shown or hidden.
    static eng::GameObject* obj(std::string_view path) {
        // Splits at the first slash only: Cars/Car0/Seat gives the root Cars and the rest
        // Car0/Seat, which Find resolves below that root. Without a slash the whole path is the
        // root's name.
        const size_t slash = path.find('/');
        const std::string_view root = path.substr(0, slash);
        for (eng::GameObject* r : eng::Engine::activeScene()->GetRootGameObjects()) {
            if (r->name != root) continue;
            if (slash == std::string_view::npos) return r;
            // When the rest is not found here the search goes on, so a second root of the same
            // name still gets its turn.
            if (eng::Transform* t = r->transform()->Find(path.substr(slash + 1)))
                return t->gameObject();
        }
        // A wrong path fails the test but does not stop it, and the caller gets null. Helpers that
        // use the result directly, such as position() and put(), need a path that exists.
        ADD_FAILURE() << "no object " << path;
        return nullptr;
    }
    // Looks at the object's own switch, not its parents': a button inside a hidden panel still
    // counts as shown. Ask for the panel's path to learn whether the player could see it.
    static bool shown(std::string_view path) {
        eng::GameObject* o = obj(path);
        return o && o->activeSelf();
    }
    // The camera on the object is the one the world draws.
    static bool drawn(std::string_view path) {
        // A missing object leads to false here, on top of the failure obj() has already reported.
        eng::GameObject* o = obj(path);
        // A rig's camera hangs below it.
        auto* cam = o ? o->GetComponentInChildren<eng::Camera>(true) : nullptr;
        // Being enabled is not enough, as several cameras can be on at once; the camera also has
        // to be the one GameplayCameras has chosen. Passing CarCam therefore checks
        // CarCam/Shake/Cam.
        return cam && cam->enabled() && cam->gameObject()->activeInHierarchy() &&
               GameplayCameras::instance && GameplayCameras::instance->active() == cam;
    }
    // Null has two causes: no such object, which also fails the test, or an object without a T,
    // which is silent so that tests can ask for absence.
    template <class T>
    static T* comp(std::string_view path) {
        eng::GameObject* o = obj(path);
        return o ? o->GetComponent<T>() : nullptr;
    }
    // Valid only once arrive() has passed, because it follows the instance pointer without a
    // check; the same goes for hud().
    static Gamemanager& gm() { return *Gamemanager::instance; }
    static UiManager_Game& hud() { return *UiManager_Game::instance; }
    // For objects known to have the component; use comp() where it may be absent.
    static eng::RigidBody& body(std::string_view path) { return *comp<eng::RigidBody>(path); }
    static eng::VehicleController& controller(std::string_view path) {
        return *comp<eng::VehicleController>(path);
    }
    static int coins() { return eng::Prefs().GetInt("TotalCoins"); }
    // Writes the store alone, so a coin label already on screen is not refreshed by this call.
    static void setCoins(int n) { eng::Prefs().SetInt("TotalCoins", n); }
    // The car's index ends the key: own(2) sets CurrentGun2 to 1.
    static void own(int car) { eng::Prefs().SetInt("CurrentGun" + std::to_string(car), 1); }
    static eng::Vector3 position(std::string_view path) {
        return obj(path)->transform()->position();
    }

    // ---- acting in it
    // -------------------------------------------------------------------------------- A fresh
    // install again, for the next case of a table.
    static void freshStart() {
        // The old world goes first, so whatever its objects save while going is wiped by the next
        // line. FirstEntry has to be set again after DeleteAll, or the next start would play the
        // cut scene. Clearing the log lets each case judge only its own messages. Call arrive()
        // again afterwards.
        eng::Engine::reset();
        eng::Prefs().DeleteAll();
        eng::Prefs().SetInt("FirstEntry", 1);
        eng::Logger::clear();
    }
    // A trigger volume with that tag.
    static eng::GameObject* volume(const std::string& tag, eng::Vector3 at,
                                   eng::Transform* parent = nullptr) {
        eng::GameObject* go = eng::Engine::createObject(tag + " volume");
        if (parent) go->transform()->SetParent(parent, false);
        go->tag = tag;
        // Set after the parent and in world space, so the given point is where the volume ends up
        // even under a moved parent.
        go->transform()->setPosition(at);
        auto* c = go->AddComponent<eng::BoxCollider>();
        // Reaches 3 to each side and 2 up and down from the given point. It becomes a trigger
        // before any step runs, so it never pushes anything as a solid box.
        c->setSize({6, 4, 6});
        c->setIsTrigger(true);
        return go;
    }
    // Placed by code where driving there would take long; the next steps see the overlaps.
    static void drive(std::string_view what, eng::Vector3 to) {
        // Moves at once, then runs two frames, so trigger reactions have happened by the time the
        // call returns.
        put(what, to);
        steps(2);
    }
    // A second box on car 0, so that the car meets a trigger with two parts at once.
    static void addCabin() {
        // The cabin is a child without a RigidBody of its own, so its box counts as part of the
        // car's body. It spans 0.9 to 1.5 in height and the main box 0 to 1, so a trigger at car
        // height can report two contacts for one car.
        eng::GameObject* cabin = eng::Engine::createObject("Cabin");
        cabin->transform()->SetParent(obj("Cars/Car0")->transform(), false);
        cabin->transform()->setLocalPosition({0, 1.2f, 0});
        cabin->AddComponent<eng::BoxCollider>()->setSize({1.8f, 0.6f, 2});
    }
    // Moves the player's object there by code; the next fixed step sees the overlaps.
    static void put(std::string_view path, eng::Vector3 p) {
        // No time passes here: call steps() before checking anything that depends on the overlap.
        obj(path)->transform()->setPosition(p);
    }
    // One rewarded ad from the tap to its close.
    void watchRewarded(const eng::Ref<eng::Button>& b) {
        // Readiness is checked first, so a missing ad is not mistaken for a button that does
        // nothing.
        ASSERT_TRUE(mediation().isReady(eng::sdk::AdFormat::Rewarded));
        ASSERT_TRUE(b->Click());
        // With the 0.2 set in SetUp this runs 0.5 simulated seconds: the ad's full length plus a
        // margin for its closing and the reward to be handled.
        eng::Engine::runFor(mediation().showSeconds() + 0.3);
    }
    // A running total, so compare the values before and after a step when ads may have been shown
    // earlier.
    int interstitials() { return mediation().impressions(ids().Applovin_Intertial_adUnitId); }
    // On foot at car i's get-in zone, then in.
    void getInto(int car) {
        // The point is the centre of the car's checkpoint on x, for example 36 for car 2. The zone
        // stays where the scene put it, even if the car has been moved.
        put("Player", {float(car) * 20 - 4, 0, 0});
        steps(2);
        // The button appearing proves that the zone noticed the player; boarding without it would
        // skip the part that picks the car.
        ASSERT_TRUE(shown("UI/GetIn"));
        gm().GameManager_Get_In_Get_Out_Car();
        ASSERT_TRUE(gm().isPlayerInCar);
    }
    static void steps(int n) {
        // Each frame is 0.02 simulated seconds, so steps(50) is one second. Time moves only
        // through such calls, never by the real clock.
        for (int i = 0; i < n; ++i) eng::Engine::frame(0.02);
    }
};

}  // namespace gearloft::testing
