#pragma once
// Plays the audio sources through OpenAL Soft: each frame it reads every source in the loaded
// scenes (clip, volume, pitch, loop, play, pause, stop, one-shots) under the listener's volume
// and makes the device sound like it. Clips are decoded from their WAV files once and shared;
// a source's OpenAL voice is made when the source is first seen and let go when it is gone.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/wav.h"

struct ALCdevice_struct;
struct ALCcontext_struct;

namespace eng {

class AudioBackend {
public:
    // Null, with one log line, when there is no sound device: the game goes on in silence.
    static std::unique_ptr<AudioBackend> open();
    ~AudioBackend();
    AudioBackend(const AudioBackend&) = delete;
    AudioBackend& operator=(const AudioBackend&) = delete;

    void update();
    // Silences everything while the window is away (its state is left alone).
    void setSuspended(bool suspended);
    size_t voices() const { return sources_.size(); }
    size_t clips() const { return buffers_.size(); }

private:
    AudioBackend(ALCdevice_struct* d, ALCcontext_struct* c) : device_(d), context_(c) {}
    unsigned buffer(const std::shared_ptr<AudioClip>& clip);
    struct Voice {
        Ref<AudioSource> source;
        unsigned id = 0;
        std::uint64_t playCount = 0;
        bool paused = false;
        bool seen = false;
    };
    struct Buffer {
        std::weak_ptr<AudioClip> clip;
        unsigned id = 0;
    };
    void sync(AudioSource& s, Voice& v);
    ALCdevice_struct* device_;
    ALCcontext_struct* context_;
    std::unordered_map<const AudioSource*, Voice> sources_;
    std::unordered_map<const AudioClip*, Buffer> buffers_;
    std::vector<unsigned> oneShots_;  // voices of one-shots still sounding
    unsigned frames_ = 0;
};

}  // namespace eng
