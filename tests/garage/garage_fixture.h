#pragma once
// The small open world with a real garage in it: the garage building with its gate, bay and
// exit, the garage UI with the manager, its shops, tabs, sliders and bars, two garage drive
// cars and two bikes for the sequences, and a camera pivot that records where it is sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "garage/car_customization.h"
#include "garage/garage_events.h"
#include "garage/garage_links.h"
#include "garage/modification_manager.h"
#include "garage/upgrade_shops.h"
#include "platform/render/animator.h"
#include "tests/world/open_world_fixture.h"
#include "view/cameras/garage_camera_pivot.h"

namespace gearloft::testing {

class RecordingPivot : public GarageCameraPivot {
public:
    std::vector<int> moves;
    void MoveCamPivot(int i) override { moves.push_back(i); }
};

class GarageTest : public OpenWorldTest {
protected:
    static constexpr int kLevels = 10;  // the UI's buttons per performance row, and its wheels

    void SetUp() override {
        OpenWorldTest::SetUp();
        eng::AudioClip::Create("garage_click", 1);
        eng::SceneManager::registerScene({"Gameplay", 1, {"GamePlay"}, [](eng::Scene& s) {
                                              eng::loadObjects(garageScene(), s, "garage");
                                          }});
    }

    // An object of the scene's "objects" by path.
    static json& objectAt(json& objects, const std::string& path) {
        const size_t slash = path.find('/');
        const std::string name = path.substr(0, slash);
        for (json& o : objects)
            if (o.value("name", "") == name)
                return slash == std::string::npos ? o
                                                  : objectAt(o["children"], path.substr(slash + 1));
        throw std::logic_error("no object " + path);
    }

    static json image() { return json::array({{{"type", "Image"}}}); }
    static json text() { return json::array({{{"type", "Text"}}}); }

    // The garage UI as the game ships it, tied to this scene's objects.
    static json garageUi() {
        json level = {{"levels", ref("Levels/Level0")}, {"levelPrize", 250}};
        json manager = {{"cameraPivot", ref("GaragePivot")},
                        {"gameplayManager_Environment", ref("Environment")},
                        {"playerCanvas", ref("PlayerCanvas")},
                        {"FadeImg", ref("GarageFade")},
                        {"EnterBtn", ref("GarageEnter")},
                        {"gameplayManager_Player", ref("Player")},
                        {"PlayerArrow", ref("PlayerArrow")},
                        {"gameplayManager_GameCompleteCoinText", ref("Labels/Prize")},
                        {"mainMenuManager_Loadingimage", ref("Labels/LoadingBar")},
                        {"mainMenuManager_LoadingText", ref("Labels/Loading")},
                        {"levelDatas", {level, level}},
                        {"driveCars", {ref("DriveCars/DriveCar0"), ref("DriveCars/DriveCar1")}},
                        {"driveRig", ref("DriveRig")},
                        {"driveCanvas", ref("DriveCanvas")},
                        {"driveArrow", ref("DriveArrow")},
                        {"bikeControler", ref("BikeRig")},
                        {"BikeArrow", ref("BikeArrow")},
                        {"bikes", {ref("GarageBikes/Bike0"), ref("GarageBikes/Bike1")}},
                        {"PaintBikes", {ref("GarageBikes/Paint0"), ref("GarageBikes/Paint1")}}};
        json leave = {{"onClick",
                       {{{"target", "Garage"},
                         {"component", "VL_Car_Customization"},
                         {"method", "GarageExit"}}}}};
        return {{"prefab", "GarageUI"},
                {"override",
                 {{"", {{"Gearloft_Manager", manager}}}, {"Menu/Exit", {{"Button", leave}}}}}};
    }

    static json driveCar(int i) {
        const std::string p = "DriveCars/DriveCar" + std::to_string(i);
        return node(
            "DriveCar" + std::to_string(i),
            {{{"type", "RigidBody"}, {"mass", 1000}},
             {{"type", "BoxCollider"}, {"size", {2, 1, 4}}},
             {{"type", "VehicleController"}},
             {{"type", "Gearloft_CarComponents"}, {"outlineColider", {ref(p + "/Outline")}}}},
            {node("Entry", {}, {}, at(1.5f, 0, 0.5f, {{"rotation", {0, 90, 0}}})),
             node("Outline",
                  {{{"type", "MeshCollider"}, {"sharedMesh", "box"}, {"convex", true}}})},
            at(float(i) * 10, 0.6f, 300));
    }

    static json garageScene() {
        json s = scene();
        json& objects = s["objects"];
        objectAt(objects, "Sounds/Click")["components"][0]["clip"] = "garage_click";
        // The garage building as the game ships it, its gate facing the road at z -130.
        objectAt(objects, "Garage") = {
            {"prefab", "GarageBuilding"},
            {"name", "Garage"},
            {"position", {0, 0, -130}},
            {"override",
             {{"",
               {{"VL_Car_Customization",
                 {{"Manager", ref("Manager")}, {"Car_Customization_UI", ref("GarageUI")}}}}}}}};
        objectAt(objects, "Manager")["components"][0]["garageEnterCam"] = ref("Garage/EnterCam");
        for (json o :
             {garageUi(), node("GarageFade", {}, {}, hidden()),
              node("GarageEnter", {}, {}, hidden()),
              node("GaragePivot", {{{"type", "RecordingPivot"}}}), node("PlayerCanvas"),
              node("PlayerArrow"), node("DriveRig", {}, {}, hidden()),
              node("DriveCanvas", {}, {}, hidden()), node("DriveArrow", {}, {}, hidden()),
              node("BikeRig", {}, {}, hidden()), node("BikeArrow", {}, {}, hidden()),
              node("DriveCars", {}, {driveCar(0), driveCar(1)}),
              node("GarageBikes", {},
                   {node("Bike0", {}, {}, hidden()), node("Bike1", {}, {}, hidden()),
                    node("Paint0", {}, {}, hidden()), node("Paint1", {}, {}, hidden())}),
              node("Levels", {}, {node("Level0", {}, {}, hidden())}),
              node("Labels", {},
                   {node("Prize", text()), node("Loading", text()), node("LoadingBar", image())})})
            objects.push_back(o);
        return s;
    }

    // ---- reading and acting -----------------------------------------------------------------
    static Gearloft_Manager& garage() { return *Gearloft_Manager::Instance; }
    static VL_Car_Customization& building() { return *comp<VL_Car_Customization>("Garage"); }
    static GamePlayUi& ui() { return garage().gamePlayUi; }
    static int clicks() { return int(comp<eng::AudioSource>("Sounds/Click")->playCount()); }
    static VL_Player_Car_Data& data(int car) {
        return *comp<VL_Player_Car>("Cars/Car" + std::to_string(car))->Player_Car_Data;
    }
    // Where a car stands, whatever its wheels and the ground make of its height.
    static eng::Vector3 flat(eng::Vector3 p) { return {p.x, 0, p.z}; }
    // The garage UI shown, its manager and shops awake and started.
    static void openUi() {
        obj("GarageUI")->SetActive(true);
        frame();
    }
    // Car 0 owned and driven, then the garage UI opened.
    void driveCarZero() {
        own(0);
        arrive();
        getInto(0);
        openUi();
    }
};

}  // namespace gearloft::testing
