// The garage UI prefab's buttons and sliders, pressed as a player would.
#include "platform/sdk/ad_mediation.h"
#include "tests/core/vector_near.h"
#include "tests/garage/garage_fixture.h"

using namespace eng;
using namespace gearloft;
using eng::testing::expectNear;
using gearloft::testing::GarageTest;

namespace {

class GarageUiTest : public GarageTest {
protected:
    // A tap on the UI's button at that path; false when it is hidden or not interactable.
    static bool tap(const std::string& path) { return comp<Button>("GarageUI/" + path)->Click(); }
};

TEST_F(GarageUiTest, EveryShopIsReachedAndWorksFromItsButtons) {
    driveCarZero();
    ASSERT_TRUE(tap("Menu/Performance"));
    EXPECT_TRUE(shown("GarageUI/PerformanceShop/TopSpeed"));
    frame();  // the shop sets itself up

    // A locked level answers only through its lock: an ad, then it is unlocked and fitted.
    EXPECT_FALSE(tap("PerformanceShop/TopSpeed/L6"));
    ASSERT_TRUE(mediation().isReady(sdk::AdFormat::Rewarded));
    ASSERT_TRUE(tap("PerformanceShop/TopSpeed/L6/Lock"));
    Engine::runFor(mediation().showSeconds() + 0.3);
    EXPECT_FLOAT_EQ(data(0).speed, 700);
    EXPECT_FALSE(shown("GarageUI/PerformanceShop/TopSpeed/L6/Lock"));
    ASSERT_TRUE(tap("PerformanceShop/TopSpeed/L2"));
    EXPECT_FLOAT_EQ(data(0).speed, 300);
    ASSERT_TRUE(tap("PerformanceShop/BrakeTab"));
    ASSERT_TRUE(tap("PerformanceShop/Brake/L0"));
    EXPECT_FLOAT_EQ(data(0).Break_Power, 100);
    ASSERT_TRUE(tap("PerformanceShop/TorqueTab"));
    ASSERT_TRUE(tap("PerformanceShop/Torque/L3"));
    EXPECT_FLOAT_EQ(ui().torqueFillAmount->fillAmount(), 0.4f);
    ASSERT_TRUE(tap("PerformanceShop/Back"));
    EXPECT_TRUE(shown("GarageUI/Menu"));

    ASSERT_TRUE(tap("Menu/Upgrade"));
    frame();
    ASSERT_TRUE(tap("UpgradeShop/Wheels/W0"));
    EXPECT_EQ(data(0).AllowRim_Value, 0);
    EXPECT_TRUE(shown("Cars/Car0/RL0"));
    EXPECT_FALSE(tap("UpgradeShop/Wheels/W5")) << "locked";
    ASSERT_TRUE(tap("UpgradeShop/PlateTab"));
    EXPECT_TRUE(shown("GarageUI/UpgradeShop/Plates"));
    // A design chosen here is kept at once: the plate tab has no save of its own.
    ASSERT_TRUE(tap("UpgradeShop/Plates/Plate2"));
    EXPECT_EQ(Prefs().GetInt("Plate0", -1), 2);
    ASSERT_TRUE(tap("UpgradeShop/WheelTab"));
    EXPECT_FALSE(tap("UpgradeShop/Plates/Plate1")) << "hidden with its tab";
    ASSERT_TRUE(tap("UpgradeShop/Back"));

    ASSERT_TRUE(tap("Menu/Tuning"));
    comp<Slider>("GarageUI/TuningShop/Camber/Front")->setValue(2);
    EXPECT_FLOAT_EQ(data(0).Front_Camber_Value, 2);
    ASSERT_TRUE(tap("TuningShop/SuspensionTab"));
    comp<Slider>("GarageUI/TuningShop/Suspension/Rear")->setValue(0.4f);
    EXPECT_FLOAT_EQ(data(0).RearSuspension_Value, 0.4f);
    ASSERT_TRUE(tap("TuningShop/Reset"));
    EXPECT_FLOAT_EQ(data(0).Front_Camber_Value, 0) << "the car's own wheels again";
    ASSERT_TRUE(tap("TuningShop/Back"));

    ASSERT_TRUE(tap("Menu/Paint"));
    // A car's paint shop has no sticker tab: its liveries are the sticker shop's.
    EXPECT_FALSE(tap("PaintShop/StickerTab"));
    EXPECT_TRUE(shown("GarageUI/PaintShop/Picker"));
    ASSERT_TRUE(tap("PaintShop/CarBack"));
    ASSERT_TRUE(tap("Menu/Sticker"));
    EXPECT_TRUE(shown("GarageUI/StickerShop"));
    frame();
    ASSERT_TRUE(tap("StickerShop/Liveries/Livery2"));
    EXPECT_EQ(Prefs().GetInt("0Livery", -1), 2);
    EXPECT_FALSE(tap("StickerShop/Liveries/Livery5")) << "locked";
    // Back, as the livery painter goes back: to the paint shop, then its own back to the hub.
    ASSERT_TRUE(tap("StickerShop/Back"));
    EXPECT_TRUE(shown("GarageUI/PaintShop"));
    EXPECT_FALSE(shown("GarageUI/StickerShop"));
    ASSERT_TRUE(tap("PaintShop/CarBack"));

    ASSERT_TRUE(tap("Menu/Exit"));
    EXPECT_FALSE(shown("GarageUI"));
    expectNear(position("Cars/Car0"), position("Garage/Exit"), 1e-3f);
}

}  // namespace
