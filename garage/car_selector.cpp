/*
 * Browses the garage's cars, one visible at a time, and keeps wallet and ownership in the settings
 * store. Start has to count the cars first, since move() refuses while TotalCar is zero. Browsing
 * changes CarSelected, refreshes display and wallet figure, then hands the index to the tuning
 * controllers, at once or in timed steps. SelectFunc stores the index as the choice, and BackFunc
 * drops the browsing and returns to that choice.
 */
#include "garage/car_selector.h"

#include "garage/change_color.h"
#include "garage/garage_links.h"
#include "garage/modification_manager.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/store/settings_store.h"
#include "platform/ui/widgets.h"
#include "shell/progress_keys.h"

namespace gearloft {
using namespace eng;
using S = CarSelector;

REGISTER_RECORD(CarData).FIELD(DecalTex);

REGISTER_RECORD(Cars)
    .FIELD(name)
    .FIELD(carObj)
    .FIELD(price)
    .FIELD(Unlocked)
    .FIELD(Torque)
    .FIELD(HorsePower)
    .FIELD(BrakeTorque);

REGISTER(CarSelector)
    .base<GarageCarCatalogue>()
    .FIELD(car)
    .FIELD(CanKeyboardChange)
    .FIELD(CarTorqueUI)
    .FIELD(CarHpUI)
    .FIELD(CarBrakeUI)
    .FIELD(CarSelected)
    .FIELD(TotalCar)
    .FIELD(StartMoney)
    .FIELD(Money)
    .FIELD(AuSource)
    .FIELD(ButtonSound)
    .FIELD(BuySound)
    .FIELD(NotMoneySound)
    .FIELD(ColorScript)
    .FIELD(BodyScript)
    .FIELD(PerformanceScript)
    .FIELD(DetailsScript)
    .FIELD(DecalsSystemScript)
    .FIELD(AutoBuyCar)
    .FIELD(LatencyTime)
    .method("StartLoad", &S::StartLoad)
    .method("UpdateAllValues", &S::UpdateAllValues)
    .method("Previous", &S::Previous)
    .method("Next", &S::Next)
    .method("SetCarFromList", &S::SetCarFromList)
    .method("BuyFunc", &S::BuyFunc)
    .method("SelectFunc", &S::SelectFunc)
    .method("BackFunc", &S::BackFunc)
    .method("genBut", &S::genBut)
    .method("NotMoneyBack", &S::NotMoneyBack)
    .method("SetToTuningCarSelected", &S::SetToTuningCarSelected)
    .method("SetToTuningCarSelectedVOID", &S::SetToTuningCarSelectedVOID);

// Taken in Awake so that the index is in place when Start refreshes the display; without a manager
// the field keeps its value.
void CarSelector::Awake() {
    if (auto m = Gearloft_Manager::Instance) CarSelected = m->SelectedCar;
}

void CarSelector::Start() {
    TotalCar = int(car.size());
    AuSource = gameObject()->GetComponent<AudioSource>();
    StartLoad();
}

void CarSelector::StartLoad() {
    // Only a stored 1 counts as owned. The second bound covers a TotalCar that stands higher than
    // the list is long.
    for (int n = 0; n < TotalCar && size_t(n) < car.size(); ++n)
        car[size_t(n)].Unlocked = Prefs().GetInt(Keys::CarUnlocked(n)) == 1;
    UpdateAllValues();
}

void CarSelector::showOnly(int index) {
    // Hiding the whole row first means the previous index need not be known. An index outside the
    // list leaves no car visible.
    for (const Cars& c : car)
        if (c.carObj) c.carObj->SetActive(false);
    if (index >= 0 && size_t(index) < car.size() && car[size_t(index)].carObj)
        car[size_t(index)].carObj->SetActive(true);
}

void CarSelector::UpdateAllValues() {
    showOnly(CarSelected);
    // A key steps once: the step refreshes without reading the keys again, which would step
    // again and again within the same frame.
    if (CanKeyboardChange && Input::GetKeyDown(KeyCode::LeftArrow)) step(-1);
    if (CanKeyboardChange && Input::GetKeyDown(KeyCode::RightArrow)) step(1);
    Money = Prefs().GetInt(Keys::Money, StartMoney);
}

bool CarSelector::move(int by) {
    if (TotalCar <= 0) return false;
    play(ButtonSound);
    CarSelected += by;
    // With 5 cars, going back from 0 gives -1 and lands on 4, and going on from 4 gives 5 and
    // lands on 0.
    if (CarSelected < 0) CarSelected = TotalCar - 1;
    if (CarSelected >= TotalCar) CarSelected = 0;
    return true;
}

void CarSelector::step(int by) {
    if (!move(by)) return;
    showOnly(CarSelected);
    Money = Prefs().GetInt(Keys::Money, StartMoney);
    handOver();
}

void CarSelector::Previous() {
    if (!move(-1)) return;
    UpdateAllValues();
    handOver();
}

void CarSelector::Next() {
    if (!move(1)) return;
    UpdateAllValues();
    handOver();
}

void CarSelector::SetCarFromList(int i) {
    // The index is taken as given, without wrapping, and reaches the controllers too, so the
    // caller must pass one from the catalogue.
    CarSelected = i;
    UpdateAllValues();
    handOver();
}

void CarSelector::BuyFunc() {
    if (CarSelected < 0 || size_t(CarSelected) >= car.size()) return;
    // The wallet as stored now: another garage screen may have spent from it since it was
    // last read, and buying from the old figure would hand that money back.
    Money = Prefs().GetInt(Keys::Money, StartMoney);
    const int price = car[size_t(CarSelected)].price;
    // A price equal to the wallet is affordable: 20000 in hand and a price of 20000 leaves 0.
    if (Money < price) {
        play(NotMoneySound);
    } else {
        Money -= price;
        Prefs().SetInt(Keys::Money, Money);
        car[size_t(CarSelected)].Unlocked = true;
        Prefs().SetInt(Keys::CarUnlocked(CarSelected), 1);
        if (AutoBuyCar) SelectFunc();
        // Played after SelectFunc because both sounds share one source; the other way round, the
        // click would replace the purchase sound.
        play(BuySound);
    }
    UpdateAllValues();
}

void CarSelector::SelectFunc() {
    play(ButtonSound);
    Prefs().SetInt(Keys::CarSelected, CarSelected);
    showOnly(CarSelected);
    UpdateAllValues();
}

void CarSelector::BackFunc() {
    play(ButtonSound);
    // With no choice stored this falls back to car 0. The controllers followed the browsing, so
    // the hand-over at the end must bring them back as well.
    CarSelected = Prefs().GetInt(Keys::CarSelected, 0);
    showOnly(CarSelected);
    UpdateAllValues();
    handOver();
}

void CarSelector::genBut() { play(ButtonSound); }
void CarSelector::NotMoneyBack() { play(ButtonSound); }

void CarSelector::play(const std::shared_ptr<AudioClip>& clip) {
    if (!AuSource) return;
    AuSource->clip = clip;
    AuSource->Play();
}

void CarSelector::handOver() {
    if (LatencyTime != 0)
        StartCoroutine(SetToTuningCarSelected());
    else
        SetToTuningCarSelectedVOID();
}

void CarSelector::handToPaint() {
    if (!ColorScript) return;
    // CarSelected goes first because LoadColor looks up the pulse speed and the garage's plate
    // label by it. LoadColor goes last because UpdateAllValues still paints with the values in
    // hand, which belong to the previous car.
    ColorScript->CarSelected = CarSelected;
    ColorScript->UpdateAllValues(CarSelected);
    ColorScript->LoadColor(CarSelected);
}

// Each step reads CarSelected when it runs, so browsing on during the waits reaches the rest.
Routine CarSelector::SetToTuningCarSelected() {
    // With LatencyTime 0.1 the details follow after about 0.1 s, the paint after 0.2, the body
    // after 0.3, and performance and decals together after 0.4.
    co_await WaitSeconds{LatencyTime};
    if (DetailsScript) DetailsScript->SetCarSelected(CarSelected);
    co_await WaitSeconds{LatencyTime};
    handToPaint();
    co_await WaitSeconds{LatencyTime};
    if (BodyScript) BodyScript->SetCarSelected(CarSelected);
    co_await WaitSeconds{LatencyTime};
    if (PerformanceScript) PerformanceScript->SetCarSelected(CarSelected);
    if (DecalsSystemScript) DecalsSystemScript->SetCarSelected(CarSelected);
}

void CarSelector::SetToTuningCarSelectedVOID() {
    if (DetailsScript) DetailsScript->SetCarSelected(CarSelected);
    handToPaint();
    if (BodyScript) BodyScript->SetCarSelected(CarSelected);
    if (PerformanceScript) PerformanceScript->SetCarSelected(CarSelected);
    if (DecalsSystemScript) DecalsSystemScript->SetCarSelected(CarSelected);
}

}  // namespace gearloft
