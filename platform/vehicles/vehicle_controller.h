#pragma once
// The car: a rigid body on four wheel colliders (one raycast vehicle), driven from the input
// layer's Vertical and Horizontal axes and its Handbrake and Nitrous buttons while the player
// has control. What the game sets on it:
//
//   engine        StartEngine(), KillEngine(); a killed engine gives no drive (brakes work)
//   control       AllowControl(), ForbidControl(), canControl(); without control the input
//                 is ignored and, with the engine off too, the parking brake holds the car
//   limits        maxSpeed (km/h), maxEngineTorque and brakeTorque (N·m), downForce
//   customising   SetFrontSuspension/SetRearSuspension (metres, straight to the front or rear
//                 wheel colliders), SetFrontCamber/SetRearCamber (degrees: the wheel models
//                 tilt, grip does not change), SetNitrous/SetTurbo (fitted or not)
//   saving        SaveCustomization() writes those six under keys that begin with the car's
//                 object name; LoadCustomization() reads them back
//   who drives    VehicleController::activeVehicle: the car the player was last given
//                 control of (kept when control goes); the garage reads its wheels through
//                 wheel(), wheelCollider(), camber() and suspensionDistance()
//   the body      body(): the car's rigid body, for its drag, mass and kinematic flag
//   touch or keys controllerType(), setControllerType(): which controls the player uses
//
// The README's Vehicles section lists the fields as scene files write them.
#include <string>

#include "platform/core/object.h"
#include "platform/vehicles/drive.h"

namespace eng {

class RigidBody;

// Which controls the player drives with. Keyboard and gamepad drive the input axes through
// the window's back end; touch through the on-screen TouchControls, which only feed the axes
// while this is Touch.
enum class ControllerType { Keyboard = 0, Touch = 1, Gamepad = 2 };

enum class WheelSlot { FrontLeft = 0, FrontRight = 1, RearLeft = 2, RearRight = 3 };

enum class DriveWheels { Front = 0, Rear = 1, All = 2 };

class VehicleController : public Behaviour {
public:
    // ---- set in the scene -------------------------------------------------------------------
    VehicleWheel frontLeft, frontRight, rearLeft, rearRight;
    DriveWheels driveWheels = DriveWheels::All;
    float maxSpeed = 180;          // km/h; drive fades out on the last 5 % below it
    float maxReverseSpeed = 30;    // km/h
    float maxEngineTorque = 500;   // N·m at full throttle, before the drive ratio
    float driveRatio = 4;          // engine torque times this is shared by the driven wheels
    float brakeTorque = 3000;      // N·m per wheel at full brake
    float handbrakeTorque = 5000;  // N·m on each rear wheel
    float rollingResistance = 40;  // N·m per wheel when nothing drives or brakes it
    float maxSteerAngle = 32;      // degrees at full steer, standing still
    float highSpeedSteer = 0.35f;  // share of the steer angle left at maximum speed
    float steerSpeed = 4;          // steer input travel per second (full lock in 0.25 s)
    // Road grip from the air while a wheel is on the ground: at 100 km/h it pushes down with
    // downForce per cent of the car's weight, with the square of the speed.
    float downForce = 20;
    float nitrousBoost = 0.6f;    // extra share of torque (and of top speed, a third of it)
    float nitrousSeconds = 5;     // a full bottle lasts this long
    float nitrousRefill = 0.05f;  // share of the bottle refilled per second when not in use
    float turboBoost = 0.25f;     // extra share of torque once spooled
    float turboSpoolTime = 1;     // seconds of full throttle to spool from nothing
    // With the throttle let go, the engine holds the driven wheels back by this share of its
    // drive torque (more near the top speed), so lifting off slows the car.
    float engineBraking = 0.6f;
    // How fast (per second) the car's spin beyond what its steering asks for dies away on the
    // ground, so a turn ends when the key is let go.
    float yawDamping = 6;

    // ---- engine and control -----------------------------------------------------------------
    void StartEngine() { engineRunning_ = true; }
    void KillEngine() { engineRunning_ = false; }
    bool engineRunning() const { return engineRunning_; }
    // Control given makes this the active vehicle.
    void AllowControl() { setCanControl(true); }
    void ForbidControl() { setCanControl(false); }
    bool canControl() const { return canControl_; }
    void setCanControl(bool on);

    // ---- customising ------------------------------------------------------------------------
    // The axle's left wheel collider's (else its right one's) suspension distance.
    float frontSuspension() const;
    float rearSuspension() const;
    float frontCamber() const { return frontCamber_; }
    float rearCamber() const { return rearCamber_; }
    bool nitrousFitted() const { return nitrousFitted_; }
    bool turboFitted() const { return turboFitted_; }
    // Suspension distances below 0 count as 0; a value that is not finite is refused with a
    // warning, as is a camber that is not.
    void SetFrontSuspension(float metres);
    void SetRearSuspension(float metres);
    void SetFrontCamber(float degrees);
    void SetRearCamber(float degrees);
    void SetNitrous(bool fitted) { nitrousFitted_ = fitted; }
    void SetTurbo(bool fitted) { turboFitted_ = fitted; }
    // Keys: name + "_Vehicle_FrontSuspension", "_Vehicle_RearSuspension",
    // "_Vehicle_FrontCamber", "_Vehicle_RearCamber" (floats), "_Vehicle_Nitrous",
    // "_Vehicle_Turbo" (ints, 1 fitted). Loading leaves a value that was never saved as it is.
    void SaveCustomization();
    void LoadCustomization();
    static std::string customizationKey(const std::string& vehicleName, const char* what);

    // ---- wheels -----------------------------------------------------------------------------
    const VehicleWheel& wheel(WheelSlot slot) const;
    WheelCollider* wheelCollider(WheelSlot slot) const;
    float camber(WheelSlot slot) const;
    // The wheel collider's, or the axle's setting when the slot has no collider.
    float suspensionDistance(WheelSlot slot) const;

    // ---- what it is doing -------------------------------------------------------------------
    float speed() const;                                // km/h, along the ground either way
    float steerInput() const { return steer_; }         // smoothed, -1 to 1 (the driver figure's)
    float nitrousLeft() const { return nitrousLeft_; }  // 0 to 1
    float turboPressure() const { return turboPressure_; }  // 0 to 1
    bool nitrousActive() const { return nitrousActive_; }
    RigidBody* body() const;

    // ---- scene-wide ---------------------------------------------------------------------------
    static Ref<VehicleController> activeVehicle;
    static ControllerType controllerType();
    static void setControllerType(ControllerType type);
    // The console's and scene controls' form of setControllerType.
    void SetControllerType(int type);

    void FixedUpdate() override;
    void LateUpdate() override;

private:
    void setAxleSuspension(bool front, float metres);
    // The spin about the car's up axis its wheels ask for at this speed and steer angle.
    float steeredYawRate(float forwardMetresPerSecond, float steerDegrees) const;
    // After a knock from something it drove into: the car slides along it rather than being
    // stopped or spun round by the scrape.
    void keepMomentumThroughHit(RigidBody& rb);

    bool engineRunning_ = true;
    bool canControl_ = false;
    // Only for an axle without wheel colliders; otherwise the colliders hold it.
    float frontSuspension_ = 0.3f, rearSuspension_ = 0.3f;
    float frontCamber_ = 0, rearCamber_ = 0;
    bool nitrousFitted_ = false, turboFitted_ = false;
    float steer_ = 0;
    float nitrousLeft_ = 1, turboPressure_ = 0;
    bool nitrousActive_ = false;
    ReverseGate reverse_;
    // The body's motion as this step left it, to tell a knock from driving.
    bool tracked_ = false;
    Vector3 lastVelocity_, lastSpin_, lastPosition_;
    mutable Ref<RigidBody> body_;
};

}  // namespace eng
