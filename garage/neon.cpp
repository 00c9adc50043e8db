/*
 * Drives the glow a projector casts under a car by writing the _Color of its material. One
 * coroutine makes the pulse, and a car's component lends it the speed, the colour and the
 * intensity it moves. Start fills these from the preferences, TakeOver replaces them with the
 * caller's values, and OnEnable restarts the pulse from whatever they hold. The random glow stays
 * steady and uses none of this.
 */
#include "garage/neon.h"

#include "garage/garage_links.h"
#include "garage/modification_manager.h"
#include "platform/core/random.h"
#include "platform/core/reflection.h"
#include "platform/core/time.h"
#include "platform/render/projector.h"
#include "platform/store/settings_store.h"
#include "shell/progress_keys.h"

namespace gearloft {
using namespace eng;

REGISTER(LoadNeon)
    .FIELD(Neon)
    .FIELD(CarNumber)
    .FIELD(PulseSpeed)
    .FIELD(pulseColor)
    .FIELD(NeonMat)
    .FIELD(Nintensity)
    .method("NeonPulseAnimation", &LoadNeon::NeonPulseAnimation);

REGISTER(Neon).FIELD(neon);

REGISTER(RandomNeonColor).FIELD(projector).FIELD(shader).FIELD(texture).FIELD(NeonMat).FIELD(color);

namespace {
// As a destructor it runs f both when the coroutine finishes and when its frame is destroyed
// midway.
struct OnEnd {
    std::function<void()> f;
    ~OnEnd() {
        if (f) f();
    }
};
}  // namespace

// The routine writes the caller's intensity by reference across frames, so that variable must
// outlive it. It asks speed() again at each step, so a change takes effect in the middle of a leg.
Routine PulseNeon(float& intensity, std::function<float()> speed, std::function<void()> show,
                  bool brightFirst, std::function<void()> ended) {
    OnEnd guard{std::move(ended)};
    for (;;) {
        if (speed() <= 0) {
            co_await NextFrame{};
            co_return;
        }
        for (bool fading : {brightFirst, !brightFirst}) {
            intensity = fading ? 1.0f : 0.0f;
            while ((fading ? intensity > 0 : intensity < 1) && speed() > 0) {
                // At speed 2 with 0.02 s frames a step is 0.04, so a leg takes about 25 frames.
                // The last step can slightly pass 0 or 1, and show() sees that value before the
                // next leg resets it.
                intensity += (fading ? -1.0f : 1.0f) * Time::deltaTime() * speed();
                show();
                co_await NextFrame{};
            }
        }
    }
}

void LoadNeon::Start() {
    started_ = true;
    const int n = CarNumber;
    PulseSpeed = Prefs().GetFloat(Keys::PulseSpeed(n), 0);
    if (!(PulseSpeed > 0)) return;
    // The car's own glow asset, the one the paint shop tints, so the neon chosen there is the
    // one the street shows.
    auto* p = Neon ? Neon->GetComponent<Projector>() : nullptr;
    NeonMat = p ? p->material : nullptr;
    pulseColor = {Prefs().GetFloat(Keys::neonR(n), 0), Prefs().GetFloat(Keys::neonG(n), 0),
                  Prefs().GetFloat(Keys::neonB(n), 0), 1};
    StartCoroutine(NeonPulseAnimation());
}

void LoadNeon::TakeOver(float speed, Color color) {
    started_ = true;
    PulseSpeed = speed;
    pulseColor = {color.r, color.g, color.b, 1};
    auto* p = Neon ? Neon->GetComponent<Projector>() : nullptr;
    NeonMat = p ? p->material : nullptr;
    // Two pulses running together would both move Nintensity.
    StopAllCoroutines();
    // A hidden car starts no pulse here; OnEnable does it from PulseSpeed once the car is shown.
    if (PulseSpeed > 0 && gameObject()->activeInHierarchy())
        StartCoroutine(NeonPulseAnimation());
    else if (NeonMat && !(PulseSpeed > 0))
        NeonMat->SetColor("_Color", pulseColor);
}

void LoadNeon::OnEnable() {
    // The first showing is Start's; later ones restart what hiding stopped.
    if (started_ && PulseSpeed > 0) StartCoroutine(NeonPulseAnimation());
}

Routine LoadNeon::NeonPulseAnimation() {
    auto speed = [this] { return PulseSpeed; };
    auto showPulse = [this] {
        // While the paint shop works on this car its own pulse drives the glow.
        auto garage = Gearloft_Manager::Instance;
        GaragePaintController* shop = garage ? garage->changeColor.get() : nullptr;
        // Only the drawing is skipped; Nintensity keeps moving meanwhile.
        if (shop && shop->isActiveAndEnabled() && garage->SelectedCar == CarNumber) return;
        if (NeonMat)
            NeonMat->SetColor("_Color", {pulseColor.r * Nintensity, pulseColor.g * Nintensity,
                                         pulseColor.b * Nintensity, 1});
    };
    // Outside the garage the glow comes up from dark.
    return PulseNeon(Nintensity, speed, showPulse, false);
}

void Neon::Start() {
    if (!neon) return;
    // Ends shown, even if the scene had it hidden.
    neon->SetActive(false);
    neon->SetActive(true);
}

void RandomNeonColor::Start() {
    auto* p = gameObject()->GetComponent<Projector>();
    projector = p;
    if (!p) return;
    // A material of its own, so each car glows in its own colour.
    NeonMat = std::make_shared<Material>("RandomNeon", shader.empty() ? Material::kDefaultShader
                                                                      : shader);
    // Projector and NeonMat share this one material, so the settings below reach both.
    p->material = NeonMat;
    const float r = Random::Range(0.0f, 1.0f);
    const float g = Random::Range(0.0f, 1.0f);
    const float b = Random::Range(0.0f, 1.0f);
    color = {r, g, b, 1};
    NeonMat->SetColor("_Color", color);
    NeonMat->SetTexture("_ShadowTex", texture);
    NeonMat->SetTexture("_FalloffTex", texture);
}

}  // namespace gearloft
