#pragma once
// The paint shop's controller on its own: a garage manager with a few drive cars, and a paint
// controller whose per-car materials, liveries, plates, decals and plate labels are made in
// code, so each test reads what landed on which car's material.
#include <gtest/gtest.h>

#include <string>

#include "garage/change_color.h"
#include "garage/modification_manager.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/render/material.h"
#include "platform/render/text_mesh.h"
#include "platform/render/texture.h"
#include "platform/store/settings_store.h"
#include "tests/core/world_fixture.h"

namespace gearloft::testing {

class PaintTest : public eng::testing::WorldTest {
protected:
    static constexpr int kCars = 3;
    static constexpr eng::Color kDefaultPaint{0.8f, 0.2f, 0.1f, 1};
    static constexpr eng::Color kDefaultGlass{0.3f, 0.3f, 0.4f, 1};
    static constexpr eng::Color kDefaultWheels{0.5f, 0.5f, 0.5f, 1};

    void SetUp() override {
        WorldTest::SetUp();
        eng::Prefs().DeleteAll();
        eng::Random::InitState(7);
    }

    static std::shared_ptr<eng::Texture> tex(const std::string& name) {
        return eng::Texture::Create(name, 4, 4);
    }
    static std::string name(const char* what, int i) { return what + std::to_string(i); }

    // The garage with `driveCars` drive cars, `car` set; nullptr for no garage at all.
    static Gearloft_Manager* makeGarage(int driveCars = kCars, bool car = true) {
        auto* m = eng::Engine::createObject("Manager")->AddComponent<Gearloft_Manager>();
        m->car = car;
        for (int i = 0; i < driveCars; ++i)
            m->driveCars.push_back(eng::Engine::createObject(name("Drive", i)));
        return m;
    }

    // The controller, not yet started: call frame() to start it.
    static ChangeColor* makePaint(int liveries = 3) {
        auto* go = eng::Engine::createObject("Paint");
        auto* c = go->AddComponent<ChangeColor>();
        for (int i = 0; i < kCars; ++i) {
            c->Mat.push_back(eng::Material::Create(name("body", i)));
            c->colorMat.push_back(eng::Material::Create(name("paint", i)));
            c->GMat.push_back(eng::Material::Create(name("glass", i)));
            c->w1Mat.push_back(eng::Material::Create(name("wheel", i)));
            c->Nmat.push_back(eng::Material::Create(name("neon", i)));
            c->PlateTexts.push_back(
                eng::Engine::createObject(name("Plate", i))->AddComponent<eng::TextMesh>());
        }
        for (int i = 0; i < liveries; ++i) c->Livery.push_back(tex(name("livery", i)));
        for (int i = 0; i < 3; ++i) c->Plates.push_back(tex(name("plate", i)));
        for (int i = 0; i < 3; ++i) c->Decals.push_back(tex(name("decal", i)));
        c->PlateMaterial = eng::Material::Create("plate");
        c->CompleteAlpha = tex("complete_alpha");
        c->RustTexture = tex("rust");
        c->defaultColor = kDefaultPaint;
        c->defaultGlass = kDefaultGlass;
        c->defaultWheels = kDefaultWheels;
        return c;
    }

    static eng::Color colorOf(const ChangeColor::Materials& list, int car) {
        return list[size_t(car)]->GetColor("_Color");
    }
};

}  // namespace gearloft::testing
