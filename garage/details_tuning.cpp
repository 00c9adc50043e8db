/*
 * Tunes the wheels and body of the selected car by moving its transforms relative to stored stock
 * positions. Start picks up the catalogue's car, and Load reads that car's six values and sends
 * them through the setters, which both remember a value and apply it. SetUIelementsValues then
 * copies the values to the sliders, so it has to follow Load. Slider changes live only in the
 * fields until Back writes them to the store.
 */
#include "garage/details_tuning.h"

#include <fmt/format.h>

#include "garage/car_selector.h"
#include "garage/screen_sound.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"

namespace gearloft {
using namespace eng;
using D = DetailsTuning1;

// The static's initialiser does the registering; the variable itself is never read.
[[maybe_unused]] static auto gCars = registerRecord<D::Cars>("Cars")
                                         .FIELD(name)
                                         .FIELD(WheelFL)
                                         .FIELD(WheelFR)
                                         .FIELD(WheelRL)
                                         .FIELD(WheelRR)
                                         .FIELD(Body)
                                         .FIELD(Tuning)
                                         .FIELD(StockWheelFL)
                                         .FIELD(StockWheelFR)
                                         .FIELD(StockWheelRL)
                                         .FIELD(StockWheelRR)
                                         .FIELD(StockBody)
                                         .FIELD(StockTuning);

REGISTER(DetailsTuning1)
    .base<GarageDetailsTuning>()
    .FIELD(car)
    .FIELD(CarSelectorScript)
    .FIELD(CarSelected)
    .FIELD(PreviousCarSelected)
    .FIELD(AuSource)
    .FIELD(ButtonSound)
    .FIELD(UpIsX)
    .FIELD(UpIsY)
    .FIELD(UpIsZ)
    .FIELD(FrontCamberSlider)
    .FIELD(RearCamberSlider)
    .FIELD(FrontOffSetSlider)
    .FIELD(RearOffSetSlider)
    .FIELD(FrontHeighSlider)
    .FIELD(RearHeighSlider)
    .FIELD(FrontCamber)
    .FIELD(BackCamber)
    .FIELD(FrontOffset)
    .FIELD(BackOffset)
    .FIELD(FrontHeight)
    .FIELD(BackHeight)
    .method("SetCarSelected", &D::SetCarSelected)
    .method("Load", &D::Load)
    .method("SetUIelementsValues", &D::SetUIelementsValues)
    .method("SetFrontCamber", &D::SetFrontCamber)
    .method("SetBackCamber", &D::SetBackCamber)
    .method("SetFrontOffSet", &D::SetFrontOffSet)
    .method("SetBackOffSet", &D::SetBackOffSet)
    .method("SetFrontHeight", &D::SetFrontHeight)
    .method("SetBackHeight", &D::SetBackHeight)
    .method("Back", &D::Back);

namespace {
// Sets all three local angles, so any x or z rotation the wheel had becomes zero.
void turn(const Ref<Transform>& t, float degrees) {
    if (t) t->setLocalEulerAngles({0, degrees, 0});
}
// Measured from the stock position rather than the current one, so repeated slider moves do not
// add up.
void place(const Ref<Transform>& t, Vector3 stock, float dx) {
    if (t) t->setLocalPosition({stock.x + dx, stock.y, stock.z});
}
}  // namespace

// Returns null, with a warning, for an index outside the list. The pointer leads into the car
// vector, so it must not be kept across a change to that list.
D::Cars* D::current() {
    if (CarSelected >= 0 && size_t(CarSelected) < car.size()) return &car[size_t(CarSelected)];
    Debug::LogWarning(fmt::format("DetailsTuning1: no car {} among {}", CarSelected, car.size()));
    return nullptr;
}

void D::Start() {
    // A selector on the same object takes precedence over one set in the scene; the scene's is
    // kept if there is none.
    if (auto* selector = gameObject()->GetComponent<CarSelector>()) CarSelectorScript = selector;
    if (CarSelectorScript) CarSelected = PreviousCarSelected = CarSelectorScript->CarSelected;
    // The catalogue hands its car changes to the shop that came with it.
    if (CarSelectorScript && !CarSelectorScript->DetailsScript) CarSelectorScript->DetailsScript = this;
    if (auto* source = gameObject()->GetComponent<AudioSource>()) AuSource = source;
    Load();
    SetUIelementsValues();
}

// Values not yet written by Back are overwritten here by the new car's stored ones.
void D::SetCarSelected(int carIndex) {
    CarSelected = carIndex;
    Load();
    SetUIelementsValues();
}

// A key that was never stored reads as 0, which puts the part in its stock place. With no valid
// car, the values in hand stay as they are.
void D::Load() {
    const Cars* c = current();
    if (!c) return;
    auto& p = Prefs();
    FrontCamber = p.GetFloat(c->name + kFrontCamber, 0);
    BackCamber = p.GetFloat(c->name + kBackCamber, 0);
    FrontOffset = p.GetFloat(c->name + kFrontOffset, 0);
    BackOffset = p.GetFloat(c->name + kBackOffset, 0);
    FrontHeight = p.GetFloat(c->name + kFrontHeight, 0);
    BackHeight = p.GetFloat(c->name + kBackHeight, 0);
    // The setters are what move the car; reading the fields alone would leave the previous pose on
    // show.
    SetFrontCamber(FrontCamber);
    SetBackCamber(BackCamber);
    SetFrontOffSet(FrontOffset);
    SetBackOffSet(BackOffset);
    SetFrontHeight(FrontHeight);
    SetBackHeight(BackHeight);
}

void D::SetUIelementsValues() {
    const std::pair<Ref<Slider>*, float> shown[] = {
        {&FrontCamberSlider, FrontCamber}, {&RearCamberSlider, BackCamber},
        {&FrontOffSetSlider, FrontOffset}, {&RearOffSetSlider, BackOffset},
        {&FrontHeighSlider, FrontHeight},  {&RearHeighSlider, BackHeight}};
    // Without notifying: a slider's own change handler would set the value it shows.
    for (auto& [slider, v] : shown)
        if (*slider) (*slider)->SetValueWithoutNotify(v);
}

// The right wheel gets the opposite sign, so a value of 5 turns the left wheel to 5 degrees and
// the right one to -5. The value is remembered even when there is no valid car.
void D::SetFrontCamber(float Fcam) {
    FrontCamber = Fcam;
    if (const Cars* c = current()) {
        turn(c->WheelFL, Fcam);
        turn(c->WheelFR, -Fcam);
    }
}

void D::SetBackCamber(float Bcam) {
    BackCamber = Bcam;
    if (const Cars* c = current()) {
        turn(c->WheelRL, Bcam);
        turn(c->WheelRR, -Bcam);
    }
}

// Left and right move in opposite directions along x: with stock x at -0.8 and 0.8, an offset of
// 0.05 gives -0.75 and 0.75.
void D::SetFrontOffSet(float Fset) {
    FrontOffset = Fset;
    if (const Cars* c = current()) {
        place(c->WheelFL, c->StockWheelFL, Fset);
        place(c->WheelFR, c->StockWheelFR, -Fset);
    }
}

void D::SetBackOffSet(float Bset) {
    BackOffset = Bset;
    if (const Cars* c = current()) {
        place(c->WheelRL, c->StockWheelRL, Bset);
        place(c->WheelRR, c->StockWheelRR, -Bset);
    }
}

void D::SetFrontHeight(float Fhei) {
    FrontHeight = Fhei;
    const Cars* c = current();
    if (!c) return;
    // Takes the stock position by value, so the record itself is never altered. With only UpIsY
    // set, a stock y of 0.3 and a height of 0.1 give 0.4; each further flag that is set adds the
    // height to its axis too.
    auto raised = [&](Vector3 stock) {
        if (UpIsX) stock.x += Fhei;
        if (UpIsY) stock.y += Fhei;
        if (UpIsZ) stock.z += Fhei;
        return stock;
    };
    // Body and tuning parts get the same lift, which keeps them aligned with each other.
    if (c->Body) c->Body->setLocalPosition(raised(c->StockBody));
    if (c->Tuning) c->Tuning->setLocalPosition(raised(c->StockTuning));
}

// The rear height is kept and stored; the body follows the front one.
void D::SetBackHeight(float Bhei) { BackHeight = Bhei; }

// The only place that writes the six values. Keys are the car's name plus a suffix, the same ones
// Load reads, so renaming a car loses its stored settings and two cars with one name share them.
void D::Back() {
    garage::PlayOn(AuSource, ButtonSound);
    const Cars* c = current();
    if (!c) return;
    auto& p = Prefs();
    p.SetFloat(c->name + kFrontCamber, FrontCamber);
    p.SetFloat(c->name + kBackCamber, BackCamber);
    p.SetFloat(c->name + kFrontOffset, FrontOffset);
    p.SetFloat(c->name + kBackOffset, BackOffset);
    p.SetFloat(c->name + kFrontHeight, FrontHeight);
    p.SetFloat(c->name + kBackHeight, BackHeight);
}

}  // namespace gearloft
