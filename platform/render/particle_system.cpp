#include "platform/render/particle_system.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/core/time.h"
#include "platform/render/render_lists.h"

namespace eng {
namespace {

// NaN and negative settings count as none, so a bad scene value cannot fill the list.
float nonNegative(float v) { return v > 0 ? v : 0; }

}  // namespace

int ParticleSystem::liveLimit() const { return std::clamp(maxParticles, 0, kMaxLiveParticles); }

// Once per effect: the settings are cut to the limits, and whoever made them should know.
void ParticleSystem::warnOverLimits() {
    if (warned_) return;
    std::string over;
    if (maxParticles > kMaxLiveParticles)
        over = fmt::format("maxParticles {} is above {}", maxParticles, kMaxLiveParticles);
    else if (burstCount > kMaxLiveParticles)
        over = fmt::format("burstCount {} is above {}", burstCount, kMaxLiveParticles);
    else if (emissionRate > kMaxEmissionRate)
        over = fmt::format("emissionRate {} is above {}", emissionRate, kMaxEmissionRate);
    if (over.empty()) return;
    warned_ = true;
    Debug::LogWarning(fmt::format("ParticleSystem on \"{}\": {}; it runs at the limit",
                                  gameObject() ? gameObject()->path() : std::string(), over));
}

void ParticleSystem::Play() {
    if (playing_) return;
    warnOverLimits();
    playing_ = true;
    emitting_ = true;
    time_ = 0;
    owed_ = 0;
    emit(burstCount, 0);
}

void ParticleSystem::Stop() {
    playing_ = false;
    emitting_ = false;
    owed_ = 0;
}

void ParticleSystem::Clear() { ages_.clear(); }

void ParticleSystem::emit(int count, float age) {
    const int room = liveLimit() - int(ages_.size());
    for (int i = 0; i < std::min(count, room); ++i) ages_.push_back(std::max(age, 0.0f));
}

void ParticleSystem::Simulate(float seconds) {
    if (!(seconds > 0) || !std::isfinite(seconds)) return;
    for (float& age : ages_) age += seconds;

    // A cycle too short to emit in would start a burst every step.
    const float cycle = std::max(nonNegative(duration), kMinDuration);
    const float rate = std::min(nonNegative(emissionRate), kMaxEmissionRate);
    float at = 0;  // seconds into this call
    while (at < seconds && emitting_) {
        const float step = std::min(seconds - at, cycle - time_);
        // A particle is born when the emission owed reaches a whole one; its age counts
        // from there, so the spray is even whatever the frame rate.
        const float owedBefore = owed_;
        owed_ += rate * step;
        // Only as many as there is room for are born: the rest of the step's share is dropped.
        const int room = liveLimit() - int(ages_.size());
        const int whole = int(std::min(std::floor(owed_), float(std::max(room, 0))));
        for (int i = 1; i <= whole; ++i) emit(1, seconds - (at + (float(i) - owedBefore) / rate));
        owed_ -= std::floor(owed_);
        at += step;
        time_ += step;
        if (time_ < cycle) continue;
        if (loop) {
            time_ = 0;
            emit(burstCount, seconds - at);
        } else {
            time_ = cycle;
            emitting_ = false;
        }
    }
    const float lifetime = nonNegative(startLifetime);
    std::erase_if(ages_, [lifetime](float age) { return age >= lifetime; });
    if (playing_ && !emitting_ && ages_.empty()) playing_ = false;
}

void ParticleSystem::OnEnable() {
    render_lists::particleSystems().add(this);
    if (playOnAwake) Play();
}

// A hidden effect stops and empties, and starts again only when asked or when shown with
// play on awake.
void ParticleSystem::OnDisable() {
    render_lists::particleSystems().remove(this);
    Stop();
    Clear();
}

void ParticleSystem::Update() { Simulate(Time::deltaTime()); }

REGISTER(ParticleSystem)
    .FIELD(duration)
    .FIELD(loop)
    .FIELD(playOnAwake)
    .FIELD(emissionRate)
    .FIELD(burstCount)
    .FIELD(maxParticles)
    .FIELD(startLifetime)
    .FIELD(startSpeed)
    .FIELD(startSize)
    .FIELD(startColor)
    .PROPERTY(isPlaying, setPlaying)
    .method("Play", &ParticleSystem::Play)
    .method("Stop", &ParticleSystem::Stop)
    .method("Clear", &ParticleSystem::Clear);

}  // namespace eng
