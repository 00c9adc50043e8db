/*
 * Works out playback from the real clock and a small state: Play notes a start time, and the
 * position and the end of the clip are derived from it on request. A clip that has run out leaves
 * the state at Playing, so isPlaying() and not the state tells whether it can still be heard. Play
 * and PlayOneShot also write to one log shared by all sources.
 */
#include "platform/audio/audio.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/core/read_only_field.h"
#include "platform/core/reflection.h"
#include "platform/core/time.h"

namespace eng {

namespace {
float listenerVolume = 1;

std::vector<std::string>& played() {
    static std::vector<std::string> log;
    return log;
}

void record(const AudioClip& c) {
    auto& log = played();
    // Makes room for the entry about to be added: with 256 in the log, 256 - 256 + 1 = 1 old entry
    // goes.
    if (log.size() >= AudioSource::kPlayedLogLimit)
        log.erase(log.begin(),
                  log.begin() + std::ptrdiff_t(log.size() - AudioSource::kPlayedLogLimit + 1));
    log.push_back(fmt::format("{}@{:.3f}", c.name, Time::realClock()));
}
}  // namespace

float AudioListener::volume() { return listenerVolume; }

void AudioListener::setVolume(float v) {
    // NaN keeps the old volume; it fails every comparison, so a clamp could let it through.
    if (!std::isnan(v)) listenerVolume = Mathf::Clamp01(v);
}

void AudioSource::setVolume(float v) {
    if (!std::isnan(v)) volume_ = Mathf::Clamp01(v);
}

float AudioSource::effectiveVolume() const {
    return mute ? 0.0f : volume_ * AudioListener::volume();
}

double AudioSource::elapsed() const {
    if (state_ == State::Paused) return pausedAt_;
    // Runs on past the clip's length, so callers have to limit or wrap it.
    if (state_ == State::Playing) return Time::realClock() - startedAt_;
    return 0;
}

void AudioSource::Play() {
    if (!clip || !isActiveAndEnabled()) return;
    current_ = clip;
    startedAt_ = Time::realClock();
    state_ = State::Playing;
    ++playCount_;
    record(*current_);
}

void AudioSource::Stop() {
    state_ = State::Stopped;
    current_.reset();
}

void AudioSource::Pause() {
    // A clip that has already run out is not paused, so UnPause cannot bring it back.
    if (!isPlaying()) return;
    // Has to come before the state changes, because elapsed() returns pausedAt_ itself once
    // paused.
    pausedAt_ = elapsed();
    state_ = State::Paused;
}

void AudioSource::UnPause() {
    if (state_ != State::Paused || !isActiveAndEnabled()) return;
    // Paused at 3 s and resumed at clock 100, the start becomes 97 and elapsed() reads 3 again.
    startedAt_ = Time::realClock() - pausedAt_;
    state_ = State::Playing;
}

bool AudioSource::isPlaying() const {
    if (state_ != State::Playing || !current_) return false;
    return loop || elapsed() < double(current_->length);
}

float AudioSource::time() const {
    if (!current_ || (state_ == State::Playing && !isPlaying()) || state_ == State::Stopped)
        return 0;
    double t = elapsed();
    double len = current_->length;
    // Ten seconds into a looping 4 s clip reads 2. A zero length skips fmod, which would give NaN.
    return float(loop && len > 0 ? std::fmod(t, len) : std::min(t, len));
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> c, float volumeScale) {
    if (!c || !isActiveAndEnabled()) return;
    record(*c);
    // Bounded, so a source nobody plays out (a headless run) does not grow without end.
    if (oneShots_.size() < 32)
        oneShots_.push_back({c, std::isnan(volumeScale) ? 0.0f : volumeScale});
}

const std::vector<std::string>& AudioSource::playedLog() { return played(); }

void AudioSource::clearPlayedLog() { played().clear(); }

bool AudioSource::wasPlayed(const std::string& clipName) {
    for (auto& e : played())
        if (e.size() > clipName.size() && e.compare(0, clipName.size(), clipName) == 0 &&
            e[clipName.size()] == '@')
            return true;
    return false;
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

// A source that is switched off or hidden falls silent and does not resume by itself.
void AudioSource::OnDisable() { Stop(); }

REGISTER(AudioSource)
    .FIELD(pitch)
    .FIELD(loop)
    .FIELD(playOnAwake)
    .FIELD(mute)
    .FIELD(clip)
    .PROPERTY(volume, setVolume)
    // Whether it plays now, for scripts; playback alone changes it.
    .field(readOnlyField("isPlaying", &AudioSource::isPlaying,
                         "a source plays through Play or playOnAwake"))
    .method("Play", &AudioSource::Play)
    .method("Stop", &AudioSource::Stop);

}  // namespace eng
