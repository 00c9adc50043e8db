/*
 * Carries a car's look between the settings store, a set of fields in hand and the scene's
 * materials. LoadColor fills the fields from the store and UpdateAllValues pushes them onto the
 * materials; the channel setters change a field and refresh, and ConfirmColor saves what is in
 * hand. SetLivery and ChangeRustTexture store their change at once. The material lists run
 * parallel, indexed by car, and a gap in them is logged and skipped. The fields hold one car at a
 * time, so CarSelected has to name that car before a load, a refresh or a save.
 */
#include "garage/change_color.h"

#include <fmt/format.h>

#include "garage/modification_manager.h"
#include "garage/neon.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/render/particle_system.h"
#include "platform/render/text_mesh.h"
#include "platform/store/settings_store.h"
#include "platform/ui/widgets.h"
#include "shell/main_menu.h"
#include "shell/progress_keys.h"
#include "shell/sound.h"
#include "world/player_car.h"

namespace gearloft {
using namespace eng;
using C = ChangeColor;

// The registered name DetfualtRustTexture leads to DetfualtRustTextureNamed, which takes a
// texture's name, not to the method that shares the registered name.
REGISTER(ChangeColor)
    .base<GaragePaintController>()
    .FIELD(carData)
    .FIELD(Paint)
    .FIELD(carBodyPart)
    .FIELD(RustTexture)
    .FIELD(Mat)
    .FIELD(colorMat)
    .FIELD(R)
    .FIELD(G)
    .FIELD(B)
    .FIELD(Glossiness)
    .FIELD(Metallic)
    .FIELD(Livery)
    .FIELD(SelectedLivery)
    .FIELD(Glass)
    .FIELD(GMat)
    .FIELD(gR)
    .FIELD(gG)
    .FIELD(gB)
    .FIELD(gA)
    .FIELD(Wheel1)
    .FIELD(w1Mat)
    .FIELD(w1R)
    .FIELD(w1G)
    .FIELD(w1B)
    .FIELD(neon)
    .FIELD(Nmat)
    .FIELD(nR)
    .FIELD(nG)
    .FIELD(nB)
    .FIELD(NeonPulseSpeed)
    .FIELD(Nintensity)
    .FIELD(PulseColor)
    .FIELD(IsPulseAnimation)
    .FIELD(Smoke)
    .FIELD(Smat)
    .FIELD(sR)
    .FIELD(sG)
    .FIELD(sB)
    .FIELD(PlateMaterial)
    .FIELD(Plates)
    .FIELD(PlateIndex)
    .FIELD(PlateTexts)
    .FIELD(PlateTextValue)
    .FIELD(Decals)
    .FIELD(DecalsIndex)
    .FIELD(CompleteAlpha)
    .FIELD(ButtonSound)
    .FIELD(SprayLoadSound)
    .FIELD(UsePaintParticles)
    .FIELD(PaintParticles)
    .FIELD(SectionText)
    .FIELD(Section)
    .FIELD(defaultColor)
    .FIELD(defaultGlass)
    .FIELD(defaultWheels)
    .FIELD(CarSelectorScript)
    .FIELD(CarSelected)
    .FIELD(PreviousCarSelected)
    .method("OnStart", &C::OnStart)
    .method("StartUpdate", &C::StartUpdate)
    .method("SetCarSelected", &C::SetCarSelected)
    .method("UpdateAllValues", &C::UpdateAllValues)
    .method("LoadColor", &C::LoadColor)
    .method("ConfirmColor", &C::ConfirmColor)
    .method("SetColor", &C::SetColor)
    .method("SetPaintPart", &C::SetPaintPart)
    .method("SetLivery", &C::SetLivery)
    .method("SetGlassR", &C::SetGlassR)
    .method("SetGlassG", &C::SetGlassG)
    .method("SetGlassB", &C::SetGlassB)
    .method("SetGlassA", &C::SetGlassA)
    .method("SetNeonR", &C::SetNeonR)
    .method("SetNeonG", &C::SetNeonG)
    .method("SetNeonB", &C::SetNeonB)
    .method("SetNeonPulseSpeed", &C::SetNeonPulseSpeed)
    .method("SetWheelR", &C::SetWheelR)
    .method("SetWheelG", &C::SetWheelG)
    .method("SetWheelB", &C::SetWheelB)
    .method("SetGlossiness", &C::SetGlossiness)
    .method("SetMetallic", &C::SetMetallic)
    .method("PlateNext", &C::PlateNext)
    .method("PlatePrevious", &C::PlatePrevious)
    .method("PlateSet", &C::PlateSet)
    .method("PlateText", &C::PlateText)
    .method("decalNext", &C::decalNext)
    .method("decalPrevious", &C::decalPrevious)
    .method("NextSection", &C::NextSection)
    .method("UpdateUI", &C::UpdateUI)
    .method("loadBody", &C::loadBody)
    .method("ChangeRustTexture", &C::ChangeRustTexture)
    .method("DetfualtRustTexture", &C::DetfualtRustTextureNamed)
    .method("NeonPulseAnimation", &C::NeonPulseAnimation)
    .method("PaintStart", &C::PaintStart)
    .method("PlayPaintParticles", &C::PlayPaintParticles);

namespace {

// Whether the list has the entry the scene should have supplied; one it did not is named in
// the log and the step is skipped, rather than reaching past the list.
template <class L>
bool has(ChangeColor& self, const L& list, int i, const char* what) {
    if (i >= 0 && size_t(i) < list.size()) return true;
    self.reportMissing(what, i);
    return false;
}

// An entry that is in range but empty also comes back as null, with nothing logged, so callers
// test the pointer in either case.
template <class T>
T* slot(ChangeColor& self, const std::vector<std::shared_ptr<T>>& list, int i, const char* what) {
    return has(self, list, i, what) ? list[size_t(i)].get() : nullptr;
}
template <class T>
T* slot(ChangeColor& self, const std::vector<Ref<T>>& list, int i, const char* what) {
    return has(self, list, i, what) ? list[size_t(i)].get() : nullptr;
}

void setColor(Material* m, Color c) {
    if (m) m->SetColor("_Color", c);
}

bool paintedLivery(int liv) {
    return liv >= ChangeColor::kPaintedLiveryFirst && liv <= ChangeColor::kPaintedLiveryLast;
}

void buttonSound() {
    if (auto s = VL_SoundManager::instance) s->PlayBtnSound();
}

}  // namespace

void ChangeColor::reportMissing(const char* what, int i) {
    // Once each: the pulse looks for its material every frame.
    std::string line = fmt::format("{}: no {} {}", gameObject()->name, what, i);
    // The whole line is the key, so a missing paint material 3 and a missing paint material 4 are
    // logged once each.
    if (reported_.insert(line).second) Debug::LogWarning(line);
}

// Worked out at each call instead of being kept, so a change of the manager's car flag takes
// effect at the next load or refresh. A garage manager takes precedence when a menu manager exists
// too.
ChangeColor::Setting ChangeColor::setting() {
    if (auto m = Gearloft_Manager::Instance) return m->car ? Setting::GarageCar : Setting::GarageOther;
    if (VL_MainMenuManager::Instance) return Setting::Menu;
    return Setting::Neither;
}

// Must match the early return in LoadColor: ConfirmColor saves neon and decal where this is true,
// and they are loaded in the same two settings.
bool ChangeColor::detailsHandled() {
    const Setting s = setting();
    return s == Setting::GarageCar || s == Setting::Menu;
}

// Fills the fields only; the materials keep their look until UpdateAllValues runs. A car never
// saved gets the default colour, gloss 1 and metal 0.3.
void ChangeColor::loadPaint(int n) {
    R = Prefs().GetFloat(Keys::RedMat(n), defaultColor.r);
    G = Prefs().GetFloat(Keys::GreenMat(n), defaultColor.g);
    B = Prefs().GetFloat(Keys::BlueMat(n), defaultColor.b);
    Glossiness = Prefs().GetFloat(Keys::GlossMat(n), 1);
    Metallic = Prefs().GetFloat(Keys::MetalMat(n), 0.3f);
}

void ChangeColor::Start() {
    // OnStart loads the paint alone, so its refresh can give the selected car's glass and wheels
    // whatever the fields held. StartUpdate has to follow to load those from the store.
    OnStart();
    StartUpdate();
}

// The pulse here runs as a coroutine of this object, so on disabling, the car's own LoadNeon gets
// the speed and colour in hand, including changes not yet saved.
void ChangeColor::OnDisable() {
    auto m = Gearloft_Manager::Instance;
    if (!m || !m->car || CarSelected < 0 || size_t(CarSelected) >= m->driveCars.size()) return;
    GameObject* car = m->driveCars[size_t(CarSelected)].get();
    if (auto* glow = car ? car->GetComponent<LoadNeon>() : nullptr)
        glow->TakeOver(NeonPulseSpeed, PulseColor);
}

void ChangeColor::OnStart() {
    if (auto m = Gearloft_Manager::Instance) CarSelected = m->SelectedCar;
    // Each car its own stored look: the values in hand belong to the car in the bay only, and
    // would repaint the whole row in its colour and glass.
    for (int p = 0; p < int(colorMat.size()); ++p) ShowStoredLook(p);
    loadPaint(CarSelected);
    UpdateAllValues(CarSelected);
}

namespace {
// A part with any of its channels stored is read as a load reads it, with its defaults; a
// part with none keeps what the material shows.
void showStoredColor(Material* m, const std::string& r, const std::string& g,
                     const std::string& b, Color defaults, float alpha) {
    auto& store = Prefs();
    // With just a red of 0.8 stored, the result is red 0.8 with the default green and blue, at the
    // alpha passed in.
    if (!m || !(store.HasKey(r) || store.HasKey(g) || store.HasKey(b))) return;
    m->SetColor("_Color", {store.GetFloat(r, defaults.r), store.GetFloat(g, defaults.g),
                           store.GetFloat(b, defaults.b), alpha});
}
}  // namespace

// Writes straight to car p's materials and leaves the fields in hand alone, which is why it can
// run for cars other than the selected one. A value never stored keeps the look the scene gave it,
// except the rust detail, whose default of 0 puts RustTexture on.
void ChangeColor::ShowStoredLook(int p) {
    const int n = p;
    auto& store = Prefs();
    if (Material* m = slot(*this, colorMat, p, "paint material")) {
        const int washed = store.GetInt(Keys::RustTexture(n), 0);
        if (washed == 0) m->SetTexture("_DetailAlbedoMap", RustTexture);
        if (washed == 1) m->SetTexture("_DetailAlbedoMap", nullptr);
        // The paint's alpha is the one the bay gives it.
        showStoredColor(m, Keys::RedMat(n), Keys::GreenMat(n), Keys::BlueMat(n), defaultColor, 255);
        if (store.HasKey(Keys::GlossMat(n)))
            m->SetFloat("_Glossiness", store.GetFloat(Keys::GlossMat(n), 1));
        if (store.HasKey(Keys::MetalMat(n)))
            m->SetFloat("_Metallic", store.GetFloat(Keys::MetalMat(n), 0.3f));
    }
    if (store.HasKey(Keys::Livery(n))) {
        const int liv = store.GetInt(Keys::Livery(n), 0);
        if (!paintedLivery(liv)) showLivery(p, liv);
    }
    if (Material* glass = slot(*this, GMat, p, "glass material")) {
        const Color noTint = setting() == Setting::Menu ? defaultGlass : Color(0, 0, 0, 0);
        const float alpha = glass->GetColor("_Color", Color::white()).a;
        showStoredColor(glass, Keys::GlassR(n), Keys::GlassG(n), Keys::GlassB(n), noTint,
                        store.GetFloat(Keys::GlassA(n), alpha));
    }
    if (store.HasKey(Keys::WindShield_Decal(n)))
        showDecal(p, store.GetInt(Keys::WindShield_Decal(n), 0));
    showStoredColor(slot(*this, w1Mat, p, "wheel material"), Keys::wheel1R(n), Keys::wheel1G(n),
                    Keys::wheel1B(n), defaultWheels, 1);
    // A stored pulse is the car's LoadNeon's to run; a steady light is its colour.
    if (Material* glow = slot(*this, Nmat, p, "neon material"))
        showStoredColor(glow, Keys::neonR(n), Keys::neonG(n), Keys::neonB(n), Color(0, 0, 0, 0),
                        glow->GetColor("_Color", Color::white()).a);
    if (store.HasKey(Keys::Plate_Text(n)))
        if (TextMesh* label = slot(*this, PlateTexts, p, "plate text"))
            label->text = store.GetString(Keys::Plate_Text(n), "ZPX");
}

void ChangeColor::StartUpdate() {
    // LoadColor returns before its own refresh in the GarageOther and Neither settings, so there
    // the second call is what puts the loaded paint on the material.
    LoadColor(CarSelected);
    UpdateAllValues(CarSelected);
    if (UsePaintParticles && !PaintParticles)
        PaintParticles = gameObject()->GetComponent<ParticleSystem>();
}

// Order matters: UpdateAllValues still paints the new car with the previous one's values, and
// LoadColor then replaces them with the stored ones.
void ChangeColor::SetCarSelected(int car) {
    CarSelected = car;
    UpdateAllValues(car);
    LoadColor(car);
}

void ChangeColor::UpdateAllValues(int car) {
    // The colours are rebuilt from their channels at each refresh, so a value written straight
    // into Glass, Paint or Wheel1 is lost here; neon keeps its own alpha.
    Glass = {gR, gG, gB, gA};
    Paint = {R, G, B, 255};
    Wheel1 = {w1R, w1G, w1B, 1};
    neon = {nR, nG, nB, neon.a};
    if (Material* m = slot(*this, colorMat, car, "paint material")) {
        m->SetColor("_Color", Paint);
        m->SetFloat("_Glossiness", Glossiness);
        m->SetFloat("_Metallic", Metallic);
    }
    switch (setting()) {
        case Setting::GarageCar:
            setColor(slot(*this, GMat, car, "glass material"), Glass);
            setColor(slot(*this, Nmat, car, "neon material"), neon);
            setColor(slot(*this, w1Mat, car, "wheel material"), Wheel1);
            PulseColor = neon;
            // Refreshes come with each slider change, so the flag keeps a second pulse from
            // starting beside the first. Going from speed 0 to 2 starts one, 2 to 3 lets it read
            // the new speed, and 0 lets it end and puts the intensity back to full.
            if (NeonPulseSpeed > 0) {
                if (!IsPulseAnimation) {
                    IsPulseAnimation = true;
                    StartCoroutine(NeonPulseAnimation());
                }
            } else {
                Nintensity = 1;
                IsPulseAnimation = false;
            }
            break;
        case Setting::Menu:
            setColor(slot(*this, GMat, car, "glass material"), Glass);
            setColor(slot(*this, w1Mat, car, "wheel material"), Wheel1);
            break;
        case Setting::GarageOther:
        case Setting::Neither:
            break;
    }
}

void ChangeColor::LoadColor(int car) {
    const int n = car;
    loadPaint(car);
    SelectedLivery = Prefs().GetInt(Keys::Livery(n), 0);
    if (!paintedLivery(SelectedLivery)) showLivery(car, SelectedLivery);
    const Setting where = setting();
    // In these two settings only paint and livery are loaded; the other fields keep what they
    // held.
    if (where == Setting::GarageOther || where == Setting::Neither) return;
    const bool menu = where == Setting::Menu;

    gR = Prefs().GetFloat(Keys::GlassR(n), menu ? defaultGlass.r : 0);
    gG = Prefs().GetFloat(Keys::GlassG(n), menu ? defaultGlass.g : 0);
    gB = Prefs().GetFloat(Keys::GlassB(n), menu ? defaultGlass.b : 0);
    // Saved with the tint, so the opacity the player chose comes back with it.
    gA = Prefs().GetFloat(Keys::GlassA(n), gA);

    nR = Prefs().GetFloat(Keys::neonR(n), 0);
    nG = Prefs().GetFloat(Keys::neonG(n), 0);
    nB = Prefs().GetFloat(Keys::neonB(n), 0);
    NeonPulseSpeed = Prefs().GetFloat(Keys::PulseSpeed(CarSelected), 0);

    w1R = Prefs().GetFloat(Keys::wheel1R(n), defaultWheels.r);
    w1G = Prefs().GetFloat(Keys::wheel1G(n), defaultWheels.g);
    w1B = Prefs().GetFloat(Keys::wheel1B(n), defaultWheels.b);

    PlateIndex = Prefs().GetInt(Keys::Plate(n), 0);
    showPlate();
    // The text in hand is this car's, so a later save keeps it rather than the last car's.
    PlateTextValue = Prefs().GetString(Keys::Plate_Text(n), "ZPX");
    if (TextMesh* label = slot(*this, PlateTexts, menu ? car : CarSelected, "plate text"))
        label->text = PlateTextValue;

    DecalsIndex = Prefs().GetInt(Keys::WindShield_Decal(n), 0);
    showDecal(car, DecalsIndex);

    // The garage refreshes CarSelected and the menu the car passed in; the callers here pass the
    // same index for both.
    UpdateAllValues(menu ? car : CarSelected);
}

void ChangeColor::ConfirmColor() {
    const int n = CarSelected;
    auto& p = Prefs();
    p.SetFloat(Keys::RedMat(n), R);
    p.SetFloat(Keys::GreenMat(n), G);
    p.SetFloat(Keys::BlueMat(n), B);
    p.SetFloat(Keys::GlossMat(n), Glossiness);
    p.SetFloat(Keys::MetalMat(n), Metallic);
    p.SetInt(Keys::Livery(n), SelectedLivery);
    p.SetFloat(Keys::GlassR(n), gR);
    p.SetFloat(Keys::GlassG(n), gG);
    p.SetFloat(Keys::GlassB(n), gB);
    p.SetFloat(Keys::GlassA(n), gA);
    p.SetFloat(Keys::wheel1R(n), w1R);
    p.SetFloat(Keys::wheel1G(n), w1G);
    p.SetFloat(Keys::wheel1B(n), w1B);
    p.SetInt(Keys::Plate(n), PlateIndex);
    p.SetString(Keys::Plate_Text(n), PlateTextValue);
    // The neon and the windshield decal are kept where they are loaded, so what the player
    // set comes back after a restart, and a bike's save never writes values read for no car.
    if (detailsHandled()) {
        p.SetFloat(Keys::neonR(n), nR);
        p.SetFloat(Keys::neonG(n), nG);
        p.SetFloat(Keys::neonB(n), nB);
        p.SetFloat(Keys::PulseSpeed(n), NeonPulseSpeed);
        p.SetInt(Keys::WindShield_Decal(n), DecalsIndex);
    }
    UpdateAllValues(CarSelected);
}

// The swatch's alpha is ignored: the glass keeps its own opacity and the spray gets alpha 1.
// Because ConfirmColor runs here, picking a colour also saves pending changes to the other parts.
// A carBodyPart outside 0 to 2 recolours nothing, yet the save and the spray still happen.
void ChangeColor::SetColor(Image* color) {
    if (!color) return;
    buttonSound();
    const Color c = color->color;
    switch (carBodyPart) {
        case 2:
            w1R = c.r, w1G = c.g, w1B = c.b;
            break;
        case 1:
            gR = c.r, gG = c.g, gB = c.b;
            break;
        case 0:
            R = c.r, G = c.g, B = c.b;
            break;
        default:
            break;
    }
    ConfirmColor();
    if (PaintParticles) {
        PaintParticles->startColor = {c.r, c.g, c.b, 1};
        PaintParticles->Play();
    }
    UpdateAllValues(CarSelected);
}

void ChangeColor::SetPaintPart(int id) { carBodyPart = id; }

void ChangeColor::SetLivery(int liv) {
    // A livery the list does not have is not stored either: the car would load it forever.
    if (!has(*this, Livery, liv, "livery")) return;
    SelectedLivery = liv;
    // Unlike a load, picking a livery shows the list's texture even for the hand-painted range,
    // and it is stored at once rather than at ConfirmColor.
    if (Material* body = slot(*this, Mat, CarSelected, "body material"))
        body->setMainTexture(Livery[size_t(liv)]);
    Prefs().SetInt(Keys::Livery(CarSelected), liv);
    UpdateAllValues(CarSelected);
}

// A generated setter takes the value as given, with no clamping, and shows it at once; it reaches
// the store at the next ConfirmColor. SetNeonPulseSpeed uses the same path, and it is the refresh
// that starts or ends the pulse.
#define GL_CHANNEL_SETTER(Name, field)  \
    void ChangeColor::Name(float value) { \
        field = value;                    \
        UpdateAllValues(CarSelected);     \
    }
GL_CHANNEL_SETTER(SetGlassR, gR)
GL_CHANNEL_SETTER(SetGlassG, gG)
GL_CHANNEL_SETTER(SetGlassB, gB)
GL_CHANNEL_SETTER(SetGlassA, gA)
GL_CHANNEL_SETTER(SetNeonR, nR)
GL_CHANNEL_SETTER(SetNeonG, nG)
GL_CHANNEL_SETTER(SetNeonB, nB)
GL_CHANNEL_SETTER(SetNeonPulseSpeed, NeonPulseSpeed)
GL_CHANNEL_SETTER(SetWheelR, w1R)
GL_CHANNEL_SETTER(SetWheelG, w1G)
GL_CHANNEL_SETTER(SetWheelB, w1B)
#undef GL_CHANNEL_SETTER

void ChangeColor::showLivery(int car, int liv) {
    Material* body = slot(*this, Mat, car, "body material");
    if (body && has(*this, Livery, liv, "livery")) body->setMainTexture(Livery[size_t(liv)]);
}

// A single plate material serves whichever car is selected, so no car index is taken, whereas the
// plate texts are one per car.
void ChangeColor::showPlate() {
    if (PlateMaterial && has(*this, Plates, PlateIndex, "plate"))
        PlateMaterial->setMainTexture(Plates[size_t(PlateIndex)]);
}

void ChangeColor::showDecal(int car, int decal) {
    Material* glass = slot(*this, GMat, car, "glass material");
    if (!glass) return;
    // A stored 0 means no decal, so the layer gets CompleteAlpha instead of the list's entry 0.
    if (decal == 0) {
        glass->SetTexture("_DecalsLayer", CompleteAlpha);
        return;
    }
    if (has(*this, Decals, decal, "decal"))
        glass->SetTexture("_DecalsLayer", Decals[size_t(decal)]);
}

namespace {
// One step along a list, wrapping past either end.
int wrapStep(int index, int by, int size) {
    // With 4 entries, 3 goes on to 0 and 0 goes back to 3. An index left beyond the end, say 9,
    // returns to 0 in either direction. The size has to be above zero, which the callers ensure by
    // returning early on an empty list.
    index += by;
    if (index >= size) return 0;
    if (index < 0) return size - 1;
    return index;
}
}  // namespace

void ChangeColor::stepPlate(int by) {
    if (Plates.empty()) return;
    PlateIndex = wrapStep(PlateIndex, by, int(Plates.size()));
    showPlate();
    UpdateAllValues(CarSelected);
}

void ChangeColor::PlateNext() { stepPlate(1); }
void ChangeColor::PlatePrevious() { stepPlate(-1); }

void ChangeColor::PlateSet(int id) {
    // A plate the list lacks would be saved and missed at every load.
    if (!has(*this, Plates, id, "plate")) return;
    if (auto s = VL_SoundManager::instance) s->playVfxSound();
    PlateIndex = id;
    showPlate();
    UpdateAllValues(CarSelected);
}

void ChangeColor::PlateText(std::string text) {
    PlateTextValue = std::move(text);
    // The label belongs to the selected car; the text is kept in hand even when that car has no
    // label, so it can still be saved.
    if (TextMesh* label = slot(*this, PlateTexts, CarSelected, "plate text"))
        label->text = PlateTextValue;
    UpdateAllValues(CarSelected);
}

void ChangeColor::stepDecal(int by) {
    if (Decals.empty()) return;
    DecalsIndex = wrapStep(DecalsIndex, by, int(Decals.size()));
    // Stepping shows the list's entry, even entry 0; only a stored 0 means no decal.
    if (Material* glass = slot(*this, GMat, CarSelected, "glass material"))
        glass->SetTexture("_DecalsLayer", Decals[size_t(DecalsIndex)]);
    UpdateAllValues(CarSelected);
}

void ChangeColor::decalNext() { stepDecal(1); }
void ChangeColor::decalPrevious() { stepDecal(-1); }

void ChangeColor::NextSection() {
    // Section alternates between 1 and 2, and a start at 0 leads to 1. The number picks the
    // caption and does not affect the refresh that follows.
    Section = Section == 2 ? 1 : Section + 1;
    if (SectionText) SectionText->text = Section == 1 ? "Body" : "Details";
    UpdateAllValues(CarSelected);
}

void ChangeColor::UpdateUI() { UpdateAllValues(CarSelected); }

Routine ChangeColor::loadBody(int car) {
    // The painter owns a hand-painted livery's texture.
    if (paintedLivery(SelectedLivery)) {
        co_await WaitSeconds{0.2f};
        co_return;
    }
    showLivery(car, SelectedLivery);
}

void ChangeColor::ChangeRustTexture() {
    if (Material* m = slot(*this, colorMat, CarSelected, "paint material"))
        m->SetTexture("_DetailAlbedoMap", nullptr);
    // The 1 is what ShowStoredLook reads as washed, so the detail texture stays off after a
    // restart.
    Prefs().SetInt(Keys::RustTexture(CarSelected), 1);
    auto manager = Gearloft_Manager::Instance;
    if (!manager || CarSelected < 0 || size_t(CarSelected) >= manager->driveCars.size()) return;
    // Clearing the rust on car 2 opens car 3. From the last car the key is still written, but the
    // check below stops before looking for a car beyond the list.
    const int next = CarSelected + 1;
    Prefs().SetInt(Keys::CurrentGun(next), 1);
    // The house shows the cars the player owns when the world loads; the one just earned
    // joins them now, parked with its data and what the garage stored for it.
    if (size_t(next) >= manager->driveCars.size()) return;
    GameObject* car = manager->driveCars[size_t(next)].get();
    if (!car || car->activeSelf()) return;
    // The car is active before its data is loaded. Its look comes from ShowStoredLook rather than
    // LoadColor, because the fields in hand belong to the car being worked on.
    car->SetActive(true);
    if (auto* parked = car->GetComponent<VL_Player_Car>()) parked->Player_Car_Load_Data();
    ShowStoredLook(next);
}

void ChangeColor::DetfualtRustTexture(std::shared_ptr<Texture> t) {
    if (Material* m = slot(*this, colorMat, CarSelected, "paint material"))
        m->SetTexture("_DetailAlbedoMap", std::move(t));
}

void ChangeColor::DetfualtRustTextureNamed(std::string name) {
    DetfualtRustTexture(name.empty() ? nullptr : Texture::Load(name));
}

Routine ChangeColor::NeonPulseAnimation() {
    // Say run 1 is still going when the speed drops to 0 and rises to 2: run 2 starts, run 1 is
    // told a speed of 0, and its ending leaves the flag alone because the numbers differ. The
    // speed is read through the lambda, so a change reaches a running pulse.
    const int run = ++pulseRun_;
    // A newer start takes over: this one then sees no speed and ends.
    auto speed = [this, run] { return run == pulseRun_ ? NeonPulseSpeed : 0.0f; };
    auto showPulse = [this] {
        // Looks the material up anew each time, so the pulse follows the selected car. A channel
        // of 0.8 at intensity 0.5 shows as 0.4.
        setColor(slot(*this, Nmat, CarSelected, "neon material"),
                 {PulseColor.r * Nintensity, PulseColor.g * Nintensity,
                  PulseColor.b * Nintensity, 1});
    };
    // Stopped with its object or ended, the pulse may be started again.
    auto ended = [this, run] {
        if (run == pulseRun_) IsPulseAnimation = false;
    };
    return PulseNeon(Nintensity, speed, showPulse, true, ended);
}

// Nothing else sets the gloss and metal that every save writes and every load reads back.
void ChangeColor::SetGlossiness(float value) {
    Glossiness = value;
    UpdateAllValues(CarSelected);
}

void ChangeColor::SetMetallic(float value) {
    Metallic = value;
    UpdateAllValues(CarSelected);
}

}  // namespace gearloft
