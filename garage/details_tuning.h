#pragma once
// The garage's wheel-detail shop: front and rear camber, track offset and ride height, shown
// live on the garage car and stored per car name only when the player leaves the shop, so a
// car change throws away what was not kept.
#include <memory>
#include <string>
#include <vector>

#include "garage/garage_links.h"
#include "platform/audio/audio.h"
#include "platform/core/object.h"
#include "platform/core/reflection.h"
#include "platform/ui/widgets.h"
#include "world/details_loader.h"

namespace gearloft {

class CarSelector;

class DetailsTuning1 : public GarageDetailsTuning {
public:
    struct Cars : eng::Record {
        std::string name;  // the car's key name
        eng::Ref<eng::Transform> WheelFL, WheelFR, WheelRL, WheelRR, Body, Tuning;
        // Local positions of those parts in stock form.
        eng::Vector3 StockWheelFL, StockWheelFR, StockWheelRL, StockWheelRR, StockBody,
            StockTuning;
    };

    // Store key words after the car's name, in the order of the six values.
    static constexpr const char* kFrontCamber = "_FrontCamber";
    static constexpr const char* kBackCamber = "_BackCamber";
    static constexpr const char* kFrontOffset = "_FrontOffset";
    static constexpr const char* kBackOffset = "_BackOffset";
    static constexpr const char* kFrontHeight = kFrontHeightKey;
    static constexpr const char* kBackHeight = "_BackHeight";

    std::vector<Cars> car;
    eng::Ref<CarSelector> CarSelectorScript;
    int CarSelected = 0;
    int PreviousCarSelected = 0;
    eng::Ref<eng::AudioSource> AuSource;
    std::shared_ptr<eng::AudioClip> ButtonSound;
    bool UpIsX = false, UpIsY = true, UpIsZ = false;  // the car model's up axis
    eng::Ref<eng::Slider> FrontCamberSlider, RearCamberSlider, FrontOffSetSlider,
        RearOffSetSlider, FrontHeighSlider, RearHeighSlider;
    float FrontCamber = 0, BackCamber = 0, FrontOffset = 0, BackOffset = 0, FrontHeight = 0,
          BackHeight = 0;

    void Start() override;
    void SetCarSelected(int car) override;

    void Load();
    void SetUIelementsValues();
    void SetFrontCamber(float Fcam);
    void SetBackCamber(float Bcam);
    void SetFrontOffSet(float Fset);
    void SetBackOffSet(float Bset);
    void SetFrontHeight(float Fhei);
    void SetBackHeight(float Bhei);
    void Back();

private:
    Cars* current();
};

}  // namespace gearloft
