/*
 * Steps a ParticleSystem by hand with Simulate and checks its live particles, its clock and
 * whether it plays or emits. The fixture's helper gives round birth times, ten a second living 2
 * s, and many steps end halfway between two births so that float rounding cannot move a count. The
 * last test lets the engine's frames drive the system instead, which ties it to the game's time
 * scale.
 */
#include "platform/render/particle_system.h"

#include <climits>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "tests/core/world_fixture.h"

using namespace eng;

namespace {

class ParticleSystemTest : public eng::testing::WorldTest {
protected:
    // The object is switched off while the fields are set and switched on last: play on awake acts
    // on activation, so the component must hold its final settings by then.
    ParticleSystem* effect(bool playOnAwake = false) {
        GameObject* go = Engine::createObject("Effect");
        go->SetActive(false);
        auto* ps = go->AddComponent<ParticleSystem>();
        ps->playOnAwake = playOnAwake;
        ps->emissionRate = 10;
        ps->startLifetime = 2;
        ps->duration = 5;
        go->SetActive(true);
        return ps;
    }
};

TEST_F(ParticleSystemTest, EmitsAtItsRateAndParticlesDieOfAge) {
    ParticleSystem* ps = effect();
    EXPECT_FALSE(ps->isPlaying());
    ps->Simulate(1);
    EXPECT_EQ(ps->particleCount(), 0) << "nothing before Play";
    ps->Play();
    ps->Simulate(0.55f);
    ps->Simulate(0.5f);
    EXPECT_EQ(ps->particleCount(), 10);
    EXPECT_NEAR(ps->time(), 1.05f, 1e-5f);
    ps->Simulate(3);  // born every 0.1 s; those before 2.05 s are 2 s old by 4.05 s
    EXPECT_EQ(ps->particleCount(), 20);
    // The oldest survivor was born at 2.1 s and is 1.95 s old now, so the strict bound leaves room
    // for rounding.
    for (float age : ps->particleAges()) EXPECT_LT(age, 2.0f);
    ps->Play();
    EXPECT_NEAR(ps->time(), 4.05f, 1e-5f) << "Play on a playing system carries on";
}

TEST_F(ParticleSystemTest, CyclesBurstLoopOrEnd) {
    struct Case {
        bool loop;
        float after;  // seconds played
        int count;    // live particles then
        bool emitting, playing;
    };
    // 4.97 s cycles, 10 a second (born at 0.1 s, 0.2 s...), 4 at each cycle's start,
    // particles live 2 s.
    const Case cases[] = {
        {true, 0, 4, true, true},
        {true, 5.55f, 20 + 4, true, true},  // born from 3.6 s to 5.5 s, and the second burst
        {false, 5.55f, 14, false, true},    // emission ended at 4.97 s: born 3.6 s to 4.9 s
        {false, 7.55f, 0, false, false},    // and once they have died the system is done
    };
    for (const Case& c : cases) {
        ParticleSystem* ps = effect();
        ps->burstCount = 4;
        ps->duration = 4.97f;
        ps->loop = c.loop;
        ps->Play();
        // The small slack keeps the summed rounding of t from adding a step: 5.55 s is 111 steps
        // of 0.05 s. After 0 s there is no step at all, so the first case sees the burst that Play
        // itself makes.
        for (float t = 0; t + 1e-4f < c.after; t += 0.05f) ps->Simulate(0.05f);
        EXPECT_EQ(ps->particleCount(), c.count) << c.loop << " " << c.after;
        EXPECT_EQ(ps->isEmitting(), c.emitting) << c.loop << " " << c.after;
        EXPECT_EQ(ps->isPlaying(), c.playing) << c.loop << " " << c.after;
        Engine::destroyImmediate(ps->gameObject());
    }
}

TEST_F(ParticleSystemTest, StopLetsParticlesRunOutAndHidingEmptiesIt) {
    ParticleSystem* ps = effect(true);
    EXPECT_TRUE(ps->isPlaying()) << "play on awake";
    ps->Simulate(1);
    // Stop ends isPlaying at once although ten particles are still alive, unlike a cycle that runs
    // out by itself, which counts as playing until the last of them dies.
    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 10);
    // The clock would stand at 2.55 s: particles born up to 0.5 s are past their 2 s, and those
    // from 0.6 s to 1 s remain.
    ps->Simulate(1.55f);  // born at 0.1 s to 1 s, aged 0.9 s to 0 s at the stop
    EXPECT_EQ(ps->particleCount(), 5);
    ps->Simulate(0.5f);
    EXPECT_EQ(ps->particleCount(), 0);

    ps->maxParticles = 5;
    ps->Play();
    ps->Simulate(2);
    EXPECT_EQ(ps->particleCount(), 5) << "capped";
    ps->gameObject()->SetActive(false);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
    ps->gameObject()->SetActive(true);
    EXPECT_TRUE(ps->isPlaying()) << "shown again with play on awake";

    // Nonsense settings emit nothing rather than filling the list.
    ps->emissionRate = -50;
    ps->Clear();
    ps->Simulate(1);
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticleSystemTest, HugeSettingsRunAtTheLimitsWithOneWarning) {
    struct Case {
        int maxParticles, burstCount;
        float emissionRate;
        const char* warning;
        int afterPlay, afterTwoSteps;  // live particles
    };
    constexpr int kLive = ParticleSystem::kMaxLiveParticles;
    const Case cases[] = {
        // 10000 a second at most: 200 a step of 0.02 s
        {INT_MAX, 0, 1e9f, "maxParticles 2147483647 is above 10000", 0, 400},
        {INT_MAX, INT_MAX, 0, "maxParticles 2147483647", kLive, kLive},
        {500, INT_MAX, 0, "burstCount 2147483647 is above 10000", 500, 500},
        {kLive, 0, 1e9f, "emissionRate 1000000000 is above 10000", 0, 400},
    };
    for (const Case& c : cases) {
        ParticleSystem* ps = effect();
        ps->maxParticles = c.maxParticles;
        ps->burstCount = c.burstCount;
        ps->emissionRate = c.emissionRate;
        // With so long a life nothing dies during the two steps, so the counts show births and
        // caps alone.
        ps->startLifetime = 1e9f;
        Logger::clear();
        ps->Play();
        EXPECT_EQ(ps->particleCount(), c.afterPlay) << c.warning;
        ps->Simulate(0.02f);
        ps->Simulate(0.02f);
        EXPECT_EQ(ps->particleCount(), c.afterTwoSteps) << c.warning;
        // A second Play with unchanged settings must not log again, hence exactly one warning
        // below.
        ps->Stop();
        ps->Play();
        EXPECT_EQ(Logger::count(std::string("ParticleSystem on \"Effect\": ") + c.warning), 1u)
            << c.warning;
        Engine::destroyImmediate(ps->gameObject());
    }
}

TEST_F(ParticleSystemTest, FrameLoopAdvancesItInGameTime) {
    ParticleSystem* ps = effect(true);
    Engine::runFor(1);
    // The tenth birth falls at 1 s itself, so the frames may end just before or just after it.
    EXPECT_NEAR(ps->particleCount(), 10, 1);
    Time::setTimeScale(0);
    int before = ps->particleCount();
    Engine::runFor(1);
    EXPECT_EQ(ps->particleCount(), before) << "paused with the game";
}

}  // namespace
