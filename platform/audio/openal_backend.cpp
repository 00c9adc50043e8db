#include "platform/audio/openal_backend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <dlfcn.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace eng {
namespace {

template <class F>
void forEachActive(GameObject* go, F&& f) {
    // An inactive object ends the walk for its whole subtree, as its children cannot be active in
    // the hierarchy either.
    if (!go->alive() || !go->activeInHierarchy()) return;
    f(go);
    for (Transform* ch : go->transform()->children()) forEachActive(ch->gameObject(), f);
}

}  // namespace

namespace {
// ALSA, and OpenAL over it, print lines of their own on stderr for every device tried and not
// found; the warning below says it once. OpenAL loads libasound itself, so it is reached the
// same way, and a machine without it has nothing to silence. ALSOFT_LOGLEVEL set by the
// player still wins.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}
void silenceAlsa() {
    ::setenv("ALSOFT_LOGLEVEL", "0", 0);
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    static const bool done = [] {
        void* lib = dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL);
        if (!lib) return false;
        auto set = reinterpret_cast<int (*)(Handler)>(dlsym(lib, "snd_lib_error_set_handler"));
        if (!set) return false;
        set(&quietAlsa);
        return true;  // kept loaded: the handler must outlive every device OpenAL opens
    }();
    (void)done;
}
}  // namespace

std::unique_ptr<AudioBackend> AudioBackend::open() {
    silenceAlsa();
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        Debug::LogWarning("no sound device: the game runs without sound");
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        Debug::LogWarning("no sound device: the game runs without sound");
        return nullptr;
    }
    return std::unique_ptr<AudioBackend>(new AudioBackend(device, context));
}

AudioBackend::~AudioBackend() {
    // Sources go before buffers, because OpenAL does not delete a buffer that a source still uses,
    // and both need the context to be current.
    for (auto& [k, v] : sources_) alDeleteSources(1, &v.id);
    for (unsigned id : oneShots_) alDeleteSources(1, &id);
    for (auto& [k, b] : buffers_) alDeleteBuffers(1, &b.id);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
}

unsigned AudioBackend::buffer(const std::shared_ptr<AudioClip>& clip) {
    auto it = buffers_.find(clip.get());
    if (it != buffers_.end() && it->second.clip.lock() == clip) return it->second.id;
    if (it != buffers_.end()) {
        alDeleteBuffers(1, &it->second.id);
        buffers_.erase(it);
    }
    Pcm16 pcm;
    namespace fs = std::filesystem;
    const fs::path file = fs::path(Assets::root()) / "audio" / (clip->name + ".wav");
    std::error_code ec;
    std::string why;
    bool decoded =
        !clip->name.empty() && fs::is_regular_file(file, ec) && decodeWav(file, pcm, why);
    // OpenAL plays mono and stereo buffers only.
    if (decoded && pcm.channels != 1 && pcm.channels != 2) {
        decoded = false;
        why = "no usable format and data (one or two channels)";
    }
    if (!decoded) {
        if (!why.empty())
            Debug::LogWarning(fmt::format("sound {}: {}; played as silence", file.string(), why));
        // A clip made by code is silence of its length, a minute at most: more sounds the same,
        // and a length taken from a file's header (days, at one sample a second) cannot fill
        // the memory.
        pcm.channels = 1;
        pcm.rate = 22050;
        const float samples = clip->length * 22050.0f;
        pcm.samples.assign(size_t(samples >= 1 ? std::min(samples, 60 * 22050.0f) : 1.0f), 0);
    }
    ALuint id = 0;
    alGenBuffers(1, &id);
    alBufferData(id, pcm.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.samples.data(),
                 ALsizei(pcm.samples.size() * sizeof(std::int16_t)), pcm.rate);
    buffers_[clip.get()] = {clip, id};
    return id;
}

void AudioBackend::sync(AudioSource& s, Voice& v) {
    const ALuint id = v.id;
    // Takes volume() and not effectiveVolume(), since update() already gives the listener's volume
    // to OpenAL and it would count twice.
    alSourcef(id, AL_GAIN, s.mute ? 0.0f : s.volume());
    // OpenAL takes pitches above 0 only; a stopped engine sound reads as the slowest.
    alSourcef(id, AL_PITCH, std::clamp(std::isfinite(s.pitch) ? s.pitch : 1.0f, 0.05f, 8.0f));
    alSourcei(id, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);
    ALint state = AL_STOPPED;
    alGetSourcei(id, AL_SOURCE_STATE, &state);
    const bool wantPlaying = s.isPlaying();
    // Starts the voice after a new Play, when it has never played, or when a looping one has
    // stopped. A clip without loop that OpenAL finishes slightly early is left alone, so its tail
    // is not heard twice.
    if (wantPlaying &&
        (s.playCount() != v.playCount || state == AL_INITIAL || (state == AL_STOPPED && s.loop))) {
        // OpenAL refuses a new buffer on a source that is playing or paused.
        alSourceStop(id);
        alSourcei(id, AL_BUFFER, ALint(buffer(s.playingClip())));
        // Joins at the position the AudioSource has reached, so a voice made late does not begin
        // from the start.
        alSourcef(id, AL_SEC_OFFSET, s.time());
        alSourcePlay(id);
        v.playCount = s.playCount();
        v.paused = false;
    } else if (s.isPaused() && !v.paused) {
        alSourcePause(id);
        v.paused = true;
    } else if (wantPlaying && v.paused) {
        alSourcePlay(id);
        v.paused = false;
    } else if (!wantPlaying && !s.isPaused() && (state == AL_PLAYING || state == AL_PAUSED)) {
        alSourceStop(id);
        v.paused = false;
    }
    // Each one-shot gets an OpenAL source of its own, so several can overlap; update() frees them
    // once they have stopped.
    for (auto& shot : s.takeOneShots()) {
        ALuint one = 0;
        alGenSources(1, &one);
        alSourcei(one, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcei(one, AL_BUFFER, ALint(buffer(shot.clip)));
        alSourcef(one, AL_GAIN, s.mute ? 0.0f : s.volume() * std::max(shot.volumeScale, 0.0f));
        alSourcef(one, AL_PITCH, std::clamp(std::isfinite(s.pitch) ? s.pitch : 1.0f, 0.05f, 8.0f));
        alSourcePlay(one);
        oneShots_.push_back(one);
    }
}

void AudioBackend::update() {
    alListenerf(AL_GAIN, AudioListener::volume());
    for (auto& [k, v] : sources_) v.seen = false;
    for (Scene* scene : Engine::loadedScenes()) {
        if (!scene) continue;
        for (GameObject* root : scene->GetRootGameObjects())
            forEachActive(root, [&](GameObject* go) {
                for (AudioSource* s : go->GetComponents<AudioSource>()) {
                    auto [it, made] = sources_.try_emplace(s);
                    Voice& v = it->second;
                    // A new AudioSource can sit at the address of a destroyed one. The stored
                    // reference then no longer matches, and the voice is rebuilt so that no old
                    // play count or pause carries over.
                    if (made || v.source.get() != s) {
                        if (!made) alDeleteSources(1, &v.id);
                        v = Voice{};
                        v.source = s;
                        alGenSources(1, &v.id);
                        // Sounds are not placed in the world: they play as the phone plays them.
                        alSourcei(v.id, AL_SOURCE_RELATIVE, AL_TRUE);
                    }
                    v.seen = true;
                    sync(*s, v);
                }
            });
    }
    // A source that is hidden falls silent; one that is gone gives its voice back.
    for (auto it = sources_.begin(); it != sources_.end();) {
        Voice& v = it->second;
        if (!v.source) {
            alDeleteSources(1, &v.id);
            it = sources_.erase(it);
            continue;
        }
        if (!v.seen) alSourceStop(v.id);
        ++it;
    }
    // The test also frees the OpenAL source, just before its id leaves the list.
    std::erase_if(oneShots_, [](unsigned id) {
        ALint state = AL_STOPPED;
        alGetSourcei(id, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED) alDeleteSources(1, &id);
        return state == AL_STOPPED;
    });
    // Buffers whose clip is gone are cleared out on every 300th call only; the expired weak
    // pointer decides, and the old address is not followed.
    if (++frames_ % 300 == 0)
        for (auto it = buffers_.begin(); it != buffers_.end();)
            it = it->second.clip.expired()
                     ? (alDeleteBuffers(1, &it->second.id), buffers_.erase(it))
                     : std::next(it);
}

void AudioBackend::setSuspended(bool suspended) {
    if (suspended)
        alcSuspendContext(context_);
    else
        alcProcessContext(context_);
    // Suspending a context need not silence it, so the gain drops to 0 as well. update() sets the
    // same gain, so the silence lasts only while update() is not called.
    alListenerf(AL_GAIN, suspended ? 0.0f : AudioListener::volume());
}

}  // namespace eng
