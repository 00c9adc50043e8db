#pragma once
// Sound state: the global listener volume and sources that play clips. Playback is worked
// out from the real clock when asked, so sounds also run out while the game is paused and no
// per-frame work is needed. The window's sound back end (openal_backend.h) reads this state
// each frame and plays it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/object.h"

namespace eng {

class AudioListener {
public:
    static float volume();
    static void setVolume(float v);  // clamped to 0..1
};

class AudioSource : public Behaviour {
public:
    std::shared_ptr<AudioClip> clip;
    float pitch = 1;
    bool loop = false;
    bool playOnAwake = false;
    bool mute = false;

    float volume() const { return volume_; }
    void setVolume(float v);  // clamped to 0..1
    // What would reach the speakers: muted, scaled by the listener.
    float effectiveVolume() const;

    // From the start of clip; nothing without a clip or while the source is off.
    void Play();
    void Stop();
    void Pause();
    void UnPause();
    bool isPlaying() const;
    // Seconds into the clip; 0 when stopped.
    float time() const;
    void PlayOneShot(std::shared_ptr<AudioClip> c, float volumeScale = 1);

    // The latest clips started here (Play or PlayOneShot), "name@realSeconds", oldest first.
    static const std::vector<std::string>& playedLog();
    static void clearPlayedLog();
    // Whether the log holds a clip of that name.
    static bool wasPlayed(const std::string& clipName);
    static constexpr size_t kPlayedLogLimit = 256;

    // For the sound back end: what Play last started (null when stopped), a count that goes up
    // with every Play so a restart is heard as one, whether it is paused, and the one-shots
    // asked for since the back end last took them.
    const std::shared_ptr<AudioClip>& playingClip() const { return current_; }
    std::uint64_t playCount() const { return playCount_; }
    bool isPaused() const { return state_ == State::Paused; }
    struct OneShot {
        std::shared_ptr<AudioClip> clip;
        float volumeScale;
    };
    std::vector<OneShot> takeOneShots() { return std::move(oneShots_); }

    void OnEnable() override;
    void OnDisable() override;

private:
    enum class State { Stopped, Playing, Paused };
    double elapsed() const;
    State state_ = State::Stopped;
    std::shared_ptr<AudioClip> current_;  // what Play started, even if clip is swapped after
    double startedAt_ = 0;                // real clock at the (virtual) start of the clip
    double pausedAt_ = 0;                 // seconds played when paused
    float volume_ = 1;
    std::uint64_t playCount_ = 0;
    std::vector<OneShot> oneShots_;
};

}  // namespace eng
