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

namespace gearloft::testing {

class RecordingPivot : public GarageCameraPivot {
public:
    std::vector<int> moves;
    void MoveCamPivot(int i) override { moves.push_back(i); }
};

class GarageTest : public OpenWorldTest {
protected:
    static constexpr int kLevels = 10;  // buttons per performance row, wheels in the shop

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
                return slash == std::string::npos ? o : objectAt(o["children"], path.substr(slash + 1));
        throw std::logic_error("no object " + path);
    }

    static json highlights(const std::string& shop, std::initializer_list<const char*> tabs) {
        json refs = json::array();
        for (const char* t : tabs) refs.push_back(ref("GarageUI/" + shop + "/" + t + "/Highlight"));
        return refs;
    }
    static json tabs(std::initializer_list<const char*> names) {
        json out = json::array();
        for (const char* t : names) out.push_back(node(t, button(), {node("Highlight")}));
        return out;
    }
    // Item buttons, each with its lock as first child.
    static json items(const std::string& prefix, int n, json& refs, const std::string& parent) {
        json out = json::array();
        for (int i = 0; i < n; ++i) {
            const std::string name = prefix + std::to_string(i);
            out.push_back(node(name, button(), {node("Lock")}));
            refs.push_back(ref(parent + "/" + name));
        }
        return out;
    }
    static json slider(float min, float max, const char* setter) {
        return json::array({{{"type", "Slider"},
                             {"minValue", min},
                             {"maxValue", max},
                             {"onValueChanged",
                              {{{"target", "GarageUI"},
                                {"component", "Gearloft_Manager"},
                                {"method", setter}}}}}});
    }
    static json image() { return json::array({{{"type", "Image"}}}); }
    static json text() { return json::array({{{"type", "Text"}}}); }

    static json garageUi() {
        json torque = json::array(), brake = json::array(), top = json::array(),
             wheels = json::array();
        const std::string perf = "GarageUI/PerformanceShop";
        json perfChildren = tabs({"TopSpeedTab", "BrakeTab", "TorqueTab"});
        perfChildren.push_back(node("TopSpeed", {}, items("L", kLevels, top, perf + "/TopSpeed")));
        perfChildren.push_back(node("Brake", {}, items("L", kLevels, brake, perf + "/Brake")));
        perfChildren.push_back(node("Torque", {}, items("L", kLevels, torque, perf + "/Torque")));
        for (const char* bar : {"TopSpeedBar", "BrakeBar", "TorqueBar"})
            perfChildren.push_back(node(bar, image()));
        json upgradeChildren = tabs({"WheelTab", "PlateTab"});
        upgradeChildren.push_back(
            node("Wheels", {}, items("W", kLevels, wheels, "GarageUI/UpgradeShop/Wheels")));
        upgradeChildren.push_back(node("Plates"));
        json paintChildren = tabs({"BodyTab", "WheelTab", "StickerTab", "GlassTab"});
        paintChildren.push_back(node("Picker"));
        json tuningChildren = tabs({"CamberTab", "SuspensionTab"});
        tuningChildren.push_back(node("Camber", {},
                                      {node("Front", slider(-5, 5, "SetCurrentCarFrontCamber")),
                                       node("Rear", slider(-5, 5, "SetCurrentCarRearCamber"))}));
        tuningChildren.push_back(
            node("Suspension", {},
                 {node("Front", slider(0, 1, "SetCurrentCarFrontSuspension")),
                  node("Rear", slider(0, 1, "SetCurrentCarRearSuspension"))}));

        const std::string u = "GarageUI/";
        json ui = {
            {"menu", ref(u + "Menu")},
            {"paintShop", ref(u + "PaintShop")},
            {"performanceShop", ref(u + "PerformanceShop")},
            {"tunningShop", ref(u + "TuningShop")},
            {"upgradeShop", ref(u + "UpgradeShop")},
            {"stickerShop", ref(u + "StickerShop")},
            {"camber", ref(u + "TuningShop/Camber")},
            {"Suspension", ref(u + "TuningShop/Suspension")},
            {"paintSelection", ref(u + "PaintShop/Picker")},
            {"wheelSelection", ref(u + "UpgradeShop/Wheels")},
            {"plateSelection", ref(u + "UpgradeShop/Plates")},
            {"topSpeedSelection", ref(perf + "/TopSpeed")},
            {"brakeSelection", ref(perf + "/Brake")},
            {"torqueSelection", ref(perf + "/Torque")},
            {"frontWheelCamber", ref(u + "TuningShop/Camber/Front")},
            {"backWheelCamber", ref(u + "TuningShop/Camber/Rear")},
            {"frontWheelSuspension", ref(u + "TuningShop/Suspension/Front")},
            {"backWheelSuspension", ref(u + "TuningShop/Suspension/Rear")},
            {"topSpeedFillAmount", ref(perf + "/TopSpeedBar")},
            {"brakeFillAmount", ref(perf + "/BrakeBar")},
            {"torqueFillAmount", ref(perf + "/TorqueBar")},
            {"paintShopSelectBtns",
             highlights("PaintShop", {"BodyTab", "WheelTab", "StickerTab", "GlassTab"})},
            {"performanceShopSelectBtns",
             highlights("PerformanceShop", {"TopSpeedTab", "BrakeTab", "TorqueTab"})},
            {"tunningShopSelectBtns", highlights("TuningShop", {"CamberTab", "SuspensionTab"})},
            {"upgradeShopSelectBtns", highlights("UpgradeShop", {"WheelTab", "PlateTab"})},
            {"carPaintBack", ref(u + "CarBack")},
            {"bikePaintBack", ref(u + "BikeBack")}};
        json level = {{"levels", ref("Levels/Level0")}, {"levelPrize", 250}};
        json manager = {{"type", "Gearloft_Manager"},
                        {"cameraPivot", ref("GaragePivot")},
                        {"gamePlayUi", ui},
                        {"gameplayManager_Environment", ref("Environment")},
                        {"playerCanvas", ref("PlayerCanvas")},
                        {"FadeImg", ref("GarageFade")},
                        {"EnterBtn", ref("GarageEnter")},
                        {"car", true},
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
                        {"PaintBikes", {ref("GarageBikes/Paint0"), ref("GarageBikes/Paint1")}},
                        {"tunningShop", ref(u + "TuningShop")}};
        json performance = {
            {"type", "ProformanceShopConfig"}, {"Torque", torque}, {"Brake", brake}, {"TopSpeed", top}};
        json wheelShop = {{"type", "UpgardeShopConfig"}, {"wheel", wheels}};
        return node("GarageUI", {manager},
                    {node("Menu"), node("PaintShop", {}, paintChildren, hidden()),
                     node("PerformanceShop", {performance}, perfChildren, hidden()),
                     node("TuningShop", {}, tuningChildren, hidden()),
                     node("UpgradeShop", {wheelShop}, upgradeChildren, hidden()),
                     node("StickerShop", {}, {}, hidden()), node("CarBack"), node("BikeBack")},
                    hidden());
    }

    static json driveCar(int i) {
        const std::string p = "DriveCars/DriveCar" + std::to_string(i);
        return node("DriveCar" + std::to_string(i),
                    {{{"type", "RigidBody"}, {"mass", 1000}},
                     {{"type", "BoxCollider"}, {"size", {2, 1, 4}}},
                     {{"type", "VehicleController"}},
                     {{"type", "Gearloft_CarComponents"}, {"outlineColider", {ref(p + "/Outline")}}}},
                    {node("Entry", {}, {}, at(1.5f, 0, 0.5f, {{"rotation", {0, 90, 0}}})),
                     node("Outline", {{{"type", "MeshCollider"}, {"sharedMesh", "box"}, {"convex", true}}})},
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
        for (json o : {garageUi(), node("GarageFade", {}, {}, hidden()), node("GarageEnter", {}, {}, hidden()),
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
                            {node("Prize", text()), node("Loading", text()),
                             node("LoadingBar", image())})})
            objects.push_back(o);
        return s;
    }

    // ---- reading and acting -----------------------------------------------------------------
    static Gearloft_Manager& garage() { return *Gearloft_Manager::Instance; }
    static VL_Car_Customization& building() { return *comp<VL_Car_Customization>("Garage"); }
    static GamePlayUi& ui() { return garage().gamePlayUi; }
    static int clicks() {
        return int(comp<eng::AudioSource>("Sounds/Click")->playCount());
    }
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
