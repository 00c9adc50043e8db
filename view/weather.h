#pragma once
// Rain that follows the main camera and comes and goes at random, one draw every FadeTime
// seconds.
#include "platform/audio/audio.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/camera.h"
#include "platform/render/particle_system.h"

namespace gearloft {

class Weather : public eng::Behaviour {
public:
    static constexpr int kMinRainRate = 150;  // particles a second, drawn up to kMaxRainRate
    static constexpr int kMaxRainRate = 299;

    eng::Ref<eng::Camera> cam;
    eng::Vector3 offset;
    eng::Ref<eng::ParticleSystem> particles;
    eng::Ref<eng::AudioSource> source;
    float FadeTime = 3;  // seconds between draws
    bool IsRaining = false;

    void Start() override;
    void Update() override;

private:
    eng::Routine RainLoop();
    void SetRain(bool raining);
};

}  // namespace gearloft
