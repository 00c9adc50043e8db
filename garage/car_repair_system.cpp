/*
 * Shows the stored condition of the selected car and sells its repair. Start and Update follow the
 * car shown in the catalogue and call Load, which reads money and condition, picks a damage level
 * and prints its price. Repair charges the price for the level Load left in DamageLevel, so Load
 * has to run for a car before Repair does.
 */
#include "garage/car_repair_system.h"

#include <fmt/format.h>

#include <string>

#include "garage/catalogue_link.h"
#include "garage/garage_wallet.h"
#include "garage/screen_sound.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"
#include "shell/progress_keys.h"
#include "world/world_objects.h"

namespace gearloft {
using namespace eng;
using world::show;
using C = CarRepairSystem;

[[maybe_unused]] static auto gCars = registerRecord<C::Cars>("Cars")
                                         .FIELD(CarName)
                                         .FIELD(CarLife)
                                         .FIELD(DamagePrice)
                                         .FIELD(Damage);

REGISTER(GarageCarCatalogue);

REGISTER(CarRepairSystem)
    .FIELD(Car)
    .FIELD(CarSelectorScript)
    .FIELD(CarSelected)
    .FIELD(PreviousCarSelected)
    .FIELD(Money)
    .FIELD(DamageLevel)
    .FIELD(CarDamaged)
    .FIELD(MainMenu)
    .FIELD(PlayerMoney)
    .FIELD(RepairPrice)
    .FIELD(AuSource)
    .FIELD(ButtonSound)
    .FIELD(RepairSound)
    .FIELD(NotMoneySound)
    .method("Repair", &C::Repair)
    .method("Back", &C::Back)
    .method("Load", &C::Load);

namespace {
// kIntact is also the condition assumed for a car with nothing stored.
constexpr float kIntact = 100;
constexpr float kDamagedBelow = 90;
}  // namespace

// Points into Car, so the result must not be kept across a change to that list. An index out of
// range gives a warning and null.
C::Cars* C::current() {
    if (CarSelected >= 0 && size_t(CarSelected) < Car.size()) return &Car[size_t(CarSelected)];
    Debug::LogWarning(fmt::format("CarRepairSystem: no car {} among {}", CarSelected, Car.size()));
    return nullptr;
}

// DamageLevel indexes the car's own price list: with two prices, level 2 gives a warning and null.
const int* C::price(const Cars& c) {
    if (DamageLevel >= 0 && size_t(DamageLevel) < c.DamagePrice.size())
        return &c.DamagePrice[size_t(DamageLevel)];
    Debug::LogWarning(
        fmt::format("CarRepairSystem: {} has no price for damage level {}", c.CarName, DamageLevel));
    return nullptr;
}

void C::readMoney() {
    Money = garage::ReadMoney();
    if (PlayerMoney) PlayerMoney->text = std::to_string(Money);
}

// A catalogue on the same object replaces the one set in the field. Both indices start equal, so
// the first Update does not load again unless the shown car has changed.
void C::Start() {
    if (auto* catalogue = gameObject()->GetComponent<GarageCarCatalogue>())
        CarSelectorScript = catalogue;
    if (CarSelectorScript) CarSelected = PreviousCarSelected = CarSelectorScript->shownCar();
    AuSource = gameObject()->GetComponent<AudioSource>();
    Load();
}

void C::Update() {
    // Without a catalogue, CarSelected keeps its value, and a change made to it elsewhere still
    // triggers the reload.
    if (CarSelectorScript) CarSelected = CarSelectorScript->shownCar();
    if (CarSelected == PreviousCarSelected) return;
    PreviousCarSelected = CarSelected;
    Load();
}

void C::Load() {
    readMoney();
    Cars* c = current();
    if (!c) return;
    c->CarLife = Prefs().GetFloat(Keys::Life(c->CarName), kIntact);
    // A limit belongs to the worse band: 60 gives level 0, 50 gives 1, 25 and 0 give 2.
    if (c->CarLife < kDamagedBelow) {
        show(CarDamaged, true);
        show(c->Damage, true);
        show(MainMenu, false);
        // A negative condition keeps the level it had.
        if (c->CarLife > 50)
            DamageLevel = 0;
        else if (c->CarLife > 25)
            DamageLevel = 1;
        else if (c->CarLife >= 0)
            DamageLevel = 2;
    }
    const int* p = price(*c);
    if (RepairPrice) RepairPrice->text = p ? std::to_string(*p) : "";
}

void C::Repair() {
    // Reads the balance again, so the check below uses the stored money and not what Load saw
    // earlier.
    readMoney();
    Cars* c = current();
    const int* p = c ? price(*c) : nullptr;
    // Without a price there is nothing to charge, so nothing is mended either.
    if (!p) return;
    // Having exactly the price is enough: 500 against 500 passes and leaves 0.
    if (Money < *p) {
        garage::PlayOn(AuSource, NotMoneySound);
        return;
    }
    garage::PlayOn(AuSource, RepairSound);
    Money -= *p;
    Prefs().SetInt(Keys::Money, Money);
    c->CarLife = kIntact;
    // Written under the key Load reads, so the car comes back as intact on the next load.
    Prefs().SetFloat(Keys::Life(c->CarName), kIntact);
}

void C::Back() {
    garage::PlayOn(AuSource, ButtonSound);
    show(CarDamaged, false);
    if (Cars* c = current()) show(c->Damage, false);
    show(MainMenu, false);
}

}  // namespace gearloft
