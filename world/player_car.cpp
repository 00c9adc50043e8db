/*
 * Reads a car's set-up from JSON into a record shared by name, copies it onto the car and pushes
 * it to the vehicle controller. Loading ends with the car empty and its engine off; getting in
 * hands over control and the camera. A delayed Init resets ride height and torque, then has the
 * garage's upgrades applied on top, an order that matters because torque upgrades add to what they
 * find. The triggers the car drives into are told apart by tag and passed to the garage, race,
 * stunt or wall code.
 */
#include "world/player_car.h"

#include <stdexcept>

#include "platform/core/asset_cache.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_file.h"
#include "platform/physics/physics.h"
#include "platform/vehicles/vehicle_controller.h"
#include "view/cameras/gameplay_cameras.h"
#include "world/cameras/smart_camera_controller.h"
#include "world/details_loader.h"
#include "world/drag_race.h"
#include "world/gameplay_hud.h"
#include "world/gameplay_manager.h"
#include "world/garage_link.h"
#include "world/performances_loader.h"
#include "world/player_triggers.h"
#include "world/world_objects.h"

namespace gearloft {
using namespace eng;
using namespace gearloft::world;
using D = VL_Player_Car_Data;
using P = VL_Player_Car;

// A check belongs to the field just before it: a suspension of 0 or less is refused, and
// readCarData then leaves that field at its default of 0.3.
REGISTER_RECORD(VL_Player_Car_Data)
    .FIELD(Car_Name)
    .FIELD(Body_Color_value)
    .FIELD(AllowRim_Value)
    .FIELD(FrontSuspension_Value)
    .check(field_checks::above(0))
    .FIELD(RearSuspension_Value)
    .check(field_checks::above(0))
    .FIELD(Front_Camber_Value)
    .FIELD(Rear_Camber_Value)
    .FIELD(Break_Power)
    .FIELD(speed)
    .FIELD(Car_NOS)
    .FIELD(Car_Turbo)
    .FIELD(Colors);

// Init and Vl_Car_Customization are started through Invoke by these strings, so a rename has to
// change both places.
REGISTER(VL_Player_Car)
    .FIELD(Player_Car_Sit_Pos)
    .FIELD(Player_Car_Driver)
    .FIELD(Player_Car_Data)
    .FIELD(Car_Controller)
    .FIELD(Car_Body)
    .FIELD(ary_FL_Tyres_Rims)
    .FIELD(ary_FR_Tyres_Rims)
    .FIELD(ary_RL_Tyres_Rims)
    .FIELD(ary_RR_Tyres_Rims)
    .FIELD(Car_Name)
    .FIELD(Car_Body_Color_Value)
    .FIELD(Car_AllowRim_Value)
    .FIELD(Car_FrontSuspension_Value)
    .FIELD(Car_RearSuspension_Value)
    .FIELD(Car_FrontCamber_Value)
    .FIELD(Car_RearCamber_Value)
    .FIELD(Car_Break_Power)
    .FIELD(Car_NOS)
    .FIELD(Car_Turbo)
    .method("Init", &P::Init)
    .method("Vl_Car_Customization", &P::Vl_Car_Customization)
    .method("Player_Car_Load_Data", &P::Player_Car_Load_Data)
    .method("Player_Car_Set_Data", &P::Player_Car_Set_Data)
    .method("Player_Car_Player_In_Car", &P::Player_Car_Player_In_Car)
    .method("Player_Car_Player_Out_Car", &P::Player_Car_Player_Out_Car)
    .method("Player_Car_Repostion_Player", &P::Player_Car_Repostion_Player);

// ---- the data asset ---------------------------------------------------------------------------

namespace {
// A car's data names no objects.
struct NoReferences : LoadContext {
    GameObject* resolveObject(const json&) override {
        throw FieldError("a car's data cannot refer to objects");
    }
};

// Failure has two grades. A refused field is logged and the record is still returned, while a
// document that is not an object, or any other standard exception, gives null with the reason in
// `why`.
std::shared_ptr<D> readCarData(const std::filesystem::path& path, std::string& why) {
    try {
        json doc = readJsonFile(path.string());
        if (!doc.is_object()) {
            why = "expected an object, got " + jsonKind(doc);
            return nullptr;
        }
        auto data = std::make_shared<D>();
        NoReferences refs;
        try {
            readRecord(*Registry::findRecord(typeid(D)), data.get(), doc, refs);
        } catch (const FieldRefused& e) {
            // The rest of the file is good: the car drives on the defaults of what was refused.
            Debug::LogWarning(
                fmt::format("car data {}: {}; left at the default", path.string(), e.what()));
        }
        return data;
    } catch (const std::exception& e) {
        why = e.what();
        return nullptr;
    }
}

// Built on first use and shared by Load and Create, which is how a record made by code is found
// under its name later.
AssetCache<D>& carData() {
    static AssetCache<D> c("car data", "cardata");
    return c;
}

constexpr float kInitDelay = 0.6f;
constexpr float kCustomizationDelay = 2.0f;
// Added in world axes, without the car's rotation: a seat at (10, 0, 5) puts the player at (13, 0,
// 5) whichever way the car faces.
const Vector3 kBesideCar{3, 0, 0};
}  // namespace

std::shared_ptr<D> D::Load(const std::string& name) {
    return carData().load(name, {{".json", readCarData}});
}

// The caller gets the registered record itself and fills it in afterwards. The name is tested
// first, so an empty one registers nothing.
std::shared_ptr<D> D::Create(const std::string& name) {
    if (name.empty()) throw std::invalid_argument("car data needs a name");
    auto data = std::make_shared<D>();
    data->name = name;
    carData().put(name, data);
    return data;
}

// ---- set-up -------------------------------------------------------------------------------------

void VL_Player_Car::OnEnable() {
    Invoke("Init", kInitDelay);
    // The menu shows the car as its data has it from the first frame.
    if (SceneManager::GetActiveScene().name == "MainMenu" && Player_Car_Data)
        ShowRims(Player_Car_Data->AllowRim_Value);
}

// Runs kInitDelay after each enable, so it has to give the same result when repeated. It takes the
// suspension from the data record, not from the Car_ copies.
void VL_Player_Car::Init() {
    if (!Car_Controller) return;
    // The garage's ride height and performance levels go back on top of the figures reset here.
    if (Player_Car_Data) {
        Car_Controller->SetFrontSuspension(Player_Car_Data->FrontSuspension_Value);
        Car_Controller->SetRearSuspension(Player_Car_Data->RearSuspension_Value);
        if (auto* details = gameObject()->GetComponent<DetailsLoader>()) details->Apply();
    }
    // A stunt course sets its own limits.
    if (auto gm = Gamemanager::instance; gm && !gm->currentStuntLevel) {
        // Assigned rather than added, because Apply adds. When Car_Controller is on this object
        // and no simple controller is in use, engine level 1 at its default stage gives 500 + 200
        // = 700, and a second Init gives 700 again instead of 900.
        Car_Controller->maxEngineTorque = 500;
        if (auto* performance = gameObject()->GetComponent<PerformancesLoader>())
            performance->Apply();
    }
    // Outside the condition above, so it holds on stunt courses and without a manager too.
    Car_Controller->brakeTorque = 3000;
}

// Each wheel's list is walked to its own length, so the lists may differ in size. Set 1 of three
// shows index 1 and hides 0 and 2; a set with no match, such as -1, hides them all.
void VL_Player_Car::ShowRims(int set) {
    for (auto* rims :
         {&ary_FL_Tyres_Rims, &ary_FR_Tyres_Rims, &ary_RL_Tyres_Rims, &ary_RR_Tyres_Rims})
        for (size_t i = 0; i < rims->size(); ++i) show((*rims)[i], int(i) == set);
}

// Without a data record the Car_ copies keep their present values and are still pushed to the
// controller. The last step unseats the driver, so calling this on a car in use takes control
// away.
void VL_Player_Car::Player_Car_Load_Data() {
    if (const D* d = Player_Car_Data.get()) {
        Car_Name = d->Car_Name;
        Car_Body_Color_Value = d->Body_Color_value;
        Car_AllowRim_Value = d->AllowRim_Value;
        Car_FrontSuspension_Value = d->FrontSuspension_Value;
        Car_RearSuspension_Value = d->RearSuspension_Value;
        Car_FrontCamber_Value = d->Front_Camber_Value;
        Car_RearCamber_Value = d->Rear_Camber_Value;
        Car_NOS = d->Car_NOS;
        Car_Turbo = d->Car_Turbo;
    }
    Player_Car_Set_Data();
    Player_Car_Player_Out_Car();
}

void VL_Player_Car::Player_Car_Set_Data() {
    if (const D* d = Player_Car_Data.get()) {
        const int c = Car_Body_Color_Value;
        // An index outside the palette leaves the paint as it is: with three colours, 0 to 2 are
        // applied, while 3 or -1 is ignored.
        if (Car_Body && c >= 0 && size_t(c) < d->Colors.size())
            Car_Body->setColor(d->Colors[size_t(c)]);
        ShowRims(d->AllowRim_Value);
    }
    // Paint and rims are done by now, so a car without a controller still gets its look.
    if (!Car_Controller) return;
    Car_Controller->SetFrontSuspension(Car_FrontSuspension_Value);
    Car_Controller->SetRearSuspension(Car_RearSuspension_Value);
    Car_Controller->SetFrontCamber(Car_FrontCamber_Value);
    Car_Controller->SetRearCamber(Car_RearCamber_Value);
    Car_Controller->SetNitrous(Car_NOS);
    Car_Controller->SetTurbo(Car_Turbo);
    Car_Controller->KillEngine();
}

// ---- the player in and out ----------------------------------------------------------------------

void VL_Player_Car::Player_Car_Player_In_Car() {
    // The camera follows the controller's object when there is one, as that need not be the object
    // this component is on.
    if (auto gm = Gamemanager::instance)
        if (auto* rig = findOn<SmartCameraController>(gm->Player_Car_Cam))
            rig->SetCar(Car_Controller ? Car_Controller->gameObject() : gameObject());
    if (Car_Controller) Car_Controller->AllowControl();
    show(Player_Car_Sit_Pos, false);
    show(Player_Car_Driver, true);
}

// Undoes Player_Car_Player_In_Car except for the camera's target, and also stops the engine.
void VL_Player_Car::Player_Car_Player_Out_Car() {
    if (Car_Controller) Car_Controller->ForbidControl();
    show(Player_Car_Sit_Pos, true);
    show(Player_Car_Driver, false);
    if (Car_Controller) Car_Controller->KillEngine();
}

// Places the player beside the manager's current car, which need not be this one.
void VL_Player_Car::Player_Car_Repostion_Player() {
    auto gm = Gamemanager::instance;
    if (!gm || !gm->gameManager_Player) return;
    GameObject* player = gm->gameManager_Player.get();
    player->SetActive(false);
    auto* current = gm->currentCar ? gm->currentCar->GetComponent<VL_Player_Car>() : nullptr;
    if (current && current->Player_Car_Sit_Pos)
        player->transform()->setPosition(current->Player_Car_Sit_Pos->transform()->position() +
                                         kBesideCar);
    // Reached even when no seat was found; the player then reappears where they stood.
    player->SetActive(true);
    gm->UpdateHudNavigation(player, gm->player_cam.get());
}

// Called by a timer that the closing gate starts with or without a garage, so both the manager and
// the garage are checked again here.
void VL_Player_Car::Vl_Car_Customization() {
    if (auto gm = Gamemanager::instance)
        if (gm->gameManger_Customization) gm->gameManger_Customization->Car_Customization_Start();
}

// ---- triggers
// -------------------------------------------------------------------------------------

void VL_Player_Car::OnTriggerEnter(Collider* other) {
    // One branch at most runs for a contact. The manager and the HUD may both be missing, so the
    // branches test the one they use.
    GameObject* go = other->gameObject();
    const std::string& tag = go->tag;
    auto gm = Gamemanager::instance;
    auto hud = UiManager_Game::instance;
    if (tag == tags::UnlockWall) {
        MeetLockedWall(go);
    } else if (tag == tags::DummyCar) {
        MeetTestDriveSpot(go);
    } else if (tag == tags::GateClose) {
        if (!gm) return;
        OpenWorldGarage* garage = gm->gameManger_Customization.get();
        GameplayCameras* cams = gm->cameras();
        if (garage) {
            garage->GameManager_Garage_Gate_Open_Close(false);
            // Registered before the activate call below, which selects the camera by this role.
            cams->add(CameraRole::GarageEnter, garage->enterCam());
        }
        // Without a garage nothing films the drive-in.
        cams->activate(garage ? CameraRole::GarageEnter : CameraRole::None);
        show(gm->gameManager_Player_Car_UI, false);
        gm->GameManger_Switch_Off_Car();
        // The car is already off at this point; the drive-in camera has kCustomizationDelay before
        // the garage takes the car into the bay.
        Invoke("Vl_Car_Customization", kCustomizationDelay);
        if (shown(gm->arrowsForFirstTime)) show(gm->arrowsForFirstTime, false);
    } else if (tag == tags::GateOpen) {
        // Only a car the player owns goes into the garage.
        if (!gm || !Gamemanager::owned(gm->CurrentPlayerCarId)) return;
        if (gm->gameManger_Customization)
            gm->gameManger_Customization->GameManager_Garage_Gate_Open_Close(true);
        // Hidden even when the scene has no garage; OnTriggerExit brings the button back.
        if (hud) show(hud->btn_sitOut, false);
    } else if (tag == tags::RaceFinish) {
        if (auto race = DragRaceManager::instance) StartCoroutine(race->FinishResult());
    } else if (tag == tags::StuntPoint) {
        MeetStuntPoint(go);
    } else if (tag == tags::StuntFinish) {
        if (gm) gm->OnFinishStuntLevel();
    } else if (tag == tags::StuntFail) {
        FailStunt();
    } else if (tag == tags::DragRace) {
        if (auto race = DragRaceManager::instance) race->MeetRacePoint(go);
    }
}

// The gate closes behind any car that leaves this trigger, owned or not.
void VL_Player_Car::OnTriggerExit(Collider* other) {
    if (other->gameObject()->tag != tags::GateOpen) return;
    CloseGarageGate();
    auto gm = Gamemanager::instance;
    auto hud = UiManager_Game::instance;
    // An active GarageEnter camera means the car went on into the garage, so the get-out button
    // must stay hidden. If the car backed out instead, the button returns.
    if (gm && hud && !gm->cameras()->isActive(CameraRole::GarageEnter))
        show(hud->btn_sitOut, true);
}

}  // namespace gearloft
