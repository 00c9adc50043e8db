#include "world/vehicle_sounds.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/audio/openal_backend.h"
#include "tests/vehicles/vehicle_fixture.h"
#include "view/cameras/collision_shake.h"
#include "world/smart_car_controller.h"

namespace eng::testing {
namespace {

using gearloft::SmartCarController;
using gearloft::VehicleSounds;

// The vehicle's sounds wired as the prefabs wire them: a child with a source for each.
VehicleSounds* fitSounds(Component* vehicle) {
    GameObject* go = vehicle->gameObject();
    auto* s = go->AddComponent<VehicleSounds>();
    auto source = [&](const char* name) {
        GameObject* child = Engine::createObject(go->name + name);
        child->transform()->SetParent(go->transform(), false);
        return child->AddComponent<AudioSource>();
    };
    s->engine = source(" Engine");
    s->skid = source(" Skid");
    s->crash = source(" Crash");
    s->EngineSound = AudioClip::Load("engine_loop");
    s->SkidSound = AudioClip::Load("tyre_skid");
    s->crashs = {AudioClip::Load("crash")};
    return s;
}

class VehicleSoundsTest : public VehicleTest {
protected:
    VehicleController* c = nullptr;
    VehicleSounds* s = nullptr;

    void SetUp() override {
        VehicleTest::SetUp();
        road();
        c = car();
        c->KillEngine();
        s = fitSounds(c);
        seconds(1);
    }
    void drive() {
        c->StartEngine();
        c->AllowControl();
    }
    // Full throttle until the car goes this fast.
    void speedUpTo(float kmh) {
        hold("Vertical", 1);
        for (int i = 0; i < 3000 && c->speed() < kmh; ++i) steps(1);
        hold("Vertical", 0);
    }
};

TEST_F(VehicleSoundsTest, TheEngineSoundsOnlyWhileItRunsAndItsPitchFollowsTheSpeed) {
    ASSERT_TRUE(s->EngineSound) << "content/audio/engine_loop.wav";
    EXPECT_FALSE(s->engine->isPlaying()) << "a parked car is quiet";
    drive();
    steps(1);
    ASSERT_TRUE(s->engine->isPlaying());
    EXPECT_TRUE(s->engine->loop);
    EXPECT_FLOAT_EQ(s->engine->pitch, 0.5f) << "standing still";
    speedUpTo(100);
    steps(1);
    EXPECT_GT(s->Speed, 95);
    EXPECT_FLOAT_EQ(s->engine->pitch, SmartCarController::EnginePitch(s->Speed, 1));
    EXPECT_GT(s->engine->pitch, 0.9f);
    s->PerformanceMultiplier = 2;
    steps(1);
    EXPECT_FLOAT_EQ(s->engine->pitch, 2) << "an upgraded engine revs higher, up to the top";
    c->KillEngine();
    steps(1);
    EXPECT_FALSE(s->engine->isPlaying()) << "the engine off is the sound off";
}

TEST_F(VehicleSoundsTest, TyresSkidWhenTheCarSlidesNotWhenItRolls) {
    drive();
    speedUpTo(70);
    hold("Vertical", 0.3f);
    seconds(1);
    EXPECT_LT(s->slip, 1) << "rolling straight on";
    EXPECT_FALSE(s->skid->isPlaying());
    // Full lock and the handbrake at speed: the rear steps out and the tyres slide sideways.
    Input::pressButton("Handbrake");
    hold("Horizontal", 1);
    hold("Vertical", 0);
    bool heard = false;
    for (int i = 0; i < 50 && !heard; ++i) {
        steps(1);
        heard = s->skid->isPlaying();
    }
    EXPECT_TRUE(heard) << "slip " << s->slip;
    EXPECT_TRUE(s->skid->loop);
    Input::releaseButton("Handbrake");
    hold("Horizontal", 0);
    seconds(8);  // rolled to a stop
    EXPECT_FALSE(s->skid->isPlaying()) << "slip " << s->slip;
}

TEST_F(VehicleSoundsTest, AHardHitCrashesAndHardBrakingDoesNot) {
    drive();
    speedUpTo(80);
    hold("Vertical", -1);  // full brake to a stop
    for (int i = 0; i < 500 && c->speed() > 1; ++i) steps(1);
    hold("Vertical", 0);
    EXPECT_LT(c->speed(), 1);
    EXPECT_FALSE(s->crash->isPlaying());
    // A wall across the road ahead, met at about 50 km/h.
    const Vector3 at = c->transform()->position();
    box("Wall", at + Vector3{0, 1, 40}, {20, 3, 1});
    speedUpTo(50);
    bool heard = false;
    for (int i = 0; i < 300 && !heard; ++i) {
        steps(1);
        heard = s->crash->isPlaying();
    }
    EXPECT_TRUE(heard);
    EXPECT_LT(c->transform()->position().z, at.z + 40) << "stopped by the wall";
}

// The camera shake as the car camera carries it, counting what crashes ask of it.
class CountingShake : public gearloft::CollisionShake {
public:
    int crashes = 0;
    void CollisionAnimation() override { ++crashes; }
};

// A crash of the car the player drives shakes the camera once; the same car crashing once the
// player drives another, or with UseShake off, only sounds.
TEST_F(VehicleSoundsTest, OnlyThePlayersCarCrashShakesTheCamera) {
    auto* shake = object("Cam", {0, 5, -10})->AddComponent<CountingShake>();
    drive();
    const Vector3 at = c->transform()->position();
    box("Wall", at + Vector3{0, 1, 40}, {20, 3, 1});
    speedUpTo(50);
    for (int i = 0; i < 300 && !s->crash->isPlaying(); ++i) steps(1);
    ASSERT_TRUE(s->crash->isPlaying());
    seconds(1);
    EXPECT_EQ(shake->crashes, 1);

    // Against the wall again at 15 m/s, as traffic or an opponent would be.
    auto crashAgain = [&] {
        seconds(1);
        c->GetComponent<RigidBody>()->setVelocity({0, 0, 15});
        bool heard = false;
        for (int i = 0; i < 20 && !heard; ++i) {
            steps(1);
            heard = s->crash->isPlaying();
        }
        return heard;
    };
    VehicleController* other = car("Other", {30, 1, 0});
    other->StartEngine();
    other->AllowControl();
    ASSERT_EQ(VehicleController::activeVehicle.get(), other);
    EXPECT_TRUE(crashAgain());
    EXPECT_EQ(shake->crashes, 1) << "not the player's car";

    c->AllowControl();
    s->UseShake = false;
    EXPECT_TRUE(crashAgain());
    EXPECT_EQ(shake->crashes, 1) << "UseShake off";
    s->UseShake = true;
    EXPECT_TRUE(crashAgain());
    EXPECT_EQ(shake->crashes, 2);
}

TEST_F(VehicleSoundsTest, TheBikeAndTheHelicopterSoundWhileTheyAreDriven) {
    BikeController* b = bike({10, 1, 0});
    VehicleSounds* bs = fitSounds(b);
    HelicopterController* h = helicopter({-10, 0.01f, 0});
    h->setEnabled(false);
    VehicleSounds* hs = fitSounds(h);
    seconds(0.5f);
    EXPECT_FALSE(bs->engine->isPlaying());
    EXPECT_FALSE(hs->engine->isPlaying());
    b->setCanControl(true);
    h->setEnabled(true);
    seconds(0.5f);
    EXPECT_TRUE(bs->engine->isPlaying());
    EXPECT_TRUE(hs->engine->isPlaying());
    b->setCanControl(false);
    h->setEnabled(false);
    steps(1);
    EXPECT_FALSE(bs->engine->isPlaying());
    EXPECT_FALSE(hs->engine->isPlaying());
}

namespace fs = std::filesystem;

// The strongest period in a stretch of sound, by autocorrelation, as a frequency in Hz
// between 30 and 600.
double fundamental(const Pcm16& pcm, double fromSeconds, double toSeconds) {
    const int from = int(fromSeconds * pcm.rate), to = int(toSeconds * pcm.rate);
    std::vector<double> x;
    for (int i = from; i < to && size_t(i * pcm.channels) < pcm.samples.size(); ++i)
        x.push_back(pcm.samples[size_t(i * pcm.channels)]);
    const int minLag = pcm.rate / 600, maxLag = pcm.rate / 30;
    if (int(x.size()) < maxLag * 2) return 0;
    std::vector<double> score(size_t(maxLag) + 1, 0);
    double best = 0;
    for (int lag = minLag; lag <= maxLag; ++lag) {
        double sum = 0;
        for (size_t i = 0; i + size_t(lag) < x.size(); ++i) sum += x[i] * x[i + size_t(lag)];
        score[size_t(lag)] = sum / double(x.size() - size_t(lag));
        best = std::max(best, score[size_t(lag)]);
    }
    // A period's multiples score about as high as the period: take the first clear peak.
    int bestLag = 0;
    for (int lag = minLag + 1; lag < maxLag && !bestLag; ++lag) {
        const double v = score[size_t(lag)];
        if (v >= 0.85 * best && v >= score[size_t(lag - 1)] && v >= score[size_t(lag + 1)])
            bestLag = lag;
    }
    return bestLag ? double(pcm.rate) / bestLag : 0;
}

// What OpenAL Soft's wave writer heard of a car that idles and then runs at speed.
TEST_F(VehicleSoundsTest, TheRecordedEngineRisesInPitchWithTheSpeed) {
    const fs::path dir =
        fs::temp_directory_path() / ("gearloft-engine-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path out = dir / "heard.wav";
    std::ofstream(dir / "alsoft.conf")
        << "[general]\ndrivers=wave\nfrequency=22050\n[wave]\nfile=" << out.string() << "\n";
    setenv("ALSOFT_CONF", (dir / "alsoft.conf").string().c_str(), 1);
    auto backend = AudioBackend::open();
    unsetenv("ALSOFT_CONF");
    if (!backend) {
        fs::remove_all(dir);
        GTEST_SKIP() << "OpenAL Soft has no wave output here";
    }
    // The wave output mixes in real time: keep the state heard for a while.
    auto hear = [&](double secondsOfSound) {
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(int(secondsOfSound * 1000));
        while (std::chrono::steady_clock::now() < until) {
            backend->update();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    const auto start = std::chrono::steady_clock::now();
    auto at = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    drive();
    steps(1);
    backend->update();
    const double idleFrom = at();
    hear(0.6);
    const double idleTo = at();
    const float idlePitch = s->engine->pitch;
    speedUpTo(150);
    hold("Vertical", 0.5f);
    steps(1);
    backend->update();
    const double fastFrom = at();
    hear(0.6);
    const double fastTo = at();
    const float fastPitch = s->engine->pitch;
    backend.reset();

    Pcm16 pcm;
    std::string why;
    ASSERT_TRUE(decodeWav(out.string(), pcm, why)) << why;
    fs::remove_all(dir);
    // A little slack at each end of a stretch for the mixer's buffering.
    const double idle = fundamental(pcm, idleFrom + 0.15, idleTo - 0.05);
    const double fast = fundamental(pcm, fastFrom + 0.15, fastTo - 0.05);
    EXPECT_FLOAT_EQ(idlePitch, 0.5f);
    EXPECT_GT(fastPitch, 1.4f);
    // The loop's firing frequency is 110 Hz at pitch 1.
    EXPECT_NEAR(idle, 110 * idlePitch, 110 * idlePitch * 0.08);
    EXPECT_NEAR(fast, 110 * fastPitch, 110 * fastPitch * 0.08);
    EXPECT_GT(fast, idle * 2.5) << "the engine is heard to rev with the speed";
}

}  // namespace
}  // namespace eng::testing
