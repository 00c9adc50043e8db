// A fitted wheel set changes what the window shows of the car's wheel: each set is a rim of
// its own outline.
#include "platform/core/scene_file.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/store/settings_store.h"
#include "tests/window/window_fixture.h"

namespace gearloft::testing {
namespace {

using namespace eng;

class WheelSetWindowTest : public WindowTest {
protected:
    // The street car with wheel set `set` stored as fitted, its front-right wheel seen side on.
    Image8 wheelWith(int set) {
        Engine::reset();
        Prefs().DeleteAll();
        Prefs().SetInt("0WheelSelected", set);
        GameObject* eye = Engine::createObject("Camera");
        eye->transform()->setPosition({3.5f, 0.6f, 1.3f});
        eye->transform()->LookAt({0.8f, 0.6f, 1.3f});
        auto* cam = eye->AddComponent<Camera>();
        cam->clearFlags = CameraClearFlags::SolidColor;
        cam->backgroundColor = Color::black();
        cam->fieldOfView = 30;
        GameObject* sun = Engine::createObject("Sun");
        sun->transform()->setEulerAngles({20, -90, 0});
        sun->AddComponent<Light>()->lightType = LightType::Directional;
        GameObject* car = Resources::Instantiate("PlayerCar");
        EXPECT_NE(car, nullptr);
        if (car) car->transform()->setPosition({0, 0.7f, 0});
        frames(2);
        return window->readPixels();
    }
    static int differing(const Image8& a, const Image8& b) {
        int n = 0;
        for (int y = 0; y < 720; ++y)
            for (int x = 0; x < 1280; ++x) {
                const Rgb p = pixel(a, x, y), q = pixel(b, x, y);
                if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 60) ++n;
            }
        return n;
    }
};

TEST_F(WheelSetWindowTest, EachFittedSetDrawsARimOfItsOwnShape) {
    useBundledContent();
    const Image8 stock = wheelWith(0);
    EXPECT_LT(differing(stock, wheelWith(0)), 50) << "the same set draws the same picture";
    for (int set : {1, 2, 3})
        EXPECT_GT(differing(stock, wheelWith(set)), 500) << "set " << set;
}

}  // namespace
}  // namespace gearloft::testing
