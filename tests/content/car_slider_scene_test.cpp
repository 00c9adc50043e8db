// The bundled open world's cars as the scene wires them: the HUD's car slider has a button for
// every player car that brings that car, the player's cars glow with their stored pulsing
// neon, and the street cars each roll a look of their own.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <variant>
#include <vector>

#include "garage/cars_slider.h"
#include "garage/neon.h"
#include "garage/random_color.h"
#include "platform/render/projector.h"
#include "platform/render/renderer.h"
#include "platform/store/settings_store.h"
#include "platform/ui/widgets.h"
#include "shell/progress_keys.h"
#include "tests/content/gameplay_arrival.h"
#include "world/gameplay_hud.h"
#include "world/gameplay_manager.h"
#include "world/test_drive.h"

namespace gearloft {
namespace {
using namespace eng;

class CarSliderSceneTest : public testing::GameplayArrivalTest {
protected:
    void arriveAtSlider() {
        ASSERT_NO_FATAL_FAILURE(arrive());
        ASSERT_TRUE(hud->sliderHandler);
        slider = dynamic_cast<CarsSliderHandler*>(hud->sliderHandler.get());
        ASSERT_TRUE(slider);
    }

    template <class T>
    static std::vector<T*> all() {
        std::vector<T*> out;
        for (auto& o : Engine::activeScene()->objects())
            for (T* c : o->GetComponents<T>()) out.push_back(c);
        return out;
    }

    CarsSliderHandler* slider = nullptr;
};

// One button per player car, in the manager's order, each bringing its own car by one of the
// slider's two rides, labelled with the car's name; both rides are on offer.
TEST_F(CarSliderSceneTest, EverySliderButtonBringsItsOwnCar) {
    ASSERT_NO_FATAL_FAILURE(arriveAtSlider());
    EXPECT_EQ(slider->gameObject(), hud->pnl_carsSlider.get());
    ASSERT_TRUE(slider->VL_DummyCar);
    EXPECT_TRUE(slider->VL_DummyCar->transform()->IsChildOf(gm->DummyCarsPack->transform()));

    ASSERT_EQ(gm->gameManager_Player_Cars.size(), 16u);
    ASSERT_EQ(slider->ary_buttons.size(), 16u);
    std::set<std::string> rides;
    for (size_t i = 0; i < 16; ++i) {
        SCOPED_TRACE("car " + std::to_string(i));
        Button* b = slider->ary_buttons[i].get();
        ASSERT_TRUE(b);
        EXPECT_TRUE(b->transform()->IsChildOf(slider->transform()));
        ASSERT_EQ(b->onClick.persistent.size(), 1u);
        const PersistentCall& call = b->onClick.persistent[0];
        ASSERT_TRUE(call.target && call.method);
        EXPECT_EQ(call.target.get(), slider);
        EXPECT_TRUE(call.method->name == "OnSelectCar" || call.method->name == "OnRewardedCar")
            << call.method->name;
        rides.insert(call.method->name);
        ASSERT_TRUE(call.hasArg);
        ASSERT_TRUE(std::holds_alternative<int>(call.arg));
        EXPECT_EQ(std::get<int>(call.arg), int(i));
        auto* label = b->GetComponentInChildren<Text>(true);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text, gm->gameManager_Player_Cars[i]->name);
    }
    EXPECT_EQ(rides, (std::set<std::string>{"OnSelectCar", "OnRewardedCar"}));

    // A tap runs the ride: after the ad the player drives the car on the button.
    hud->pnl_carsSlider->SetActive(true);
    frame();
    Button* last = slider->ary_buttons[15].get();
    ASSERT_TRUE(last->Click());
    Engine::runFor(mediation().showSeconds() + 0.3);
    EXPECT_FALSE(hud->pnl_carsSlider->activeSelf());
    EXPECT_TRUE(slider->isCallBack);
    EXPECT_EQ(gm->CurrentPlayerCarId, 15);
    if (last->onClick.persistent[0].method->name == "OnRewardedCar") {
        EXPECT_TRUE(gm->isPlayerInCar);
        EXPECT_EQ(gm->currentCar.get(), gm->gameManager_Player_Cars[15].get());
    }
}

// Each player car restores the pulse stored for its own index on its own glow, rising from
// dark; a car with nothing stored keeps its glow dark.
TEST_F(CarSliderSceneTest, PlayerCarsPulseTheirOwnStoredNeon) {
    Prefs().SetInt(Keys::CurrentGun(5), 1);  // parked at home, so on show
    Prefs().SetFloat(Keys::PulseSpeed(5), 2);
    Prefs().SetFloat(Keys::neonR(5), 1);
    Prefs().SetFloat(Keys::neonG(5), 0.5f);
    ASSERT_NO_FATAL_FAILURE(arriveAtSlider());
    std::set<const Material*> glows;
    for (size_t i = 0; i < 16; ++i) {
        SCOPED_TRACE("car " + std::to_string(i));
        GameObject* car = gm->gameManager_Player_Cars[i].get();
        auto* neon = car->GetComponent<LoadNeon>();
        ASSERT_TRUE(neon && neon->Neon);
        EXPECT_EQ(neon->CarNumber, int(i));
        EXPECT_TRUE(neon->Neon->transform()->IsChildOf(car->transform()));
        auto* restart = car->GetComponent<Neon>();
        ASSERT_TRUE(restart);
        EXPECT_EQ(restart->neon.get(), neon->Neon.get());
        EXPECT_TRUE(neon->Neon->activeSelf());
        auto* projector = neon->Neon->GetComponent<Projector>();
        ASSERT_TRUE(projector && projector->material);
        glows.insert(projector->material.get());
    }
    GameObject* car5 = gm->gameManager_Player_Cars[5].get();
    auto* projector = car5->GetComponent<LoadNeon>()->Neon->GetComponent<Projector>();
    EXPECT_EQ(car5->GetComponent<LoadNeon>()->NeonMat, projector->material);
    // Up from dark at 2 a second, the stored colour times the intensity, then back down.
    LoadNeon* pulse = car5->GetComponent<LoadNeon>();
    const float start = pulse->Nintensity;
    EXPECT_LT(start, 0.1f);
    Engine::runFor(0.25);
    const float rising = pulse->Nintensity;
    EXPECT_NEAR(rising - start, 0.5f, 0.04f);
    const Color c = projector->material->color();
    EXPECT_NEAR(c.r, rising, 1e-5f);
    EXPECT_NEAR(c.g, 0.5f * rising, 1e-5f);
    EXPECT_NEAR(c.b, 0, 1e-6f);
    Engine::runFor(0.5);
    EXPECT_LT(pulse->Nintensity, rising) << "past full and falling";
    for (size_t i : {0u, 4u, 15u}) {
        GameObject* other = gm->gameManager_Player_Cars[i]->GetComponent<LoadNeon>()->Neon.get();
        EXPECT_EQ(other->GetComponent<Projector>()->material->color(), Color::black()) << i;
    }
    EXPECT_GE(glows.size(), 2u) << "the pulsing car glows on a material of its own";
}

// Street cars roll their own glowing trim and underglow; the fleet's shared paint assets stay
// as they were.
TEST_F(CarSliderSceneTest, StreetCarsRollALookOfTheirOwn) {
    ASSERT_NO_FATAL_FAILURE(arriveAtSlider());
    auto painted = all<RandomColor>();
    auto glows = all<RandomNeonColor>();
    ASSERT_FALSE(painted.empty());
    ASSERT_FALSE(glows.empty());
    std::set<const Material*> materials;
    std::set<float> reds;
    int rolled = 0;
    for (RandomColor* r : painted) {
        EXPECT_TRUE(r->Controller);
        EXPECT_FALSE(r->transform()->IsChildOf(gm->gameManager_Player_Cars[0]->transform()->parent()))
            << "never on a player car";
        if (!r->CarMaterial) continue;  // a model the car has not shown yet
        ++rolled;
        materials.insert(r->CarMaterial.get());
        reds.insert(r->CarMaterial->color().r);
        EXPECT_EQ(r->CarMaterial->color(), r->color);
        EXPECT_GE(r->gloss, 0.4f);
        EXPECT_EQ(r->CarMaterial->GetColor("_EmissionColor"), r->EmitColor);
    }
    ASSERT_GE(rolled, 2) << "some of the twenty traffic cars show a civilian model";
    EXPECT_EQ(materials.size(), size_t(rolled)) << "each car its own paint";
    EXPECT_GE(reds.size(), 2u);
    auto shared = Material::Load("traffic/Sports");
    ASSERT_TRUE(shared);
    for (const Material* m : materials) EXPECT_NE(m, shared.get());
    for (RandomNeonColor* n : glows) {
        if (!n->NeonMat) continue;
        EXPECT_EQ(n->projector.get(), n->gameObject()->GetComponent<Projector>());
        EXPECT_EQ(n->projector->material, n->NeonMat);
        EXPECT_EQ(n->NeonMat->color(), n->color);
        EXPECT_TRUE(n->NeonMat->GetTexture("_FalloffTex"));
    }
}

}  // namespace
}  // namespace gearloft
