#pragma once
// The player's drivable cars: each car's data asset (its look and set-up, shared with the
// garage for the whole run), and the component on the car that applies it, seats or unseats
// the player and answers the triggers the car drives into.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflection.h"
#include "platform/render/material.h"

namespace eng {
class VehicleController;
}

namespace gearloft {

// Loaded once by name and kept for the run, so what the garage changes on it stays for the
// rest of the run, across scene loads. File form, content/cardata/<name>.json, every key
// optional: {"Car_Name": "Zonda", "Body_Color_value": 1, "AllowRim_Value": 0,
// "FrontSuspension_Value": 0.3, ..., "Car_NOS": false, "Colors": [[1, 0, 0, 1], ...]}.
struct VL_Player_Car_Data : eng::Record {
    std::string name;  // the asset's name
    std::string Car_Name;
    int Body_Color_value = 0;
    int AllowRim_Value = 0;
    // Metres, above 0 (a wheel with no travel lets the body sit on the road); a file that leaves
    // them out gets the wheels' own default.
    float FrontSuspension_Value = 0.3f;
    float RearSuspension_Value = 0.3f;
    float Front_Camber_Value = 0;
    float Rear_Camber_Value = 0;
    float Break_Power = 0;
    float speed = 0;
    bool Car_NOS = false;
    bool Car_Turbo = false;
    std::vector<eng::Color> Colors;

    // One made by code, else the file; nullptr and one warning when neither is there or the
    // file is refused (bad JSON, an unknown key, a value of the wrong type).
    static std::shared_ptr<VL_Player_Car_Data> Load(const std::string& name);
    // Registers (or replaces) an empty one under the name. Throws std::invalid_argument for
    // an empty name.
    static std::shared_ptr<VL_Player_Car_Data> Create(const std::string& name);
};

class VL_Player_Car : public eng::Behaviour {
public:
    eng::Ref<eng::GameObject> Player_Car_Sit_Pos;  // where to get in; shown while nobody drives
    eng::Ref<eng::GameObject> Player_Car_Driver;   // the seated driver figure
    std::shared_ptr<VL_Player_Car_Data> Player_Car_Data;
    eng::Ref<eng::VehicleController> Car_Controller;
    std::shared_ptr<eng::Material> Car_Body;
    // Rim variants per wheel; index i of each is rim set i.
    std::vector<eng::Ref<eng::GameObject>> ary_FL_Tyres_Rims;
    std::vector<eng::Ref<eng::GameObject>> ary_FR_Tyres_Rims;
    std::vector<eng::Ref<eng::GameObject>> ary_RL_Tyres_Rims;
    std::vector<eng::Ref<eng::GameObject>> ary_RR_Tyres_Rims;

    // Copies of the data, loaded by Player_Car_Load_Data.
    std::string Car_Name;
    int Car_Body_Color_Value = 0;
    int Car_AllowRim_Value = 0;
    float Car_FrontSuspension_Value = 0;
    float Car_RearSuspension_Value = 0;
    float Car_FrontCamber_Value = 0;
    float Car_RearCamber_Value = 0;
    float Car_Break_Power = 0;
    bool Car_NOS = false;
    bool Car_Turbo = false;

    void OnEnable() override;
    void OnTriggerEnter(eng::Collider* other) override;
    void OnTriggerExit(eng::Collider* other) override;

    void Init();
    void Vl_Car_Customization();
    void Player_Car_Load_Data();
    void Player_Car_Set_Data();
    void Player_Car_Player_In_Car();
    void Player_Car_Player_Out_Car();
    void Player_Car_Repostion_Player();

private:
    // Rim set `set` on all four wheels, every other one hidden.
    void ShowRims(int set);
};

}  // namespace gearloft
