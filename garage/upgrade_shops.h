#pragma once
// The garage's rewarded shops: performance levels (torque, brake, top speed), wheels and the
// sticker shop's liveries.
// The first four items of each row are always there; each further one is unlocked for good,
// for every car, by a rewarded ad, never by coins. With the manager's aMZ flag every item is
// shown as available and nothing is stored.
//
// Each item is a button whose first child is the lock shown over it while it is locked.
#include <vector>

#include "platform/core/object.h"
#include "platform/ui/widgets.h"

namespace gearloft {

class GarageTuningController;

// Items 0 to kFreeItems - 1 of every row are unlocked each time a shop sets itself up.
inline constexpr int kFreeItems = 4;

class ProformanceShopConfig : public eng::Behaviour {
public:
    // Level i of each row at index i; level i stands for the bar's fill (i + 1) / 10.
    std::vector<eng::Ref<eng::Button>> Torque;
    std::vector<eng::Ref<eng::Button>> Brake;
    std::vector<eng::Ref<eng::Button>> TopSpeed;

    void Start() override { inti(); }
    void inti();
    void update();
    // A rewarded ad; its reward unlocks the level and fits it.
    void BuyTorque(int id);
    void BuyBrake(int id);
    void BuyTopSpeed(int id);
    void AdTorque(int id);
    void AdBrake(int id);
    void AdTopSpeed(int id);
};

class UpgardeShopConfig : public eng::Behaviour {
public:
    static inline eng::Ref<UpgardeShopConfig> Instance;

    std::vector<eng::Ref<eng::Button>> wheel;  // wheel i at index i
    eng::Ref<GarageTuningController> tuningController;

    void Awake() override { Instance = this; }
    void Start() override { intiStickers(); }
    void intiStickers();
    void updateStickers();
    // A rewarded ad; its reward unlocks the wheel (fitting it is the wheel button's part).
    void BuyStickers(int id);
    void AdStickers(int id);
};

// The sticker shop: one button per stock livery, unlocked under "Sticker" + i, the keys the
// livery painter keeps for its stickers. An earned livery is put on the car at once, by its
// own button, so the reward fits whatever the scene wired that button to.
class StickerShopConfig : public eng::Behaviour {
public:
    std::vector<eng::Ref<eng::Button>> sticker;  // item i at index i

    void Start() override { intiStickers(); }
    void intiStickers();
    void updateStickers();
    // A rewarded ad; its reward unlocks the item and presses it.
    void BuyStickers(int id);
    void AdStickers(int id);
};

}  // namespace gearloft
