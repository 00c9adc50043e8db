// The bundled open world as the player reaches it: it loads cleanly, its HUD buttons reach
// their handlers, its lists have the lengths and order the game relies on, its triggers carry
// the tags the game compares, and it runs with the player on foot and the traffic moving.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ads/hud_rewards.h"
#include "garage/car_customization.h"
#include "garage/car_repair_system.h"
#include "garage/car_selector.h"
#include "garage/change_color.h"
#include "garage/modification_manager.h"
#include "garage/race_selection.h"
#include "garage/upgrade_shops.h"
#include "platform/core/assets.h"
#include "platform/core/random.h"
#include "platform/core/reflection.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/ui_layout.h"
#include "platform/services/display.h"
#include "platform/store/settings_store.h"
#include "platform/ui/field_text.h"
#include "platform/ui/widgets.h"
#include "platform/vehicles/vehicle_controller.h"
#include "platform/vehicles/waypoint_follower.h"
#include "shell/sound.h"
#include "tests/ads/ad_service_fixture.h"
#include "tests/content/gameplay_arrival.h"
#include "view/countdown_timer.h"
#include "world/bike_spots.h"
#include "world/drag_race.h"
#include "world/gameplay_hud.h"
#include "world/gameplay_manager.h"
#include "world/ik_driver.h"
#include "world/locked_wall.h"
#include "world/player_car.h"
#include "world/player_house.h"
#include "world/player_triggers.h"
#include "world/test_drive.h"
#include "world/traffic.h"

namespace gearloft {
namespace {
using namespace eng;
using nlohmann::json;

// Helpers for looking into the loaded world. They are static and read Engine::activeScene(), so a
// test must call arrive() first; until that has succeeded gm and hud are null too. The pointers
// they hand out are borrowed from the scene's own objects and must not be kept past a scene
// change.
class GameplaySceneTest : public testing::GameplayArrivalTest {
protected:
    // The log is cleared by arrive() just before Gameplay is loaded, so what start-up and the menu
    // logged is not counted, while the load and the rest of the test are. Returning the texts
    // instead of a flag lets a comparison with an empty list print the offending lines.
    static std::vector<std::string> problems() {
        std::vector<std::string> out;
        for (const LogLine& l : Logger::captured())
            if (l.level != LogLevel::Log) out.push_back(l.text);
        return out;
    }

    // By path from a root, shown or not.
    static GameObject* find(const std::string& path) {
        // For "Canvas/Top Bar/Pause" the slash is at 6, so the root is "Canvas" and the rest is
        // "Top Bar/Pause". With no slash, substr(0, npos) is the whole string, and the root itself
        // is returned before slash + 1 is ever computed.
        const size_t slash = path.find('/');
        const std::string root = path.substr(0, slash);
        // A root with the right name that lacks the rest of the path does not end the search, so
        // several roots may share a name and the first that holds the path wins.
        for (GameObject* r : Engine::activeScene()->GetRootGameObjects()) {
            if (r->name != root) continue;
            if (slash == std::string::npos) return r;
            if (Transform* t = r->transform()->Find(path.substr(slash + 1))) return t->gameObject();
        }
        // ADD_FAILURE marks the test failed without leaving it, so the caller carries on with a
        // null pointer. Loops over a table skip the entry and go on; a caller that chains straight
        // onto the result relies on the path being there.
        ADD_FAILURE() << "no " << path;
        return nullptr;
    }
    // Every object of the loaded scene, shown or not.
    static std::vector<GameObject*> everything() {
        // The scene keeps ownership; this is a snapshot of raw pointers, so objects created after
        // the call are not in it.
        std::vector<GameObject*> out;
        for (auto& o : Engine::activeScene()->objects()) out.push_back(o.get());
        return out;
    }
    template <class T>
    static std::vector<T*> all() {
        // Inactive objects count as well, because the walk goes over the scene's object list and
        // not down the active hierarchy. Each object adds the components it carries itself, not
        // those of its children, so a component is not listed twice. The order is that of the
        // scene's objects, which is what at(0) in the tests picks from.
        std::vector<T*> out;
        for (GameObject* go : everything())
            for (T* c : go->GetComponents<T>()) out.push_back(c);
        return out;
    }
    static std::vector<GameObject*> tagged(const std::string& tag) {
        // The comparison is exact, case and spaces included: "StuntPoint" and "Stunt Finish" are
        // two different spellings that must both match the scene. Inactive objects are found too,
        // so a hidden course can be searched.
        std::vector<GameObject*> out;
        for (GameObject* go : everything())
            if (go->tag == tag) out.push_back(go);
        return out;
    }
    // Whether any collider on the object is a trigger volume.
    static bool isTrigger(const GameObject* go) {
        // One trigger among several colliders is enough, so an object may have a solid body beside
        // its trigger. An object without colliders gives false.
        for (Collider* c : go->GetComponents<Collider>())
            if (c->isTrigger()) return true;
        return false;
    }
    static bool under(const GameObject* go, const GameObject* root) {
        // A null on either side gives false, so an unset reference shows up as a failed
        // expectation and not as a crash.
        return go && root && go->transform()->IsChildOf(root->transform());
    }

};

// The menu lists the vehicles by index; the open world's cars follow the same order.
std::vector<std::string> menuVehicleNames() {
    // The menu's file is read as plain JSON, without loading that scene, so the open world stays
    // the active scene while the names are compared.
    json menu = readJsonFile(Runtime::defaultContentDir() + "/scenes/MainMenu.scene.json");
    for (auto& o : menu["objects"])
        if (o.value("name", "") == "Menu")
            for (auto& c : o["components"])
                if (c["type"] == "VL_MainMenuManager") {
                    // The list order is the vehicle index, so the names are pushed in file order
                    // without sorting or removing duplicates.
                    std::vector<std::string> names;
                    for (auto& r : c["mainMenuManager_Cars"]) {
                        std::string path = r["ref"];
                        // Each reference is a path and its last part is the car's name. A path
                        // without a slash also works: rfind gives npos, npos + 1 wraps to 0, and
                        // the whole string is taken.
                        names.push_back(path.substr(path.rfind('/') + 1));
                    }
                    return names;
                }
    // No manager found means an empty list, which the caller's check for sixteen names turns into
    // a failure.
    return {};
}

TEST_F(GameplaySceneTest, LoadsWithoutAWarningAndStartsOnFoot) {
    // A fatal failure inside a called function leaves that function but not the test. The wrapper
    // stops the test here, before gm and hud could be used while still null; the other tests wrap
    // arrive() for the same reason.
    ASSERT_NO_FATAL_FAILURE(arrive());
    EXPECT_EQ(problems(), std::vector<std::string>{});
    EXPECT_FALSE(gm->isPlayerInCar);
    EXPECT_FALSE(gm->isPlayerInBike);
    // The player and the on-foot controls must be on through their whole parent chain, while the
    // sets below are tested by their own flag. That way a set left on under a hidden parent is
    // still caught.
    EXPECT_TRUE(gm->gameManager_Player->activeInHierarchy());
    EXPECT_TRUE(gm->gameManager_Player_UI->activeInHierarchy());
    for (auto* set : {gm->gameManager_Player_Car_UI.get(), gm->gameManager_Player_Bike_UI.get(),
                      gm->helicopter_UI.get()})
        EXPECT_FALSE(set->activeSelf()) << set->path();
    ASSERT_TRUE(Camera::main());
    // The main camera must be the on-foot one, so the car's or the garage's camera cannot have
    // taken over during the load.
    EXPECT_EQ(Camera::main(), gm->player_cam.get());
}

// Every reference the manager and the HUD are given is set; a scene that leaves one out plays
// on with a dead panel, so the file must not.
TEST_F(GameplaySceneTest, ManagerAndHudHaveEveryObjectTheyName) {
    ASSERT_NO_FATAL_FAILURE(arrive());
    // These fields are left out of the check because play fills them: currentCar is set on getting
    // into a car, and currentStuntLevel while a stunt runs. The names must match the reflected
    // fields letter for letter, odd spellings included, or the field is checked after all.
    const std::set<std::string> runtimeOnly = {
        "gameManager",  "currentCar",          "currentV3Controller",       "currentBike",
        "currentBikeHandler", "currentStuntLevel", "stuntPickupPosition", "dragRacePickupPosition",
        "dummyCarHandler",    "currentLoackedWallHandler"};
    // Stands in for the real save context: a reference is written as "set" when it points at
    // something and as null when it does not. Writing a reference list through it therefore shows
    // which entries are empty, with no need to know the element type.
    struct Marks : SaveContext {
        json refFor(const Object* t) override { return t ? json("set") : json(); }
    };
    // The list type is spelled out because gm and hud have different classes, and a braced list of
    // the two would not deduce a common one.
    for (Component* c : std::initializer_list<Component*>{gm, hud}) {
        const TypeInfo* type = c->type();
        // The field callbacks take an untyped pointer, so it has to come from the cast of the same
        // TypeInfo whose fields are read below.
        void* self = type->cast(c);
        for (const FieldInfo& f : type->fields) {
            if (runtimeOnly.count(f.name)) continue;
            const std::string what = type->name + "." + f.name;
            if (f.target) {
                // A field with a target accessor is a single reference and is tested directly.
                // Fields that are neither that nor a list of references, such as numbers and
                // texts, pass through this loop unchecked, so the few that matter are checked by
                // hand after it.
                EXPECT_TRUE(f.target(self)) << what << " is unset";
            } else if (f.kind == "array of reference") {
                Marks marks;
                const json list = f.write(self, marks);
                // An empty list and a list with holes are separate failures, since a loop over its
                // entries alone would accept an empty list.
                EXPECT_FALSE(list.empty()) << what << " is empty";
                for (const json& e : list) EXPECT_FALSE(e.is_null()) << what << " has a gap";
            }
        }
    }
    EXPECT_GT(hud->testDriveAcmountInCoins, 0);
    EXPECT_GE(hud->ary_carEnterClips.size(), 2u);
}

// Each of the HUD's buttons calls the handler its panel needs: the ones the HUD wires itself
// when it is created, and the ones the scene binds.
TEST_F(GameplaySceneTest, EveryHudButtonReachesItsHandler) {
    ASSERT_NO_FATAL_FAILURE(arrive());
    // A call whose target or method did not resolve is left out, so a broken binding looks the
    // same as none. The names have the form "Class.Method", taken from the reflected type of the
    // target.
    auto handlers = [](const Button* b) {
        std::vector<std::string> out;
        for (const PersistentCall& c : b->onClick.persistent)
            if (c.target && c.method) out.push_back(c.target->type()->name + "." + c.method->name);
        return out;
    };
    const std::vector<std::pair<std::string, std::string>> wiring = {
        // wired by the HUD when it is created
        {"Canvas/Test Drive/Cancel", "UiManager_Game.OnCancelDummyPanel"},
        {"Canvas/Test Drive/Pay Coins", "UiManager_Game.OnDummyPanelCoins"},
        {"Canvas/Test Drive/Watch Ad", "UiManager_Game.OnDummyPanelRewarded"},
        {"Canvas/Wall Unlock/Watch Ad", "UiManager_Game.OnWallUnlockYes"},
        {"Canvas/Wall Unlock/Cancel", "UiManager_Game.OnWallUnlockCancel"},
        {"Canvas/Bike Ride/Pay Coins", "UiManager_Game.OnBikeCoinsBuy"},
        {"Canvas/Bike Ride/Watch Ad", "UiManager_Game.OnBikeRideRewarded"},
        {"Canvas/Bike Ride/Cancel", "UiManager_Game.OnCancelBikeRide"},
        {"Canvas/Controls/Bike Get Out", "UiManager_Game.RideOutBike"},
        // bound in the scene
        {"Canvas/Top Bar/Pause", "UiManager_Game.OnPause"},
        {"Canvas/Pause Menu/Resume", "UiManager_Game.OnResume"},
        {"Canvas/Pause Menu/Home", "UiManager_Game.OnHome"},
        {"Canvas/Pause Menu/Restart", "UiManager_Game.OnRestart"},
        {"Canvas/Stunt Offer/Yes", "UiManager_Game.OnStuntYes"},
        {"Canvas/Stunt Offer/No", "UiManager_Game.OnStuntNo"},
        {"Canvas/Stunt Offer/Close", "UiManager_Game.OnCancel"},
        {"Canvas/Helicopter Offer/Cancel", "UiManager_Game.OnCancelDummyPanelHeli"},
        {"Canvas/Drag Race Offer/Cancel", "UiManager_Game.OnCancelDragRacePanel"},
        {"Canvas/Controls/Car/End Ride", "UiManager_Game.OnEndRide"},
        {"Canvas/Controls/On Foot/Jump", "UiManager_Game.JumpFix"},
        {"Canvas/Controls/Get In Out", "Gamemanager.GameManager_Get_In_Get_Out_Car"},
        {"Canvas/Helicopter Offer/Pay Coins", "Gamemanager.OnHelicpoterEnterCoins"},
        {"Canvas/Helicopter Offer/Watch Ad", "Gamemanager.OnHelicpoterEnterRewarded"},
        {"Canvas/Controls/Helicopter/Exit", "Gamemanager.OnExitHelicopter"},
        {"Canvas/Top Bar/Go Home", "Gamemanager.OnGoHomePlayer"},
        {"Canvas/Drag Race Offer/Race", "Gamemanager.OnDragRaceYes"},
        {"Canvas/Stunt Failed/OK", "Gamemanager.OnFailStuntLevel"},
        {"Canvas/Controls/Bike/Wheelie", "Gamemanager.OnWheelingDown"},
        {"Canvas/Controls/Bike/Wheelie Off", "Gamemanager.OnWheelingUp"},
    };
    for (auto& [path, handler] : wiring) {
        GameObject* go = find(path);
        // find() has already recorded the failure, so the remaining buttons are still checked in
        // the same run.
        if (!go) continue;
        auto* button = go->GetComponent<Button>();
        ASSERT_NE(button, nullptr) << path;
        auto got = handlers(button);
        // Exactly one, because a handler wired by the HUD and bound in the scene as well would run
        // twice on a press, and a count of 0 means it is not wired. Other handlers on the same
        // button are allowed here.
        EXPECT_EQ(std::count(got.begin(), got.end(), handler), 1) << path << " -> " << handler;
    }
    // The fields point at those buttons, and no button in the scene is dead.
    EXPECT_EQ(hud->btn_sitOut->gameObject(), gm->gameManager_Player_Car_GetInButton.get());
    EXPECT_EQ(hud->btn_pause->gameObject(), find("Canvas/Top Bar/Pause"));
    // This covers the buttons missing from the table, hidden ones and those of the garage
    // included: each must have at least one call that resolves.
    for (Button* b : all<Button>())
        EXPECT_FALSE(handlers(b).empty()) << b->gameObject()->path() << " does nothing";

    // A press runs the handler once: the pause menu opens and time stops.
    ASSERT_TRUE(hud->btn_pause->Click());
    // No frame is run between the press and the check, so the handler must have taken effect
    // inside Click() itself.
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_TRUE(hud->pnl_pause->activeSelf());
    // Resume puts the time scale back to 1 as well as closing the panel.
    ASSERT_TRUE(find("Canvas/Pause Menu/Resume")->GetComponent<Button>()->Click());
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_FALSE(hud->pnl_pause->activeSelf());
    // A result panel's button closes it, which is what the race waits for.
    hud->pnl_dragRaceFinish->SetActive(true);
    // The panel is shown by hand, so no race has to be driven to test its button.
    ASSERT_TRUE(find("Canvas/Race Won/Collect")->GetComponent<Button>()->Click());
    EXPECT_FALSE(hud->pnl_dragRaceFinish->activeSelf());
}

// The cars in vehicle-index order, each with its own data, checkpoint, home spot, seat,
// driver and four wheels of the same number of rims; the house parks the same sixteen.
TEST_F(GameplaySceneTest, PlayerCarsFollowTheVehicleIndex) {
    ASSERT_NO_FATAL_FAILURE(arrive());
    const std::vector<std::string> names = menuVehicleNames();
    // The sizes of the lists that the loop indexes with i are fatal checks, so a short list ends
    // the test before an index can run past its end. The carchecks size is a plain expectation
    // because the loop does not index it.
    ASSERT_EQ(names.size(), 16u);
    ASSERT_EQ(gm->gameManager_Player_Cars.size(), 16u);
    ASSERT_EQ(gm->carsOrignalPositions.size(), 16u);
    EXPECT_EQ(gm->carchecks.size(), 16u);
    auto* house = all<VL_Player_House>().at(0);
    ASSERT_EQ(house->Player_House_Player_Cars.size(), 16u);
    // Collects the body material of each car by address. Two cars sharing one material would leave
    // fewer than sixteen entries, and painting one would change the other.
    std::set<const Material*> paints;
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE("car " + std::to_string(i));
        GameObject* car = gm->gameManager_Player_Cars[size_t(i)].get();
        ASSERT_TRUE(car);
        // The name ties three places together: the menu's list, the object in the world and the
        // car's data. An index saved in the menu picks the right car here only if all three keep
        // one order.
        EXPECT_EQ(car->name, names[size_t(i)]);
        EXPECT_EQ(car->tag, "Player");
        auto* pc = car->GetComponent<VL_Player_Car>();
        ASSERT_TRUE(pc);
        ASSERT_TRUE(pc->Player_Car_Data);
        EXPECT_EQ(pc->Player_Car_Data->Car_Name, names[size_t(i)]);
        EXPECT_FALSE(pc->Player_Car_Data->Colors.empty());
        ASSERT_TRUE(pc->Car_Body);
        paints.insert(pc->Car_Body.get());
        // The stored controller must be the one on this very car; a reference copied from a
        // neighbour would be set, yet drive the wrong vehicle.
        EXPECT_EQ(pc->Car_Controller.get(), car->GetComponent<VehicleController>());
        EXPECT_TRUE(under(pc->Player_Car_Sit_Pos.get(), car));
        ASSERT_TRUE(under(pc->Player_Car_Driver.get(), car));
        EXPECT_TRUE(pc->Player_Car_Driver->GetComponent<IKDriver>());

        const std::vector<std::vector<Ref<GameObject>>*> rims = {&pc->ary_FL_Tyres_Rims, &pc->ary_FR_Tyres_Rims,
                            &pc->ary_RL_Tyres_Rims, &pc->ary_RR_Tyres_Rims};
        // The set holds rims by address, to tell forty separate objects from a list that repeats
        // some of them.
        std::set<const GameObject*> distinct;
        for (auto* list : rims) {
            // All four lists are measured against the front left one, since a rim choice is a
            // single index used on four wheels.
            EXPECT_EQ(list->size(), pc->ary_FL_Tyres_Rims.size());
            for (auto& rim : *list) {
                EXPECT_TRUE(under(rim.get(), car));
                distinct.insert(rim.get());
            }
        }
        // Every wheel the wheel shop offers fits.
        EXPECT_EQ(pc->ary_FL_Tyres_Rims.size(), 10u);
        // 4 lists x 10 rims = 40. If one wheel's list pointed at another wheel's rims, the sizes
        // would still be right but only 30 distinct objects would be left.
        EXPECT_EQ(distinct.size(), 40u) << "four wheels, ten rims each";

        auto checkpoints = car->GetComponentsInChildren<VL_Car_Checkpoint>(true);
        ASSERT_EQ(checkpoints.size(), 1u);
        // The checkpoint's id is what the world takes as the current car when the player steps on
        // it, so it has to equal the car's place in the list.
        EXPECT_EQ(checkpoints[0]->VL_Car_Id, i);
        EXPECT_TRUE(isTrigger(checkpoints[0]->gameObject()));
        // The house must refer to the same object, not to a lookalike parked in its place.
        EXPECT_EQ(house->Player_House_Player_Cars[size_t(i)].player_House_Cars.get(), car);
        EXPECT_LT(Vector3::Distance(gm->carsOrignalPositions[size_t(i)]->transform()->position(),
                                    car->transform()->position()),
                  0.5f)
            << "parked on its home spot";
    }
    // Each car was shown to hold one checkpoint, so sixteen in the whole scene means none lies
    // outside the cars.
    EXPECT_EQ(all<VL_Car_Checkpoint>().size(), 16u);
    EXPECT_EQ(paints.size(), 16u) << "repainting one car leaves the others as they were";
}

// The lists the open world's parts draw from, and the tags their triggers compare.
TEST_F(GameplaySceneTest, WorldListsAndTagsAreComplete) {
    ASSERT_NO_FATAL_FAILURE(arrive());
    // test drives
    auto* drives = gm->testDrives();
    ASSERT_TRUE(drives);
    EXPECT_EQ(drives->ary_cars.size(), 6u);
    // The same number as the list above, so a test-drive spot in the scene that was left out of
    // the list would show here.
    EXPECT_EQ(all<VL_DummyCar_Handler>().size(), 6u);
    for (auto& spot : drives->ary_cars) {
        EXPECT_EQ(spot->tag, "DummyCar");
        EXPECT_TRUE(isTrigger(spot.get()));
        auto* h = spot->GetComponent<VL_DummyCar_Handler>();
        ASSERT_TRUE(h);
        EXPECT_EQ(h->ary_cars.size(), 16u) << "one look per car index";
        EXPECT_FALSE(h->ary_particles.empty());
    }
    // bikes
    ASSERT_EQ(gm->gameManager_Player_Bikes.size(), 4u);
    for (auto& bike : gm->gameManager_Player_Bikes) {
        EXPECT_EQ(bike->tag, "Player");
        auto* parts = bike->GetComponent<PlayerBike>();
        ASSERT_TRUE(parts && parts->rider && parts->seatPoint);
        EXPECT_TRUE(bike->GetComponent<VL_BikeHandlerTriggerHandler>());
    }
    // Gathers the index of each seat. Comparing the set with 0 to 3 proves that each of the four
    // bikes can be reached and that no seat asks for a bike that is not in the list.
    std::set<int> bikeIndexes;
    for (auto* seat : all<BikeSitPointHandler>()) {
        bikeIndexes.insert(seat->BikeIndex);
        EXPECT_TRUE(under(seat->gameObject(), gm->DummyBikesPack.get()));
        // The seat is a child of the spot, and both hold the index. They must agree, or the offer
        // would be for one bike and the ride on another.
        auto* spot = seat->transform()->parent()->gameObject()->GetComponent<VL_BikeHandler>();
        ASSERT_TRUE(spot);
        EXPECT_EQ(spot->dummyIndex, seat->BikeIndex) << "the spot offers its own bike";
    }
    EXPECT_EQ(bikeIndexes, (std::set<int>{0, 1, 2, 3}));
    // stunts
    ASSERT_EQ(gm->stuntLevels.size(), 2u);
    // The start spots are parallel to the courses: entry a of one list belongs to entry a of the
    // other.
    ASSERT_EQ(gm->stuntLevelsSpawns.size(), 2u);
    for (size_t a = 0; a < 2; ++a) {
        GameObject* course = gm->stuntLevels[a].get();
        EXPECT_FALSE(course->activeSelf());
        int finish = 0, fail = 0;
        // The tag search covers the whole scene, so it is narrowed to this course. Each match adds
        // 1 as a bool, and an object with the tag but no trigger collider adds nothing.
        for (GameObject* go : tagged("Stunt Finish")) finish += under(go, course) && isTrigger(go);
        for (GameObject* go : tagged("Stunt Fail")) fail += under(go, course) && isTrigger(go);
        EXPECT_EQ(finish, 1) << course->name;
        EXPECT_GE(fail, 1) << course->name;
        // The start spot stands over the course's own road.
        RaycastHit hit;
        Vector3 start = gm->stuntLevelsSpawns[a]->transform()->position();
        // The course is off at load, so it is switched on and physics stepped once before the ray
        // is cast; its road has to be in the physics world to be hit. It is switched off again so
        // the scene is left as it was found.
        course->SetActive(true);
        Physics::Simulate(0.02f);
        // The ray goes straight down from the start spot for at most 3 units, so a spot beside the
        // road or far above it fails.
        EXPECT_TRUE(Physics::Raycast(start, Vector3{0, -1, 0}, hit, 3)) << course->name;
        course->SetActive(false);
    }
    EXPECT_GE(tagged("StuntPoint").size(), 1u);
    // drag race
    auto* race = DragRaceManager::instance.get();
    ASSERT_TRUE(race);
    // The manager's reference and the singleton must be one object, otherwise a race started
    // through one would not be seen by code using the other.
    EXPECT_EQ(gm->dragRaceManager.get(), race);
    ASSERT_EQ(race->ary_cars.size(), 3u);
    for (auto& opponent : race->ary_cars) {
        EXPECT_EQ(opponent->tag, "AiCar");
        auto* ai = opponent->GetComponent<DragRaceMovementAi>();
        ASSERT_TRUE(ai);
        EXPECT_GT(ai->acceleration, 0);
        EXPECT_GT(ai->maxSpeed, 0);
        EXPECT_EQ(ai->ary_wheels.size(), 4u);
        ASSERT_GE(opponent->transform()->childCount(), 1);
        EXPECT_FALSE(opponent->transform()->GetChild(0)->gameObject()->activeSelf())
            << "its race view shows only while it races";
        // The trigger may sit on the opponent or on a child, active or not, so the whole subtree
        // is searched. The children must be counted in because the race view under the car is off.
        bool sensor = false;
        for (Collider* c : opponent->GetComponentsInChildren<Collider>(true))
            sensor = sensor || c->isTrigger();
        EXPECT_TRUE(sensor) << "a trigger of its own to stop for the player";
    }
    ASSERT_EQ(race->ary_dragRaceLevels.size(), 2u);
    for (const DragRaceLevels& level : race->ary_dragRaceLevels) {
        ASSERT_TRUE(level.lvlObject && level.playerSpawnPosition && level.aiCarSpawnPosition &&
                    level.finishPoint && level.arrows);
        EXPECT_GE(level.finishPoint->transform()->childCount(), 2);
        int finishes = 0, aiFinishes = 0;
        // Both strips are in the scene at once, so finishes are counted per strip: one for the
        // player by tag, and one for the opponent by component.
        for (GameObject* go : tagged("RaceFinish")) finishes += under(go, level.lvlObject.get());
        for (auto* f : all<FailTriggerForAiCar>())
            aiFinishes += under(f->gameObject(), level.lvlObject.get());
        EXPECT_EQ(finishes, 1);
        EXPECT_EQ(aiFinishes, 1);
    }
    auto points = tagged("DragRace");
    EXPECT_EQ(points.size(), 2u);
    for (GameObject* p : points) {
        auto* id = p->GetComponent<DragRaceLevelId>();
        ASSERT_TRUE(id);
        // The id is used as an index into the two race levels checked above, so 0 and 1 are the
        // valid values.
        EXPECT_TRUE(id->LevelId >= 0 && id->LevelId < 2);
        EXPECT_GE(p->transform()->childCount(), 1) << "child 0 is where the car comes back";
        EXPECT_TRUE(under(p, gm->DragRacePickupsPack.get()));
    }
    // locked walls
    auto walls = all<LockedWallHandler>();
    ASSERT_EQ(walls.size(), 3u);
    // The numbers must differ from wall to wall; with a shared number the set would hold fewer
    // than three entries. Their actual values are left open.
    std::set<int> numbers;
    for (auto* wall : walls) {
        numbers.insert(wall->wallNumber);
        EXPECT_EQ(wall->gameObject()->tag, "UnlockWall");
        EXPECT_FALSE(wall->areaName.empty());
        EXPECT_TRUE(isTrigger(wall->gameObject()));
    }
    EXPECT_EQ(numbers.size(), 3u);
    // traffic
    auto traffic = all<VL_Traffic_Cars>();
    EXPECT_GE(traffic.size(), 20u);
    // Models are collected by name over all traffic cars. This is a separate demand from the size
    // of each car's own list, which could reach ten by repeating a few models.
    std::set<std::string> models;
    std::set<const WaypointPath*> loops;
    for (auto* car : traffic) {
        GameObject* go = car->gameObject();
        EXPECT_EQ(go->tag, "TrafficCar");
        EXPECT_TRUE(under(go, gm->allTraffic.get()));
        EXPECT_GE(car->carsList.size(), 10u);
        for (auto& m : car->carsList) models.insert(m->name);
        auto* follower = go->GetComponent<WaypointFollower>();
        ASSERT_TRUE(follower && follower->path);
        // At least three points, since a path with two could only run back and forth along a line.
        EXPECT_GE(follower->path->count(), 3);
        loops.insert(follower->path.get());
        auto sensors = go->GetComponentsInChildren<VL_Traffic_Collision_Detection>(true);
        ASSERT_EQ(sensors.size(), 1u);
        // The sensor must hold the follower of its own car; with another car's follower it would
        // act on the wrong one.
        EXPECT_EQ(sensors[0]->spline.get(), follower);
        int rears = 0;
        // The search is over all rear triggers in the scene, so it is narrowed to this car.
        // Exactly one is expected.
        for (GameObject* r : tagged("Rear")) rears += under(r, go) && isTrigger(r);
        EXPECT_EQ(rears, 1);
    }
    EXPECT_GE(models.size(), 10u);
    EXPECT_GE(loops.size(), 2u);
    // the helicopter, the garage gate and the player
    EXPECT_EQ(tagged("Heli").size(), 1u);
    // at(0) throws when the list is empty, so a missing helicopter ends the test here on top of
    // the failed count above.
    EXPECT_TRUE(isTrigger(tagged("Heli").at(0)));
    // Two helicopters exist and only one shows at the start: the parked one is on and the one that
    // is flown is off.
    EXPECT_FALSE(gm->orignalhelicopter->activeSelf());
    EXPECT_TRUE(gm->fakehelicopter->activeSelf());
    for (const char* tag : {"open", "close"}) {
        auto gate = tagged(tag);
        // The tags are compared in lower case, and there must be one of each, as the garage test
        // takes the first one found for its positions.
        ASSERT_EQ(gate.size(), 1u) << tag;
        EXPECT_TRUE(isTrigger(gate[0])) << tag;
    }
    EXPECT_EQ(gm->gameManager_Player->tag, "Player");
}

// The countdown before a drag race ends by giving the player the car camera and controls
// back, which is what lets the opponent start.
TEST_F(GameplaySceneTest, CountdownEndsWithTheCarCameraAndControls) {
    ASSERT_NO_FATAL_FAILURE(arrive());
    // The panel is shown by hand, so the countdown runs on its own without a race or a car behind
    // it.
    hud->pnl_123->SetActive(true);
    // Two checks bracket the end of the countdown: still up after 4.5 seconds, gone after 4.5 + 1
    // = 5.5. A changed length has to stay between those, or both waits must move.
    Engine::runFor(4.5);
    EXPECT_TRUE(hud->pnl_123->activeSelf());
    EXPECT_FALSE(gm->car_cam->gameObject()->activeInHierarchy());
    Engine::runFor(1);
    EXPECT_FALSE(hud->pnl_123->activeSelf());
    EXPECT_TRUE(gm->car_cam->gameObject()->activeInHierarchy());
    EXPECT_TRUE(gm->gameManager_Player_Car_UI->activeSelf());
}

// The first visit's cut scene hides itself, and the world comes back with the guide arrows.
TEST_F(GameplaySceneTest, FirstVisitCutSceneEndsByItself) {
    // Passing true leaves "FirstEntry" unset after SetUp has wiped the preferences, and that makes
    // this a first visit. The other tests store 1 and skip the cut scene.
    ASSERT_NO_FATAL_FAILURE(arrive(true));
    EXPECT_TRUE(gm->firstCutScene->activeSelf());
    EXPECT_FALSE(gm->arrowsForFirstTime->activeSelf());
    // The objects must be off while the cut scene plays, otherwise finding them on after the wait
    // would prove nothing.
    for (auto& o : gm->dataToEnableAfterCutscene) EXPECT_FALSE(o->activeSelf()) << o->path();
    // Nothing is pressed during these seven seconds, so the scene has to end through its own
    // timing.
    Engine::runFor(7);
    EXPECT_FALSE(gm->firstCutScene->activeSelf());
    EXPECT_TRUE(gm->arrowsForFirstTime->activeSelf());
    EXPECT_TRUE(hud->pnl_firstTime->activeSelf());
    for (auto& o : gm->dataToEnableAfterCutscene) EXPECT_TRUE(o->activeSelf()) << o->path();
    EXPECT_EQ(problems(), std::vector<std::string>{});
}

// A few seconds of the open world: the player walks, the traffic drives its loops, and the
// car the player owns can be entered from its checkpoint and driven off.
TEST_F(GameplaySceneTest, RunsWithThePlayerOnFootAndTrafficMoving) {
    ASSERT_NO_FATAL_FAILURE(arrive());
    std::map<const GameObject*, Vector3> before;
    // Positions are stored by value and keyed by object, because the transforms change as the
    // world runs.
    for (auto* car : all<VL_Traffic_Cars>()) before[car->gameObject()] = car->transform()->position();
    GameObject* player = gm->gameManager_Player.get();
    const Vector3 start = player->transform()->position();
    // The axis stays held until it is released, so the release has to come before the next part,
    // where the same axis would otherwise still be pushing.
    Input::holdAxis("Vertical", 1);
    Engine::runFor(3);
    Input::releaseAxis("Vertical");
    // More than 5 units in 3 seconds, as a straight-line distance. The height is tested on its own
    // below, so falling through the ground cannot pass for walking.
    EXPECT_GT(Vector3::Distance(player->transform()->position(), start), 5) << "the player walks";
    EXPECT_NEAR(player->transform()->position().y, start.y, 0.3f) << "on the ground";
    int moved = 0;
    // Each comparison adds 0 or 1. The distance is a straight line from the old place, so a car
    // has to end up more than 10 units away from it, and one stuck in place or jittering is not
    // counted.
    for (auto& [car, at] : before) moved += Vector3::Distance(car->transform()->position(), at) > 10;
    EXPECT_EQ(moved, int(before.size())) << "every traffic car drives";

    // Car 0 is owned from the start; its checkpoint offers the get-in button.
    GameObject* car = gm->gameManager_Player_Cars[0].get();
    ASSERT_TRUE(car->activeInHierarchy());
    auto* checkpoint = car->GetComponentInChildren<VL_Car_Checkpoint>();
    // The player is put straight into the checkpoint's trigger instead of being walked there, with
    // the player's origin 0.4 below the centre of the checkpoint.
    player->transform()->setPosition(checkpoint->transform()->position() + Vector3{0, -0.4f, 0});
    // The overlap is noticed while the world runs, not when the position is set, so some time has
    // to pass before the button is up.
    Engine::runFor(0.2);
    EXPECT_EQ(gm->CurrentPlayerCarId, 0);
    ASSERT_TRUE(gm->gameManager_Player_Car_GetInButton->activeSelf());
    // btn_sitOut is the same object as the get-in button tested in the line above; the HUD test
    // holds the two together.
    ASSERT_TRUE(hud->btn_sitOut->Click());
    EXPECT_TRUE(gm->isPlayerInCar);
    EXPECT_EQ(gm->currentCar.get(), car);
    const Vector3 parked = car->transform()->position();
    Input::holdAxis("Vertical", 1);
    Engine::runFor(3);
    Input::releaseAxis("Vertical");
    // Only the gain along z counts, so a car that slides sideways or rolls back off its spot
    // fails.
    EXPECT_GT(car->transform()->position().z - parked.z, 5) << "it drives forward, off its spot";
    EXPECT_GT(car->transform()->position().y, 0.2f) << "on its wheels";
    EXPECT_EQ(problems(), std::vector<std::string>{});
}

// Into car 0, the one every player owns, from its checkpoint.
void getIntoCar(Gamemanager* gm, UiManager_Game* hud, size_t index) {
    // The index may be any car that is active in the house, not just 0, and at() throws for one
    // out of range. The checks inside are fatal but leave this function alone, so callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE.
    GameObject* car = gm->gameManager_Player_Cars.at(index).get();
    auto* checkpoint = car->GetComponentInChildren<VL_Car_Checkpoint>();
    gm->gameManager_Player->transform()->setPosition(checkpoint->transform()->position() +
                                                     Vector3{0, -0.4f, 0});
    // Gives the trigger time to report the player; without it the button would not be up when it
    // is pressed.
    Engine::runFor(0.2);
    ASSERT_TRUE(hud->btn_sitOut->Click());
    ASSERT_TRUE(gm->isPlayerInCar);
}

// A fatal failure in the inner call is still seen by a wrapper around this one, because the check
// covers everything that runs inside the statement.
void getIntoFirstCar(Gamemanager* gm, UiManager_Game* hud) { getIntoCar(gm, hud, 0); }

// Both stunt courses can be driven from their start to the finish line at the stunt limits:
// the jumps clear their gaps and the run pays.
TEST_F(GameplaySceneTest, StuntCoursesCanBeFinished) {
    ASSERT_NO_FATAL_FAILURE(arrive());
    ASSERT_NO_FATAL_FAILURE(getIntoFirstCar(gm, hud));
    GameObject* point = tagged("StuntPoint").at(0);
    // Copies, not references: the loop overwrites the manager's own lists, and the second course
    // could not be found again after the first turn.
    const auto courses = gm->stuntLevels;
    const auto spawns = gm->stuntLevelsSpawns;
    for (size_t a = 0; a < courses.size(); ++a) {
        SCOPED_TRACE(courses[a]->name);
        // one course on offer, so the draw takes it
        gm->stuntLevels = {courses[a]};
        gm->stuntLevelsSpawns = {spawns[a]};
        // Set by hand, in place of driving the car onto the pickup, so that the run has the point
        // it started from.
        gm->stuntPickupPosition = point;
        hud->pnl_stunt->SetActive(true);
        const int coins = hud->GetPlayerCoins();
        hud->OnStuntYes();
        // This reference is set while a run is on and cleared when it ends, which is what the loop
        // below waits for.
        ASSERT_TRUE(gm->currentStuntLevel);
        Input::holdAxis("Vertical", 1);
        // At most 40 x 60 = 2400 frames, so a car that gets stuck fails the checks below instead
        // of hanging the test. The throttle is held and nothing steers, so the course has to be
        // drivable straight ahead.
        for (int i = 0; i < 40 * 60 && gm->currentStuntLevel; ++i) frame();
        Input::releaseAxis("Vertical");
        EXPECT_FALSE(hud->pnl_stuntFail->activeSelf()) << "fell off";
        // The reward of 150 is measured against the balance read before this run, so the payment
        // of the first course does not count for the second. A run that ended by failing or by the
        // frame limit does not reach it.
        EXPECT_EQ(hud->GetPlayerCoins(), coins + 150);
        // Without this wait the second course would be started while the end of the first is still
        // playing out.
        Engine::runFor(5.5);  // the cover
    }
}

// A drag race on either strip: the opponent keeps to its lane and reaches its own finish, so a
// player who stays at the start loses.
TEST_F(GameplaySceneTest, DragRaceOpponentReachesItsFinish) {
    ASSERT_NO_FATAL_FAILURE(arrive());
    ASSERT_NO_FATAL_FAILURE(getIntoFirstCar(gm, hud));
    auto* race = DragRaceManager::instance.get();
    for (GameObject* point : tagged("DragRace")) {
        SCOPED_TRACE(point->name);
        // The race is offered by handing the point over directly; the car itself stays where the
        // last step left it.
        race->MeetRacePoint(point);
        EXPECT_TRUE(hud->pnl_dragRace->activeSelf());
        gm->OnDragRaceYes();
        // Long enough for the countdown panel to be up, and short enough that it has not closed
        // again. The check after it is fatal, since the camera test below makes sense only during
        // the countdown.
        Engine::runFor(5.1);
        ASSERT_TRUE(hud->pnl_123->activeSelf());
        GameObject* opponent = race->opponent();
        ASSERT_TRUE(opponent);
        // The countdown is watched through the opponent's race view, both cars on the line.
        const std::vector<Camera*> cameras = Camera::allCameras();
        // A single camera proves the others were switched off, so the one examined below is the
        // one drawing the picture.
        ASSERT_EQ(cameras.size(), 1u);
        EXPECT_TRUE(cameras[0]->transform()->IsChildOf(opponent->transform()));
        for (GameObject* car : {opponent, gm->currentCar.get()}) {
            const Vector3 v = cameras[0]->WorldToViewportPoint(car->transform()->position());
            // The depth is needed besides x and y: a point behind the camera can still project to
            // values between 0 and 1. In front means z above 0, and inside the picture means x and
            // y strictly between 0 and 1.
            EXPECT_GT(v.z, 0) << car->name;
            EXPECT_TRUE(v.x > 0 && v.x < 1 && v.y > 0 && v.y < 1) << car->name << " at " << v.x
                                                                << ", " << v.y;
        }
        const Vector3 start = opponent->transform()->position();
        // No axis is held, so the player's car stays at the line and the opponent decides the
        // race. The limit of 2400 frames ends the wait if it never arrives, and the fatal check
        // after the loop reports it.
        for (int i = 0; i < 40 * 60 && !hud->pnl_dragRaceFail->activeSelf(); ++i) frame();
        ASSERT_TRUE(hud->pnl_dragRaceFail->activeSelf());
        EXPECT_TRUE(race->isRaceFail);
        // The strips run along z, so a change in x is sideways drift. The tolerance of 0.01 leaves
        // room for rounding but not for steering.
        EXPECT_NEAR(opponent->transform()->position().x, start.x, 0.01f) << "kept to its lane";
        EXPECT_FALSE(hud->pnl_dragRaceFinish->activeSelf());
        // The race waits for the result panel to close before it brings the car back, so the press
        // has to come before the wait.
        ASSERT_TRUE(find("Canvas/Race Lost/OK")->GetComponent<Button>()->Click());
        Engine::runFor(5.5);
        EXPECT_TRUE(gm->currentCar->activeSelf());
        EXPECT_FALSE(race->currentDragRaceLevel.lvlObject->activeSelf());
        EXPECT_GT(Vector3::Distance(gm->currentCar->transform()->position(),
                                    point->transform()->position()), 3)
            << "back beside the point, not on it";
    }
    EXPECT_EQ(problems(), std::vector<std::string>{});
}

// ---- the garage ---------------------------------------------------------------------------

std::vector<std::string> handlersOf(const Button* b) {
    // The order of the calls is kept, and those without a resolved target or method are dropped.
    // Some tests count one name in the list while others compare the whole of it, so a dropped
    // call makes the comparison fail.
    std::vector<std::string> out;
    for (const PersistentCall& c : b->onClick.persistent)
        if (c.target && c.method) out.push_back(c.target->type()->name + "." + c.method->name);
    return out;
}

// Into a car (car 0 unless told) and on into the garage's bay, its canvas up.
void intoTheBay(Gamemanager* gm, UiManager_Game* hud, size_t car = 0) {
    ASSERT_NO_FATAL_FAILURE(getIntoCar(gm, hud, car));
    // The garage is entered by calling its start directly, which skips the drive through the gate
    // and its triggers. The car must already be entered, since the garage works on the one the
    // player sits in.
    gm->gameManger_Customization->Car_Customization_Start();
    // A few frames for the canvas to come up and its components to wake; before that the menu's
    // buttons are not ready to be tested.
    Engine::runFor(0.1);
}

// The menu picked car 0, but the player drove another car of the house into the bay: the
// garage's shops and paint work on the car standing there.
TEST_F(GameplaySceneTest, TheGarageWorksOnTheCarInTheBay) {
    // Stored after SetUp has wiped the preferences and before arrive(), so the world finds it when
    // it loads and car 2 is there to be entered.
    Prefs().SetInt("CurrentGun2", 1);
    ASSERT_NO_FATAL_FAILURE(arrive());
    // The menu's pick has to be another car than the one driven in, or the test could not tell
    // which of the two the garage follows.
    ASSERT_EQ(Prefs().GetInt("SelectedGun"), 0);
    ASSERT_NO_FATAL_FAILURE(intoTheBay(gm, hud, 2));
    auto* manager = find("GarageUI")->GetComponent<Gearloft_Manager>();
    auto* paint = find("GarageUI/Paint")->GetComponent<ChangeColor>();
    EXPECT_EQ(manager->SelectedCar, 2);
    EXPECT_EQ(paint->CarSelected, 2);
    ASSERT_TRUE(find("GarageUI/Menu/Paint")->GetComponent<Button>()->Click());
    Engine::runFor(0.1);
    GameObject* blue = find("GarageUI/PaintShop/Picker/Blue");
    ASSERT_TRUE(blue->GetComponent<Button>()->Click());
    const Color c = blue->GetComponent<Image>()->color;
    // The key is the car's index followed by "BlueMat", so car 2 writes "2BlueMat". The default of
    // -1 is no valid colour value, so a key that was never written cannot match by chance.
    EXPECT_FLOAT_EQ(Prefs().GetFloat("2BlueMat", -1), c.b);
    EXPECT_FALSE(Prefs().HasKey("0BlueMat")) << "the menu's car was painted";
    // The painted material takes red, green and blue from the button, but its alpha is expected to
    // be 255 whatever the button's own alpha is.
    EXPECT_EQ(paint->colorMat.at(2)->color(), (Color{c.r, c.g, c.b, 255}));
    EXPECT_EQ(problems(), std::vector<std::string>{});
}

// The fixed argument a button's single call passes, as the scene wrote it.
Arg argOf(const Button* b) {
    // With no call, or more than one, an empty argument is returned instead of picking one, so a
    // button wired twice does not pass on its first call.
    return b->onClick.persistent.size() == 1 ? b->onClick.persistent[0].arg : Arg{};
}

// The building is the world's garage, faces the street and is given its manager and canvas;
// the canvas's manager is given the world it moves the player and the cars in.
TEST_F(GameplaySceneTest, GarageIsWiredToTheOpenWorld) {
    ASSERT_NO_FATAL_FAILURE(arrive());
    GameObject* building = find("Garage");
    ASSERT_TRUE(building);
    auto* garage = building->GetComponent<VL_Car_Customization>();
    ASSERT_TRUE(garage);
    EXPECT_EQ(gm->gameManger_Customization.get(), garage);
    EXPECT_EQ(gm->garageEnterCam.get(), garage->Car_Customization_Enter_Cam.get());
    // The link must run both ways: the manager knows the garage, and the garage knows the same
    // manager.
    EXPECT_EQ(garage->Manager.get(), gm);
    const TypeInfo* type = garage->type();
    for (const FieldInfo& f : type->fields) {
        // Only fields holding a single reference have a target accessor; values and lists are
        // skipped here.
        if (f.target) {
            EXPECT_TRUE(f.target(type->cast(garage))) << f.name << " is unset";
        }
    }
    for (GameObject* cam : {garage->Car_Customization_Cam.get(), garage->Car_Customization_Enter_Cam.get()}) {
        EXPECT_TRUE(cam->GetComponent<Camera>()) << cam->path();
        EXPECT_FALSE(cam->activeSelf()) << cam->path() << " waits for a car";
    }
    for (const Transform* mark :
         {garage->Car_Customization_Point.get(), garage->Car_Customization_Cam_Target.get(),
          garage->Car_Customization_BodyColor.get(), garage->Car_Customization_AlloyRims.get(),
          garage->Car_Customization_AirSuspensions.get(), garage->Car_Customization_WheelCamber.get(),
          garage->Car_Customization_EngineUpgrade.get(), garage->Car_Customization_BrakeUpgrade.get()})
        EXPECT_TRUE(under(mark->gameObject(), building)) << mark->gameObject()->path();

    // From the street (south) a car meets the "open" trigger, then the gate, then "close",
    // then the bay; it leaves facing the street, beside the approach rather than in it.
    const float open = tagged("open").at(0)->transform()->position().z;
    // Depth into the building is read from z, which grows from the street towards the bay. The
    // four places must therefore come in the order open, gate, close, bay, with no two level.
    const float close = tagged("close").at(0)->transform()->position().z;
    const Vector3 gate = garage->Car_Customization_Garage_Gate->transform()->position();
    const Vector3 bay = garage->Car_Customization_Point->position();
    EXPECT_LT(open, gate.z);
    EXPECT_LT(gate.z, close);
    EXPECT_LT(close, bay.z);
    // The gate must lie beyond z = -150 + 6 = -144.
    EXPECT_GT(gate.z, -150 + 6) << "off the road";
    const Transform* exit = garage->garageExitPoint.get();
    // South is negative z. A forward z below -0.99 allows about 8 degrees of turn away from
    // straight south.
    EXPECT_LT(exit->forward().z, -0.99f);
    EXPECT_LT(exit->position().z, gate.z);
    // More than 6 units to the side of the gate, either way, which keeps a leaving car out of the
    // path of the entry triggers.
    EXPECT_GT(std::abs(exit->position().x - gate.x), 6);
    EXPECT_EQ(garage->Car_Customization_Garage_Gate->stateName(), "Closed");

    // the canvas and its manager
    GameObject* ui = garage->Car_Customization_UI.get();
    ASSERT_TRUE(ui);
    EXPECT_FALSE(ui->activeSelf()) << "hidden until a car is in the bay";
    auto* manager = ui->GetComponent<Gearloft_Manager>();
    ASSERT_TRUE(manager);
    EXPECT_TRUE(manager->car);
    EXPECT_FALSE(manager->bike);
    EXPECT_EQ(manager->FadeImg.get(), find("Canvas/Fade"));
    EXPECT_EQ(manager->playerCanvas.get(), gm->gameManager_Player_UI.get());
    EXPECT_EQ(manager->gameplayManager_Player.get(), gm->gameManager_Player.get());
    EXPECT_EQ(manager->gameplayManager_Environment.get(), gm->Environment.get());
    EXPECT_EQ(manager->driveRig.get(), gm->Player_Car_Cam.get());
    EXPECT_EQ(manager->driveCanvas.get(), gm->gameManager_Player_Car_UI.get());
    // The sizes must match before the two lists are compared entry by entry with one index.
    ASSERT_EQ(manager->driveCars.size(), gm->gameManager_Player_Cars.size());
    for (size_t i = 0; i < manager->driveCars.size(); ++i)
        EXPECT_EQ(manager->driveCars[i].get(), gm->gameManager_Player_Cars[i].get()) << "car " << i;

    // every panel, tab, slider and bar the shops switch
    struct Marks : SaveContext {
        json refFor(const Object* t) override { return t ? json("set") : json(); }
    };
    Marks marks;
    const TypeInfo* mt = manager->type();
    json panels;
    // The panels are one struct field, found by name and written as a JSON object. If no field has
    // that name, panels stays null and the next check is the one that fails.
    for (const FieldInfo& f : mt->fields)
        if (f.name == "gamePlayUi") panels = f.write(mt->cast(manager), marks);
    ASSERT_TRUE(panels.is_object());
    // Each member must come out as "set" or as a list of "set". This means the struct may hold
    // nothing but references and lists of them: a plain number added to it would fail here.
    for (auto& [name, value] : panels.items()) {
        if (value.is_array())
            for (const json& e : value) EXPECT_EQ(e, "set") << name << " has a gap";
        else
            EXPECT_EQ(value, "set") << name << " is unset";
    }
    const GamePlayUi& p = manager->gamePlayUi;
    EXPECT_EQ(p.paintShopSelectBtns.size(), 4u);
    EXPECT_EQ(p.performanceShopSelectBtns.size(), 3u);
    EXPECT_EQ(p.tunningShopSelectBtns.size(), 2u);
    EXPECT_EQ(p.upgradeShopSelectBtns.size(), 2u);
    // The manager holds the tuning shop in two places, and both must be the same panel or one of
    // them would be shown and hidden without the other.
    EXPECT_EQ(manager->tunningShop.get(), p.tunningShop.get());
    EXPECT_EQ(problems(), std::vector<std::string>{});
}

// Every garage button calls its handler: the hub opens the shops and leaves through the
// building, each level and wheel sets its own value, and its lock buys that same item.
TEST_F(GameplaySceneTest, EveryGarageButtonReachesItsHandler) {
    ASSERT_NO_FATAL_FAILURE(arrive());
    auto* garage = find("Garage")->GetComponent<VL_Car_Customization>();
    // The paths are built from the canvas's own name, so the table below stays right if the canvas
    // is renamed.
    const std::string ui = garage->Car_Customization_UI->name;
    const std::vector<std::pair<std::string, std::string>> wiring = {
        {"Menu/Paint", "Gearloft_Manager.OpenPaintShop"},
        {"Menu/Upgrade", "Gearloft_Manager.OpenUpgradeShop"},
        {"Menu/Tuning", "Gearloft_Manager.OpenTunningShop"},
        {"Menu/Performance", "Gearloft_Manager.OpenPerformanceShop"},
        {"Menu/Sticker", "Gearloft_Manager.OpenStickerShop"},
        {"Menu/Exit", "VL_Car_Customization.GarageExit"},
        {"PaintShop/BodyTab", "Gearloft_Manager.BodyPaintSelect"},
        {"PaintShop/WheelTab", "Gearloft_Manager.WheelPaintSelect"},
        {"PaintShop/StickerTab", "Gearloft_Manager.StickerPaintSelect"},
        {"PaintShop/GlassTab", "Gearloft_Manager.GlassPaintSelect"},
        {"PaintShop/CarBack", "Gearloft_Manager.PaintBack"},
        {"UpgradeShop/WheelTab", "Gearloft_Manager.WheelSelect"},
        {"UpgradeShop/PlateTab", "Gearloft_Manager.PLateSelect"},
        {"TuningShop/CamberTab", "Gearloft_Manager.CamberSelect"},
        {"TuningShop/SuspensionTab", "Gearloft_Manager.susPensionSelect"},
        {"PerformanceShop/TopSpeedTab", "Gearloft_Manager.TopSpeedSelect"},
        {"PerformanceShop/BrakeTab", "Gearloft_Manager.BrakeSelect"},
        {"PerformanceShop/TorqueTab", "Gearloft_Manager.TorqueSelect"},
        {"PerformanceShop/Back", "Gearloft_Manager.PerformanceShopBack"},
    };
    for (auto& [path, handler] : wiring) {
        GameObject* go = find(ui + "/" + path);
        if (!go) continue;
        auto* button = go->GetComponent<Button>();
        ASSERT_NE(button, nullptr) << path;
        auto got = handlersOf(button);
        EXPECT_EQ(std::count(got.begin(), got.end(), handler), 1) << path << " -> " << handler;
    }
    // The name of the handler is not enough here: the call must go to the component of this
    // building, as the exit moves the car to that object's own exit point.
    EXPECT_EQ(find(ui + "/Menu/Exit")->GetComponent<Button>()->onClick.persistent.at(0).target.get(),
              garage);

    // The lock is the first child of the button it covers. No children, or a first child without a
    // button, gives null, which the callers treat as a failure.
    auto lockOf = [](const Button* b) {
        Transform* t = b->gameObject()->transform();
        return t->childCount() ? t->GetChild(0)->gameObject()->GetComponent<Button>() : nullptr;
    };
    auto* perf = all<ProformanceShopConfig>().at(0);
    const std::vector<std::tuple<const std::vector<Ref<Button>>*, std::string, std::string>> rows = {
        {&perf->Torque, "Gearloft_Manager.SetTorque", "ProformanceShopConfig.BuyTorque"},
        {&perf->Brake, "Gearloft_Manager.Setbrake", "ProformanceShopConfig.BuyBrake"},
        {&perf->TopSpeed, "Gearloft_Manager.SetTopSpeed", "ProformanceShopConfig.BuyTopSpeed"}};
    for (auto& [row, set, buy] : rows) {
        ASSERT_EQ(row->size(), 10u) << set;
        for (int i = 0; i < 10; ++i) {
            SCOPED_TRACE(set + " level " + std::to_string(i));
            const Button* level = (*row)[size_t(i)].get();
            ASSERT_TRUE(level);
            EXPECT_EQ(handlersOf(level), std::vector<std::string>{set});
            // The level passes a fraction and its lock a whole index: button 0 sets 0.1 and buys
            // item 0, button 9 sets 1.0 and buys item 9. Shifting one list against the other would
            // sell a different level from the one shown.
            EXPECT_EQ(argOf(level), Arg{float(i + 1) / 10});
            const Button* lock = lockOf(level);
            ASSERT_TRUE(lock);
            EXPECT_EQ(handlersOf(lock), std::vector<std::string>{buy});
            EXPECT_EQ(argOf(lock), Arg{i});
        }
    }
    auto* wheels = all<UpgardeShopConfig>().at(0);
    ASSERT_EQ(wheels->wheel.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE("wheel " + std::to_string(i));
        const Button* wheel = wheels->wheel[size_t(i)].get();
        ASSERT_TRUE(wheel);
        // A wheel passes its index as it is, unlike the levels above, because it picks a rim out
        // of the ten on each wheel.
        EXPECT_EQ(handlersOf(wheel), std::vector<std::string>{"Gearloft_Manager.SetCurrentCarWheel"});
        EXPECT_EQ(argOf(wheel), Arg{i});
        const Button* lock = lockOf(wheel);
        ASSERT_TRUE(lock);
        // The lock on a wheel calls BuyStickers on the wheel shop's configuration; whatever its
        // name says, this is the call that has to carry the wheel's index.
        EXPECT_EQ(handlersOf(lock), std::vector<std::string>{"UpgardeShopConfig.BuyStickers"});
        EXPECT_EQ(argOf(lock), Arg{i});
    }
    // The four sliders write the car's camber and suspension as they move.
    const GamePlayUi& p = garage->Car_Customization_UI->GetComponent<Gearloft_Manager>()->gamePlayUi;
    const std::vector<std::pair<const Slider*, std::string>> sliders = {
        {p.frontWheelCamber.get(), "SetCurrentCarFrontCamber"},
        {p.backWheelCamber.get(), "SetCurrentCarRearCamber"},
        {p.frontWheelSuspension.get(), "SetCurrentCarFrontSuspension"},
        {p.backWheelSuspension.get(), "SetCurrentCarRearSuspension"}};
    for (auto& [slider, method] : sliders) {
        ASSERT_TRUE(slider) << method;
        std::vector<std::string> got;
        for (const PersistentCall& c : slider->onValueChanged.persistent)
            if (c.target && c.method) got.push_back(c.method->name);
        // The whole list is compared, so a second call on a slider fails as well; it would write
        // another value each time the slider moves.
        EXPECT_EQ(got, std::vector<std::string>{method});
    }
}

// In the bay with the first car: the hub's buttons open a shop and come back, and its leave
// button puts the car at the exit with the HUD back.
TEST_F(GameplaySceneTest, GarageMenuOpensAShopAndLeavesForTheStreet) {
    ASSERT_NO_FATAL_FAILURE(arrive());
    ASSERT_NO_FATAL_FAILURE(intoTheBay(gm, hud));
    auto* garage = find("Garage")->GetComponent<VL_Car_Customization>();
    // the canvas wakes with the first car in the bay
    auto* manager = Gearloft_Manager::Instance.get();
    ASSERT_TRUE(manager && manager->gameObject()->activeInHierarchy());
    EXPECT_EQ(manager->gameObject(), garage->Car_Customization_UI.get());
    EXPECT_EQ(manager->gameManager.get(), gm);
    const GamePlayUi& p = manager->gamePlayUi;
    EXPECT_TRUE(p.menu->activeSelf());
    const std::string ui = manager->gameObject()->name;
    ASSERT_TRUE(find(ui + "/Menu/Performance")->GetComponent<Button>()->Click());
    EXPECT_TRUE(p.performanceShop->activeSelf());
    EXPECT_FALSE(p.menu->activeSelf());
    ASSERT_TRUE(find(ui + "/PerformanceShop/Back")->GetComponent<Button>()->Click());
    EXPECT_TRUE(p.menu->activeSelf());

    // The HUD stays drawn under the garage, but its buttons take no taps there: the top bar's
    // Home would send the player home on foot and leave the car and the garage menu behind.
    GameObject* home = find("Canvas/Top Bar/Go Home");
    // Lays out the interface at 1280 x 720 and returns what would receive a tap at the centre of
    // the object. Null means the object is not placed or nothing takes the tap there, and another
    // widget means something lies over it.
    auto tapReaches = [](GameObject* go) -> Widget* {
        const auto placed = ui::layout(1280, 720);
        ui::Rect r;
        if (!ui::objectRect(placed, go, r)) return nullptr;
        return ui::handlerAt(placed, r.center());
    };
    // The order matters: each press brings up the screen that holds the next button. Performance
    // opens its shop, Back returns to the menu, and Tuning and its Back do the same, so Home is
    // tested on the menu and inside both shops.
    for (const char* shop : {"Menu/Performance", "PerformanceShop/Back", "Menu/Tuning", "TuningShop/Back"}) {
        SCOPED_TRACE(shop);
        EXPECT_EQ(tapReaches(home), nullptr);
        Button* b = find(ui + "/" + shop)->GetComponent<Button>();
        // The button must be reachable by a tap before it is pressed, because Click() alone would
        // also work on a button that is covered.
        ASSERT_EQ(tapReaches(b->gameObject()), b);
        ASSERT_TRUE(b->Click());
    }
    Button* leave = find(ui + "/Menu/Exit")->GetComponent<Button>();
    EXPECT_EQ(tapReaches(leave->gameObject()), leave);

    ASSERT_TRUE(leave->Click());
    EXPECT_FALSE(manager->gameObject()->activeInHierarchy());
    // The same tap reaches Home once the garage is left, which shows that the null results above
    // came from the garage and not from a wrong position.
    EXPECT_EQ(tapReaches(home), home->GetComponent<Button>());
    GameObject* car = gm->currentCar.get();
    // No frame has run since the press, so the car must stand exactly on the exit point, before
    // physics can move it.
    EXPECT_LT(Vector3::Distance(car->transform()->position(), garage->garageExitPoint->position()),
              1e-3f);
    EXPECT_TRUE(gm->Player_Car_Cam->activeSelf());
    EXPECT_TRUE(hud->btn_pause->gameObject()->activeInHierarchy());
    // A second of physics lets the car settle, and the height afterwards shows that it did not
    // sink or fall over.
    Engine::runFor(1);
    EXPECT_GT(car->transform()->position().y, 0.3f) << "on its wheels";
    EXPECT_EQ(problems(), std::vector<std::string>{});
}

// ---- the catalogue and the side screens -----------------------------------------------------

// The catalogue is the sixteen player cars at their vehicle indices, each shown on the
// turntable beside the bay; the repair list follows it car by car, and the track list is the
// world's drag strips and stunt courses, each raced in the open world.
TEST_F(GameplaySceneTest, CatalogueAndSideScreensFollowThePlayerCars) {
    ASSERT_NO_FATAL_FAILURE(arrive());
    auto* selector = find("GarageUI/Catalogue")->GetComponent<CarSelector>();
    ASSERT_TRUE(selector);
    EXPECT_EQ(selector->ColorScript.get(), find("GarageUI/Paint")->GetComponent<ChangeColor>());
    GameObject* stand = find("Garage Showroom");
    const auto& cars = selector->car;
    // Fatal, because the catalogue and the world's cars are then read with one index.
    ASSERT_EQ(cars.size(), gm->gameManager_Player_Cars.size());
    for (size_t i = 0; i < cars.size(); ++i) {
        SCOPED_TRACE("car " + std::to_string(i));
        EXPECT_EQ(cars[i].name, gm->gameManager_Player_Cars[i]->name);
        ASSERT_TRUE(cars[i].carObj);
        EXPECT_TRUE(under(cars[i].carObj.get(), stand));
        EXPECT_FALSE(cars[i].carObj->activeSelf()) << "shown by the catalogue";
        EXPECT_GT(cars[i].HorsePower, 0);
        // Each price must be above the one before it, not equal. The first car has nothing to
        // compare with and is held to 0 after the loop.
        if (i > 0) {
            EXPECT_GT(cars[i].price, cars[i - 1].price);
        }
    }
    EXPECT_EQ(cars.front().price, 0);
    // The dearest car costs exactly the starting money, so a new player can afford any single car
    // in the list.
    EXPECT_EQ(cars.back().price, selector->StartMoney) << "the whole starting wallet";

    auto* repair = find("GarageSideScreens/Repair")->GetComponent<CarRepairSystem>();
    ASSERT_TRUE(repair);
    EXPECT_EQ(repair->CarSelectorScript.get(), selector);
    EXPECT_EQ(repair->MainMenu.get(), find("GarageUI/Menu"));
    ASSERT_EQ(repair->Car.size(), cars.size());
    for (size_t i = 0; i < cars.size(); ++i) {
        SCOPED_TRACE("repair " + std::to_string(i));
        const CarRepairSystem::Cars& c = repair->Car[i];
        EXPECT_EQ(c.CarName, cars[i].name);
        // Three damage prices, each above the last and the first above 0, so that worse damage
        // costs more and no repair is free.
        ASSERT_EQ(c.DamagePrice.size(), 3u);
        EXPECT_GT(c.DamagePrice[0], 0);
        EXPECT_LT(c.DamagePrice[0], c.DamagePrice[1]);
        EXPECT_LT(c.DamagePrice[1], c.DamagePrice[2]);
        ASSERT_TRUE(c.Damage);
        // The damage is part of the catalogue's model of the same car and stays off until it is
        // needed.
        EXPECT_TRUE(under(c.Damage.get(), cars[i].carObj.get()));
        EXPECT_FALSE(c.Damage->activeSelf());
    }

    auto* race = find("GarageSideScreens/Tracks")->GetComponent<RaceSelection>();
    ASSERT_TRUE(race);
    std::vector<std::string> names;
    for (const RaceSelection::Tracks& t : race->track) {
        names.push_back(t.name);
        EXPECT_EQ(t.SceneName, "Gameplay") << t.name;
        EXPECT_GT(t.price, 0) << t.name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Drag Strip 1", "Drag Strip 2", "Stunt Course 1",
                                               "Stunt Course 2"}));
    // The track names are only texts, so the strips and courses they stand for are looked up in
    // the scene as well.
    EXPECT_TRUE(find("Drag Race/Strip 1") && find("Drag Race/Strip 2"));
    EXPECT_TRUE(find("Stunts/Course 1") && find("Stunts/Course 2"));
    // the screens wait for the menu
    for (const char* panel : {"GarageSideScreens/Tracks", "GarageSideScreens/Options",
                              "GarageSideScreens/Repair", "GarageUI/Catalogue/Panel"})
        EXPECT_FALSE(find(panel)->activeSelf()) << panel;
    EXPECT_EQ(problems(), std::vector<std::string>{});
}

// Every button of the catalogue and of the menu's way to the side screens calls exactly what
// it should, in that order.
TEST_F(GameplaySceneTest, EveryCatalogueAndSideScreenButtonReachesItsHandler) {
    ASSERT_NO_FATAL_FAILURE(arrive());
    using H = std::vector<std::string>;
    // The lists are complete and in call order. The positions in them are used again further down
    // to check which object a call acts on, so a change here may shift those numbers.
    const std::vector<std::pair<std::string, H>> wiring = {
        {"GarageUI/Menu/Cars",
         {"PanelSwitch.Hide", "PanelSwitch.Show", "CarSelector.UpdateAllValues",
          "Gearloft_Manager.MoveCamPivot", "PanelSwitch.Hide"}},
        {"GarageUI/Menu/Tracks", {"PanelSwitch.Hide", "PanelSwitch.Show", "RaceSelection.ActivateBlur"}},
        {"GarageUI/Menu/Options", {"PanelSwitch.Hide", "PanelSwitch.Show", "Options.OpenOptions"}},
        {"GarageUI/Menu/Repair", {"PanelSwitch.Show", "CarRepairSystem.Load"}},
        {"GarageUI/Menu/Exit", {"VL_Car_Customization.GarageExit", "PanelSwitch.Hide"}},
        {"GarageUI/Catalogue/Panel/Previous", {"CarSelector.Previous"}},
        {"GarageUI/Catalogue/Panel/Next", {"CarSelector.Next"}},
        {"GarageUI/Catalogue/Panel/Buy", {"CarSelector.BuyFunc", "FieldText.Refresh"}},
        {"GarageUI/Catalogue/Panel/Select", {"CarSelector.SelectFunc"}},
        {"GarageUI/Catalogue/Panel/Back",
         {"CarSelector.BackFunc", "PanelSwitch.Hide", "PanelSwitch.Show", "ChangeColor.OnStart",
          "ChangeColor.StartUpdate", "Gearloft_Manager.MoveCamPivotInizial", "PanelSwitch.Show"}},
        {"GarageUI/Catalogue/Not Enough Money/NotMoneyBack", {"CarSelector.NotMoneyBack", "PanelSwitch.Hide"}},
        {"GarageSideScreens/Tracks/Back", {"RaceSelection.Back", "PanelSwitch.Hide", "PanelSwitch.Show"}},
        {"GarageSideScreens/Options/Back", {"Options.BackVoid", "PanelSwitch.Hide", "PanelSwitch.Show"}},
        {"GarageSideScreens/Repair/Damaged/Back",
         {"CarRepairSystem.Back", "PanelSwitch.Hide", "PanelSwitch.Show"}},
    };
    for (auto& [path, handlers] : wiring) {
        GameObject* go = find(path);
        ASSERT_TRUE(go) << path;
        auto* button = go->GetComponent<Button>();
        ASSERT_TRUE(button) << path;
        // The whole list is compared, unlike in the HUD and garage tests, so a missing, additional
        // or moved call fails.
        EXPECT_EQ(handlersOf(button), handlers) << path;
    }
    // the panels they open and close
    auto targetOf = [&](const std::string& path, size_t i) {
        // The names alone cannot tell one PanelSwitch call from another, so the object that call
        // number i acts on is fetched. at() throws if there is no such call.
        return find(path)->GetComponent<Button>()->onClick.persistent.at(i).target->gameObject();
    };
    GameObject* menu = find("GarageUI/Menu");
    EXPECT_EQ(targetOf("GarageUI/Menu/Cars", 0), menu);
    EXPECT_EQ(targetOf("GarageUI/Menu/Cars", 1), find("GarageUI/Catalogue/Panel"));
    EXPECT_EQ(targetOf("GarageUI/Menu/Tracks", 1), find("GarageSideScreens/Tracks"));
    EXPECT_EQ(targetOf("GarageUI/Menu/Options", 1), find("GarageSideScreens/Options"));
    EXPECT_EQ(targetOf("GarageUI/Menu/Repair", 0), find("GarageSideScreens/Repair"));
    // Repair opens over the menu without hiding it, as its list above has no Hide. Leaving the
    // garage from that menu therefore has to close the repair screen too.
    EXPECT_EQ(targetOf("GarageUI/Menu/Exit", 1), find("GarageSideScreens/Repair"));
    for (const char* back : {"GarageUI/Catalogue/Panel/Back", "GarageSideScreens/Tracks/Back",
                             "GarageSideScreens/Options/Back", "GarageSideScreens/Repair/Damaged/Back"})
        EXPECT_EQ(targetOf(back, 2), menu) << back;
    EXPECT_EQ(targetOf("GarageUI/Catalogue/Panel/Back", 3), find("GarageUI/Paint"));
    // the catalogue leaves the empty screen to the turntable's orbit, and gives it back
    EXPECT_EQ(targetOf("GarageUI/Menu/Cars", 4), find("GarageUI/Backdrop"));
    EXPECT_EQ(targetOf("GarageUI/Catalogue/Panel/Back", 6), find("GarageUI/Backdrop"));
}

// In the bay: the catalogue reads the car on show, its price, whether the player owns it and
// the wallet; the garage camera sees the car on the turntable clear of the panel; a purchase
// turns Buy into Select.
TEST_F(GameplaySceneTest, CatalogueShowsTheCarItsPriceOwnershipAndWallet) {
    ASSERT_NO_FATAL_FAILURE(arrive());
    ASSERT_NO_FATAL_FAILURE(intoTheBay(gm, hud));
    auto* garage = find("Garage")->GetComponent<VL_Car_Customization>();
    ASSERT_TRUE(find("GarageUI/Menu/Cars")->GetComponent<Button>()->Click());
    Engine::runFor(0.1);
    auto label = [&](const char* name) {
        return find(std::string("GarageUI/Catalogue/Panel/") + name)->GetComponent<Text>()->text;
    };
    auto shown = [&](const char* name) {
        // Visibility is taken through the whole parent chain, so a button that is on inside a
        // hidden panel does not count as shown.
        return find(std::string("GarageUI/Catalogue/Panel/") + name)->activeInHierarchy();
    };
    EXPECT_FALSE(find("GarageUI/Menu")->activeSelf());
    EXPECT_EQ(label("Name"), "Coupe");
    // The first car costs 0 but still reads as locked: ownership in the catalogue comes with a
    // purchase, whatever the price, so Buy is the button on offer.
    EXPECT_EQ(label("State"), "Locked");
    EXPECT_EQ(label("Price"), "Price 0 $");
    EXPECT_EQ(label("Power"), "120 hp");
    EXPECT_EQ(label("Wallet"), "Wallet 50000 $");
    EXPECT_TRUE(shown("Buy"));
    EXPECT_FALSE(shown("Select"));

    ASSERT_TRUE(find("GarageUI/Catalogue/Panel/Next")->GetComponent<Button>()->Click());
    Engine::runFor(0.1);
    EXPECT_EQ(label("Name"), "Sedan");
    EXPECT_EQ(label("Price"), "Price 3000 $");
    auto* selector = find("GarageUI/Catalogue")->GetComponent<CarSelector>();
    GameObject* model = selector->car[1].carObj.get();
    EXPECT_TRUE(model->activeInHierarchy());
    // The car shown before must be off again, or two models would stand in the same place on the
    // turntable.
    EXPECT_FALSE(selector->car[0].carObj->activeSelf());
    // in the garage camera's picture, right of the panel (which ends at a quarter of the width)
    const Camera* cam = garage->Car_Customization_Cam->GetComponent<Camera>();
    // x and y are fractions of the picture, so the bounds below keep the model's origin between 30
    // and 95 percent across and 10 and 90 percent up. The depth above 0 rules out a point behind
    // the camera.
    const Vector3 v = cam->WorldToViewportPoint(model->transform()->position());
    EXPECT_GT(v.z, 0);
    EXPECT_GT(v.x, 0.3f);
    EXPECT_LT(v.x, 0.95f);
    EXPECT_GT(v.y, 0.1f);
    EXPECT_LT(v.y, 0.9f);

    ASSERT_TRUE(find("GarageUI/Catalogue/Panel/Buy")->GetComponent<Button>()->Click());
    Engine::runFor(0.1);
    EXPECT_EQ(label("State"), "Owned");
    // 50000 - 3000 = 47000. The label must have been refreshed by the purchase itself, as the
    // panel was not reopened.
    EXPECT_EQ(label("Wallet"), "Wallet 47000 $");
    EXPECT_FALSE(shown("Buy"));
    EXPECT_TRUE(shown("Select"));
    EXPECT_FALSE(find("GarageUI/Catalogue/Not Enough Money")->activeSelf());
    // The purchase is stored under the car's index followed by "CarUnlocked", here 1 for the
    // second car.
    EXPECT_EQ(Prefs().GetInt("1CarUnlocked"), 1);
    EXPECT_EQ(problems(), std::vector<std::string>{});
}

// The repair screen opened on an intact car shows nothing, and the menu under it still takes
// the player's taps.
TEST_F(GameplaySceneTest, RepairOnAnIntactCarLeavesTheMenuInReach) {
    ASSERT_NO_FATAL_FAILURE(arrive());
    ASSERT_NO_FATAL_FAILURE(intoTheBay(gm, hud));
    ASSERT_TRUE(find("GarageUI/Menu/Repair")->GetComponent<Button>()->Click());
    Engine::runFor(0.1);
    // The screen's root is on while the panel inside it is off. The root still lies over the menu,
    // which is why the taps are tested next.
    EXPECT_TRUE(find("GarageSideScreens/Repair")->activeInHierarchy());
    EXPECT_FALSE(find("GarageSideScreens/Repair/Damaged")->activeSelf());
    for (const char* path : {"GarageUI/Menu/Paint", "GarageUI/Menu/Cars", "GarageUI/Menu/Exit"}) {
        GameObject* go = find(path);
        const auto placed = ui::layout(1280, 720);
        ui::Rect r;
        ASSERT_TRUE(ui::objectRect(placed, go, r)) << path;
        // The layout is asked for the topmost widget at the button's centre, since Click() would
        // not notice something invisible lying over it.
        EXPECT_EQ(ui::handlerAt(placed, r.center()), go->GetComponent<Button>()) << path;
    }
}

// The options screen, opened from the menu, reads back each choice as it is made.
TEST_F(GameplaySceneTest, OptionsShowTheirChoices) {
    // the choices reach the display, which outlives the test
    struct Restore {
        // A destructor runs on every way out of the test, the early return of a fatal check
        // included, so a changed resolution does not leak into the tests after this one.
        ~Restore() { Screen::resetForTests(); }
    } restore;
    ASSERT_NO_FATAL_FAILURE(arrive());
    ASSERT_NO_FATAL_FAILURE(intoTheBay(gm, hud));
    ASSERT_TRUE(find("GarageUI/Menu/Options")->GetComponent<Button>()->Click());
    Engine::runFor(0.1);
    const std::string o = "GarageSideScreens/Options/";
    auto label = [&](const std::string& path) { return find(o + path)->GetComponent<Text>()->text; };
    auto press = [&](const std::string& path) {
        // A fatal check in a lambda leaves only the lambda, so after a failed press the test goes
        // on to compare the labels.
        ASSERT_TRUE(find(o + path)->GetComponent<Button>()->Click()) << path;
        Engine::runFor(0.05);
    };
    // The starting values are pinned first, so that the values after the presses are known to be
    // changes.
    EXPECT_EQ(label("ResolutionValue"), "1280 x 720");
    EXPECT_EQ(label("QualityValue"), "Low");
    EXPECT_EQ(label("FullScreen/Value"), "On");
    EXPECT_EQ(label("Bloom/Value"), "True");
    press("ResolutionPrevious");
    press("QualityPrevious");
    press("FullScreen");
    press("Bloom");
    EXPECT_EQ(label("ResolutionValue"), "1920 x 1080");
    // Quality stands at Low, and one step back goes round to Ultra, so the list has to wrap at its
    // lower end instead of stopping.
    EXPECT_EQ(label("QualityValue"), "Ultra");
    EXPECT_EQ(label("FullScreen/Value"), "Off");
    EXPECT_EQ(label("Bloom/Value"), "False");
    EXPECT_EQ(problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace gearloft
