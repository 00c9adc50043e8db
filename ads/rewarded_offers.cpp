#include "ads/rewarded_offers.h"

#include <fmt/format.h>

#include <stdexcept>

#include "ads/ad_service.h"
#include "ads/hud_rewards.h"
#include "ads/menu_rewards.h"
#include "platform/core/reflection.h"
#include "platform/core/saturating.h"
#include "platform/store/settings_store.h"

namespace gearloft {

REGISTER(RewardedAdConfig)
    .FIELD(ItemName)
    .FIELD(currentCount)
    .FIELD(TotalCount)
    .FIELD(counter)
    .method("RewardedCarRide", &RewardedAdConfig::RewardedCarRide)
    .method("rewardedunlockBike", &RewardedAdConfig::rewardedunlockBike)
    .method("rewardedunlockCar", &RewardedAdConfig::rewardedunlockCar);

namespace {

// The ad closes some frames after the tap: by then the offer may be gone, and its check with it.
template <class Check>
void ShowRewardedFor(RewardedAdConfig* offer, Check check) {
    auto ads = Velmora_AdManager::Instance;
    if (!ads) return;
    ads->Applovin_Show_Rewarded_Ad({offer, [offer, check] { check(*offer); }});
}

// A listener that failed has not given the reward: the count stays for another go.
void pay(const eng::Signal<>& reward) {
    if (!reward.Invoke()) throw std::runtime_error("the reward was not given");
}

}  // namespace

void RewardedAdConfig::Start() {
    ItemName = gameObject()->name;
    currentCount = eng::Prefs().GetInt(ItemName, 0);
    RefreshLabel();
}

void RewardedAdConfig::RefreshLabel() {
    if (counter) counter->text = fmt::format("{}/{}", currentCount, TotalCount);
}

void RewardedAdConfig::RewardedCarRide() {
    ShowRewardedFor(this, [](RewardedAdConfig& o) {
        o.RewardCheckunlockBike([] { pay(GameplayHudLink::OnDummyPanelRewarded2x); });
    });
}

void RewardedAdConfig::rewardedunlockBike() {
    ShowRewardedFor(this, [](RewardedAdConfig& o) {
        o.RewardCheckunlockBike([] { pay(MenuRewards::unlockBikes); });
    });
}

void RewardedAdConfig::rewardedunlockCar() {
    ShowRewardedFor(this, [](RewardedAdConfig& o) {
        o.RewardCheckunlockCar([] { pay(MenuRewards::unlockCars); });
    });
}

void RewardedAdConfig::RewardCheckunlockBike(eng::Callback<> reward) {
    eng::Prefs().SetInt(ItemName, eng::saturatingAdd(currentCount, 1));
    currentCount = eng::Prefs().GetInt(ItemName, 0);
    RefreshLabel();
    if (currentCount < TotalCount) return;

    // A throwing reward leaves the count stored; the ad service's shield logs it.
    if (reward) reward();
    eng::Prefs().SetInt(ItemName, 0);
    currentCount = 0;
    RefreshLabel();

    GameplayHudLink::hideDummyCarPanel.Invoke();
    MenuRewards::rewardGranted.Invoke();
    if (ItemName == "2xAds") RefreshLabel();
}

void RewardedAdConfig::RewardCheckunlockCar(eng::Callback<> reward) {
    currentCount = eng::saturatingAdd(currentCount, 1);  // the count may be a saved one
    eng::Prefs().SetInt(ItemName, currentCount);
    RefreshLabel();
    if (currentCount >= TotalCount) {
        if (reward) reward();
        RefreshLabel();
        // Paid out for this visit; the kept count pays again at once on the next one.
        if (auto* button = GetComponent<eng::Button>()) button->interactable = false;
    }
    MenuRewards::rewardGranted.Invoke();
}

}  // namespace gearloft
