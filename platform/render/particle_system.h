#pragma once
// Particle systems as state: what they emit and whether they are playing. Each frame the
// system advances by game time (it freezes while paused) and keeps the age of every live
// particle, which is what the renderer needs to draw them; the shape of the spray is the
// renderer's business.
//
// A cycle lasts `duration` seconds and starts with `burstCount` particles at once; between,
// `emissionRate` particles a second come out. A looping system starts the next cycle at the
// end of each; one that does not loop stops emitting and stops playing once its last
// particle has died. Stop() ends emission at once and lets the live particles run out.
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace eng {

class ParticleSystem : public Behaviour {
public:
    static constexpr float kMinDuration = 0.05f;
    // What any settings get at most, so one effect cannot stall a frame or fill the memory:
    // live particles, and particles a second from emission.
    static constexpr int kMaxLiveParticles = 10000;
    static constexpr float kMaxEmissionRate = 10000;

    float duration = 5;  // seconds, one cycle (kMinDuration at least)
    bool loop = true;
    bool playOnAwake = true;
    float emissionRate = 10;  // particles a second, kMaxEmissionRate at most
    int burstCount = 0;       // particles at the start of each cycle
    int maxParticles = 1000;  // kMaxLiveParticles at most
    float startLifetime = 5;  // seconds
    float startSpeed = 5;     // metres a second
    float startSize = 1;      // metres
    Color startColor = Color::white();

    // Starts from the beginning of a cycle; a system already playing carries on.
    void Play();
    void Stop();
    // Removes every live particle; emission is unchanged.
    void Clear();
    // Advances by seconds of game time; the frame loop calls it with each frame's time.
    void Simulate(float seconds);

    bool isPlaying() const { return playing_; }
    // Play() or Stop(), so that scene copies and the console can set it as a field.
    void setPlaying(bool play) { play ? Play() : Stop(); }
    bool isEmitting() const { return emitting_; }
    // Seconds into the current cycle.
    float time() const { return time_; }
    int particleCount() const { return int(ages_.size()); }
    // Seconds each live particle has lived, oldest first.
    const std::vector<float>& particleAges() const { return ages_; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void emit(int count, float age);
    int liveLimit() const;
    void warnOverLimits();
    bool warned_ = false;
    bool playing_ = false;
    bool emitting_ = false;
    float time_ = 0;
    float owed_ = 0;  // the fraction of a particle emission has built up
    std::vector<float> ages_;
};

}  // namespace eng
