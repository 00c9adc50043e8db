#pragma once
// The paint controller of the garage's display cars: body colour, gloss and metal, livery,
// glass tint, wheel colour, neon underglow with its pulse, plate design and text, windshield
// decal and rust, applied to the car's materials and kept per car in the settings store.
//
// It works in three settings, told apart by which controller exists: the garage
// (Gearloft_Manager; its `car` flag decides whether glass, neon and wheels are handled), the
// main menu (VL_MainMenuManager), or neither.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "garage/car_selector.h"
#include "garage/garage_links.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/render/material.h"

namespace eng {
class Image;
class Text;
class TextMesh;
class ParticleSystem;
struct AudioClip;
}  // namespace eng

namespace gearloft {

class CarSelector;

class ChangeColor : public GaragePaintController {
public:
    using Materials = std::vector<std::shared_ptr<eng::Material>>;
    using Textures = std::vector<std::shared_ptr<eng::Texture>>;

    CarData carData;
    eng::Color Paint;
    int carBodyPart = 0;  // what the colour picker paints: 0 body, 1 glass, 2 wheels
    std::shared_ptr<eng::Texture> RustTexture;
    Materials Mat;       // per car: the body material that carries the livery
    Materials colorMat;  // per car: colour, gloss, metal and the rust layer
    float R = 0, G = 0, B = 0;
    float Glossiness = 1;
    float Metallic = 0.1f;
    Textures Livery;
    int SelectedLivery = 0;
    eng::Color Glass;
    Materials GMat;  // per car: tint and windshield decal
    float gR = 0, gG = 0, gB = 0, gA = 0;
    eng::Color Wheel1;
    Materials w1Mat;
    float w1R = 0, w1G = 0, w1B = 0;
    eng::Color neon;
    Materials Nmat;
    float nR = 0, nG = 0, nB = 0;
    float NeonPulseSpeed = 0;  // 0 or less: steady light
    float Nintensity = 0;
    eng::Color PulseColor;
    bool IsPulseAnimation = false;
    eng::Color Smoke;
    Materials Smat;
    float sR = 0, sG = 0, sB = 0;
    std::shared_ptr<eng::Material> PlateMaterial;  // one, shared by every car's plate
    Textures Plates;
    int PlateIndex = 0;
    std::vector<eng::Ref<eng::TextMesh>> PlateTexts;  // per car
    std::string PlateTextValue = "ZPX";
    Textures Decals;
    int DecalsIndex = 0;
    std::shared_ptr<eng::Texture> CompleteAlpha;  // shown on the glass when there is no decal
    std::shared_ptr<eng::AudioClip> ButtonSound;
    std::shared_ptr<eng::AudioClip> SprayLoadSound;
    bool UsePaintParticles = true;
    eng::Ref<eng::ParticleSystem> PaintParticles;
    eng::Ref<eng::Text> SectionText;
    int Section = 1;  // 1 body, 2 details
    eng::Color defaultColor;
    eng::Color defaultGlass;
    eng::Color defaultWheels;
    eng::Ref<CarSelector> CarSelectorScript;
    int CarSelected = 0;
    int PreviousCarSelected = 0;

    static constexpr int kPaintedLiveryFirst = 99;
    static constexpr int kPaintedLiveryLast = 116;

    void Start() override;
    // Hidden with the garage: the pulse stops here and the car's own LoadNeon carries on.
    void OnDisable() override;

    void OnStart();
    void StartUpdate();
    void SetCarSelected(int car);
    void UpdateAllValues(int car);
    void LoadColor(int car);
    void ConfirmColor();
    void SetColor(eng::Image* color);
    void SetPaintPart(int id);
    void SetLivery(int liv);
    void SetGlassR(float value);
    void SetGlassG(float value);
    void SetGlassB(float value);
    void SetGlassA(float value);
    void SetNeonR(float value);
    void SetNeonG(float value);
    void SetNeonB(float value);
    void SetNeonPulseSpeed(float pul);
    void SetWheelR(float value);
    void SetWheelG(float value);
    void SetWheelB(float value);
    void PlateNext();
    void PlatePrevious();
    void PlateSet(int id);
    void PlateText(std::string text);
    void decalNext();
    void decalPrevious();
    void NextSection();
    void UpdateUI();
    eng::Routine loadBody(int car);
    void ChangeRustTexture();
    void DetfualtRustTexture(std::shared_ptr<eng::Texture> texture);
    // The same, by texture name, for scene events and the console.
    void DetfualtRustTextureNamed(std::string name);
    eng::Routine NeonPulseAnimation();
    void PaintStart() {}
    void PlayPaintParticles() {}
    // The body's gloss and metal from the paint shop's sliders; kept in memory until
    // ConfirmColor, as the tint and neon are.
    void SetGlossiness(float value);
    void SetMetallic(float value);

    // Car p's stored look on its own materials and plate label: rust, paint, livery, glass
    // and decal, wheels, a steady neon and the plate text, each part only where the store has
    // it (a car never painted keeps the scene's look). The values in hand are left alone.
    void ShowStoredLook(int p) override;

    // A list entry the scene did not supply: named in the log once, and the step skipped.
    void reportMissing(const char* what, int i);

private:
    enum class Setting { GarageCar, GarageOther, Menu, Neither };
    static Setting setting();
    // Whether glass, neon, wheels, plate and decal are loaded (and so may be saved).
    static bool detailsHandled();
    // Body colour, gloss and metal of car n from the store.
    void loadPaint(int n);
    void showLivery(int car, int liv);
    void showPlate();
    // Decal index 0 is no decal.
    void showDecal(int car, int decal);
    void stepPlate(int by);
    void stepDecal(int by);

    // Each start of the pulse gets a new number; a sequence that is no longer the latest
    // stops, and only the latest clears IsPulseAnimation when it ends or is stopped.
    int pulseRun_ = 0;
    std::set<std::string> reported_;
};

}  // namespace gearloft
