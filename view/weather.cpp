#include "view/weather.h"

#include "platform/core/random.h"
#include "platform/core/reflection.h"

namespace gearloft {
using namespace eng;

void Weather::Start() { StartCoroutine(RainLoop()); }

void Weather::Update() {
    cam = Camera::main();
    if (cam) transform()->setPosition(cam->transform()->position() + offset);
}

Routine Weather::RainLoop() {
    for (;;) {
        SetRain(Random::Range(0, 2) == 1);
        // At least a frame passes even with no FadeTime, so the loop cannot stall a frame.
        co_await WaitSeconds{FadeTime};
    }
}

void Weather::SetRain(bool raining) {
    IsRaining = raining;
    if (raining) {
        // Drawn even without an effect wired, so a seed gives the same weather either way.
        const int rate = Random::Range(kMinRainRate, kMaxRainRate + 1);
        if (particles) {
            particles->loop = true;
            particles->emissionRate = float(rate);
            particles->Play();
        }
        if (source) {
            source->loop = true;
            source->Play();
        }
    } else {
        if (particles) {
            particles->loop = false;
            particles->emissionRate = 0;
            particles->Stop();
        }
        if (source) {
            source->loop = false;
            source->Stop();
        }
    }
}

REGISTER(Weather).FIELD(cam).FIELD(offset).FIELD(particles).FIELD(source).FIELD(FadeTime).FIELD(
    IsRaining);

}  // namespace gearloft
