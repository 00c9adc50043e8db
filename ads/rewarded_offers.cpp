#include "ads/rewarded_offers.h"

#include <fmt/format.h>

#include "ads/ad_service.h"
#include "ads/menu_rewards.h"
#include "platform/core/reflection.h"
#include "platform/core/saturating.h"
#include "platform/store/settings_store.h"
#include "world/hud_link.h"

namespace gearloft {

REGISTER(RewardedAdConfig)
    .field("ItemName", &RewardedAdConfig::ItemName)
    .field("currentCount", &RewardedAdConfig::currentCount)
    .field("TotalCount", &RewardedAdConfig::TotalCount)
    .field("counter", &RewardedAdConfig::counter)
    .method("RewardedCarRide", &RewardedAdConfig::RewardedCarRide)
    .method("rewardedunlockBike", &RewardedAdConfig::rewardedunlockBike)
    .method("rewardedunlockCar", &RewardedAdConfig::rewardedunlockCar);

namespace {

// The ad closes some frames after the tap: by then the offer or the menu may be gone.
template <class Check>
void ShowRewardedFor(RewardedAdConfig* offer, Check check) {
    auto ads = Velmora_AdManager::Instance;
    if (!ads) return;
    ads->Applovin_Show_Rewarded_Ad([self = eng::Ref<RewardedAdConfig>(offer), check] {
        if (self) check(*self);
    });
}

void ShowRewardGranted() {
    if (auto menu = MenuRewards::live) menu->ShowRewardGranted();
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
        o.RewardCheckunlockBike([] {
            if (GameplayHudLink::OnDummyPanelRewarded2x) GameplayHudLink::OnDummyPanelRewarded2x();
        });
    });
}

void RewardedAdConfig::rewardedunlockBike() {
    ShowRewardedFor(this, [](RewardedAdConfig& o) {
        o.RewardCheckunlockBike([] {
            if (auto menu = MenuRewards::live) menu->UnlockBike();
        });
    });
}

void RewardedAdConfig::rewardedunlockCar() {
    ShowRewardedFor(this, [](RewardedAdConfig& o) {
        o.RewardCheckunlockCar([] {
            if (auto menu = MenuRewards::live) menu->Unlockcar();
        });
    });
}

void RewardedAdConfig::RewardCheckunlockBike(std::function<void()> reward) {
    eng::Prefs().SetInt(ItemName, eng::saturatingAdd(currentCount, 1));
    currentCount = eng::Prefs().GetInt(ItemName, 0);
    RefreshLabel();
    if (currentCount < TotalCount) return;

    // A throwing reward leaves the count stored; the ad service's shield logs it.
    if (reward) reward();
    eng::Prefs().SetInt(ItemName, 0);
    currentCount = 0;
    RefreshLabel();

    if (GameplayHudLink::hideDummyCarPanel) GameplayHudLink::hideDummyCarPanel();
    ShowRewardGranted();
    if (ItemName == "2xAds") RefreshLabel();
}

void RewardedAdConfig::RewardCheckunlockCar(std::function<void()> reward) {
    currentCount = eng::saturatingAdd(currentCount, 1);  // the count may be a saved one
    eng::Prefs().SetInt(ItemName, currentCount);
    RefreshLabel();
    if (currentCount >= TotalCount) {
        if (reward) reward();
        RefreshLabel();
        // Paid out for this visit; the kept count pays again at once on the next one.
        if (auto* button = GetComponent<eng::Button>()) button->interactable = false;
    }
    ShowRewardGranted();
}

}  // namespace gearloft
