/*
 * Checks that the rain follows the random generator and that its object follows the main camera.
 * The first test records the draws a seed gives, seeds again and compares the component's state
 * with that record, period by period. This works only while both sides draw in the same order from
 * the shared generator, which is reset after each test.
 */
#include "view/weather.h"

#include "platform/core/random.h"
#include "tests/core/vector_near.h"
#include "tests/core/world_fixture.h"

using namespace eng;
using namespace gearloft;
using eng::testing::expectNear;

namespace {

class WeatherTest : public eng::testing::WorldTest {
protected:
    void TearDown() override {
        Random::reset();
        WorldTest::TearDown();
    }
    struct Rig {
        Weather* weather;
        ParticleSystem* rain;
        AudioSource* sound;
    };
    static Rig rig() {
        GameObject* go = Engine::createObject("Rain");
        go->SetActive(false);
        auto* rain = go->AddComponent<ParticleSystem>();
        // With this off, emission seen by the tests was started by the weather component and not
        // by the effect itself.
        rain->playOnAwake = false;
        auto* sound = go->AddComponent<AudioSource>();
        sound->clip = AudioClip::Create("rain_loop", 10);
        auto* w = go->AddComponent<Weather>();
        w->particles = rain;
        w->source = sound;
        w->offset = {0, 12, 3};
        go->SetActive(true);
        return {w, rain, sound};
    }
};

// Each 3 s period draws afresh: rain or not at one half, and for rain a new rate.
TEST_F(WeatherTest, SeededRainFollowsTheDraws) {
    Random::InitState(2024);
    struct Period {
        bool rain;
        int rate;
    };
    std::vector<Period> expected;
    for (int i = 0; i < 12; ++i) {
        // The order of draws matters: a dry period takes one number and a rainy one takes two, so
        // an extra draw here would shift all later periods.
        bool rain = Random::Range(0, 2) == 1;
        expected.push_back({rain, rain ? Random::Range(150, 300) : 0});
    }

    Random::InitState(2024);
    Rig r = rig();
    int rainy = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        // The checks fall at 0.5 s, 3.5 s, 6.5 s and so on, half a second into each 3 s period and
        // well away from the moment of the next draw.
        Engine::runFor(i == 0 ? 0.5 : 3.0);  // the first draw is on the first frame
        const Period& want = expected[i];
        EXPECT_EQ(r.weather->IsRaining, want.rain) << i;
        EXPECT_EQ(r.rain->loop, want.rain) << i;
        EXPECT_EQ(r.rain->isEmitting(), want.rain) << i;
        EXPECT_EQ(r.sound->loop, want.rain) << i;
        EXPECT_EQ(r.sound->isPlaying(), want.rain) << i;
        EXPECT_FLOAT_EQ(r.rain->emissionRate, float(want.rate)) << i;
        if (want.rain) {
            ++rainy;
            EXPECT_GE(want.rate, Weather::kMinRainRate);
            EXPECT_LE(want.rate, Weather::kMaxRainRate);
        }
    }
    EXPECT_GT(rainy, 0);
    EXPECT_LT(rainy, int(expected.size())) << "the seed should show both kinds of period";
}

TEST_F(WeatherTest, RainHangsAboveTheMainCamera) {
    Rig r = rig();
    frame();
    expectNear(r.weather->transform()->position(), {0, 0, 0});  // no camera: stays put
    GameObject* cam = Engine::createObject("Main Camera");
    cam->tag = Camera::kMainCameraTag;
    cam->AddComponent<Camera>();
    cam->transform()->setPosition({40, 1.5f, -20});
    frame();
    EXPECT_EQ(r.weather->cam.get(), cam->GetComponent<Camera>());
    // The camera's position plus the rig's offset: 1.5 + 12 = 13.5 and -20 + 3 = -17.
    expectNear(r.weather->transform()->position(), {40, 13.5f, -17});
    // Without a rain effect or sound wired, the draws go on all the same.
    r.weather->particles = nullptr;
    r.weather->source = nullptr;
    // Ten seconds span at least three draws, so the missing effect and sound are met repeatedly.
    Engine::runFor(10);
    EXPECT_TRUE(Logger::captured().empty());
}

}  // namespace
