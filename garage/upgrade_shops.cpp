/*
 * Keeps the garage's item buttons in step with the unlocks held in Prefs(), where a 1 under an
 * item's key means unlocked. Unless everything is available, set-up stores the free items, locks
 * the rows and redraws them from the store. A Buy method only asks for an ad and hands it a
 * callback; that callback runs the matching Ad method, which stores the 1 and redraws. The store
 * is what links these steps, so a write has to come before the redraw that reads it.
 */
#include "garage/upgrade_shops.h"

#include <string>

#include "ads/ad_wrappers.h"
#include "garage/garage_links.h"
#include "garage/modification_manager.h"
#include "platform/core/reflection.h"
#include "platform/store/settings_store.h"
#include "shell/progress_keys.h"
#include "world/world_objects.h"

namespace gearloft {
using namespace eng;
using world::show;
using P = ProformanceShopConfig;
using U = UpgardeShopConfig;
using S = StickerShopConfig;

REGISTER(ProformanceShopConfig)
    .FIELD(Torque)
    .FIELD(Brake)
    .FIELD(TopSpeed)
    .method("inti", &P::inti)
    .method("update", &P::update)
    .method("BuyTorque", &P::BuyTorque)
    .method("BuyBrake", &P::BuyBrake)
    .method("BuyTopSpeed", &P::BuyTopSpeed)
    .method("AdTorque", &P::AdTorque)
    .method("AdBrake", &P::AdBrake)
    .method("AdTopSpeed", &P::AdTopSpeed);

REGISTER(UpgardeShopConfig)
    .instance(&U::Instance)
    .FIELD(wheel)
    .FIELD(tuningController)
    .method("intiStickers", &U::intiStickers)
    .method("updateStickers", &U::updateStickers)
    .method("BuyStickers", &U::BuyStickers)
    .method("AdStickers", &U::AdStickers);

REGISTER(StickerShopConfig)
    .FIELD(sticker)
    .method("intiStickers", &S::intiStickers)
    .method("updateStickers", &S::updateStickers)
    .method("BuyStickers", &S::BuyStickers)
    .method("AdStickers", &S::AdStickers);

namespace {
using Row = std::vector<Ref<Button>>;
using KeyOf = std::string (*)(int);

bool allAvailable() {
    auto m = Gearloft_Manager::Instance;
    return m && m->aMZ;
}

// The lock is found by its place alone: if another child were put first in the scene, that one
// would be shown and hidden instead. A button without children gives null.
GameObject* lockOf(const Button* b) {
    Transform* t = b->transform();
    return t->childCount() > 0 ? t->GetChild(0)->gameObject() : nullptr;
}

void setLocked(const Ref<Button>& b, bool locked) {
    if (!b) return;
    b->interactable = !locked;
    show(lockOf(b.get()), locked);
}

void hideLocks(const Row& row) {
    for (const auto& b : row)
        if (b) show(lockOf(b.get()), false);
}

void lockAll(const Row& row) {
    for (const auto& b : row) setLocked(b, true);
}

// Written at every set-up, whatever the row holds: the free items are free for good.
void unlockFreeItems(KeyOf key) {
    for (int i = 0; i < kFreeItems; ++i) Prefs().SetInt(key(i), 1);
}

// An item's id is its index in the row, so moving a button within the row ties it to another
// item's stored unlock. A value other than 1 shows as locked.
void showStored(const Row& row, KeyOf key) {
    for (size_t i = 0; i < row.size(); ++i) setLocked(row[i], Prefs().GetInt(key(int(i))) != 1);
}

// The fill a level stands for.
float levelFill(int id) { return float(id + 1) / 10; }
}  // namespace

// ---- performance ------------------------------------------------------------------------------

void ProformanceShopConfig::inti() {
    if (allAvailable()) {
        // The buttons keep the interactable state the scene gave them.
        for (const Row* row : {&Torque, &Brake, &TopSpeed}) hideLocks(*row);
        // Leaving here keeps the flag from writing unlocks to the store. Going on to update()
        // would lock each item that has no stored 1.
        return;
    }
    for (KeyOf key : {&Keys::Torque, &Keys::Brake, &Keys::TopSpeed}) unlockFreeItems(key);
    for (const Row* row : {&Torque, &Brake, &TopSpeed}) lockAll(*row);
    update();
}

void ProformanceShopConfig::update() {
    showStored(Torque, &Keys::Torque);
    showStored(Brake, &Keys::Brake);
    showStored(TopSpeed, &Keys::TopSpeed);
}

void ProformanceShopConfig::BuyTorque(int id) {
    ad_wrappers::Applovin_Show_Rewarded_Ad({this, [this, id] { AdTorque(id); }});
}
void ProformanceShopConfig::BuyBrake(int id) {
    ad_wrappers::Applovin_Show_Rewarded_Ad({this, [this, id] { AdBrake(id); }});
}
void ProformanceShopConfig::BuyTopSpeed(int id) {
    ad_wrappers::Applovin_Show_Rewarded_Ad({this, [this, id] { AdTopSpeed(id); }});
}

// With id 6, the key for item 6 is set to 1 and the fill passed on is (6 + 1) / 10 = 0.7. Without
// a manager the unlock is still stored and only the fitting is skipped.
void ProformanceShopConfig::AdTorque(int id) {
    Prefs().SetInt(Keys::Torque(id), 1);
    if (auto m = Gearloft_Manager::Instance) m->SetTorque(levelFill(id));
    update();
}
void ProformanceShopConfig::AdBrake(int id) {
    Prefs().SetInt(Keys::Brake(id), 1);
    if (auto m = Gearloft_Manager::Instance) m->Setbrake(levelFill(id));
    update();
}
void ProformanceShopConfig::AdTopSpeed(int id) {
    Prefs().SetInt(Keys::TopSpeed(id), 1);
    if (auto m = Gearloft_Manager::Instance) m->SetTopSpeed(levelFill(id));
    update();
}

// ---- wheels -----------------------------------------------------------------------------------

namespace {
// A row whose items are all offered alike: with aMZ open and unstored, else the free ones.
void setUpRow(const Row& row, KeyOf key) {
    if (allAvailable()) {
        // Unlike inti(), which only hides the locks, this also makes each button interactable,
        // whatever the scene gave it.
        for (const auto& b : row) setLocked(b, false);
        return;
    }
    unlockFreeItems(key);
    lockAll(row);
    showStored(row, key);
}
}  // namespace

// In this class the sticker-named methods work on the wheel row and the Keys::Wheel entries;
// StickerShopConfig has methods of the same names over Keys::Sticker.
void UpgardeShopConfig::intiStickers() { setUpRow(wheel, &Keys::Wheel); }

void UpgardeShopConfig::updateStickers() { showStored(wheel, &Keys::Wheel); }

void UpgardeShopConfig::BuyStickers(int id) {
    ad_wrappers::Applovin_Show_Rewarded_Ad({this, [this, id] { AdStickers(id); }});
}

void UpgardeShopConfig::AdStickers(int id) {
    Prefs().SetInt(Keys::Wheel(id), 1);
    updateStickers();
}

// ---- stickers ---------------------------------------------------------------------------------

void StickerShopConfig::intiStickers() { setUpRow(sticker, &Keys::Sticker); }

void StickerShopConfig::updateStickers() { showStored(sticker, &Keys::Sticker); }

void StickerShopConfig::BuyStickers(int id) {
    ad_wrappers::Applovin_Show_Rewarded_Ad({this, [this, id] { AdStickers(id); }});
}

void StickerShopConfig::AdStickers(int id) {
    Prefs().SetInt(Keys::Sticker(id), 1);
    // Redrawing first means the button is already interactable when it is clicked below. An id
    // outside the row, such as 6 in a row of six, is stored but clicks nothing.
    updateStickers();
    // What the player watched the ad for goes on the car, as a tap on it would.
    if (id >= 0 && size_t(id) < sticker.size() && sticker[size_t(id)]) sticker[size_t(id)]->Click();
}

}  // namespace gearloft
