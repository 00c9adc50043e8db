/*
 * Plays music and button sounds through audio sources that the scene supplies. VL_SoundManager
 * keeps one registered instance and swaps clips on a single background source, while MusicPlayer
 * walks one of two playlists, moving on whenever its source falls silent. The volume slider and
 * the playlist meet only in the stored Keys::MusicVolume value: the slider writes it and the
 * playlist reads it as a track starts.
 */
#include "shell/sound.h"

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/core/saturating.h"
#include "platform/core/time.h"
#include "platform/store/settings_store.h"
#include "shell/progress_keys.h"

namespace gearloft {
using namespace eng;

REGISTER(VL_SoundManager)
    .instance(&VL_SoundManager::instance)
    .FIELD(SoundManager_BgSoundeSource)
    .FIELD(SoundManager_BtnClickSource)
    .FIELD(SoundManager_MainMenuClip)
    .FIELD(SoundManager_GameplayClip)
    .FIELD(SoundManager_BtnSoundClip)
    .FIELD(SoundManager_LevelCompleteClip)
    .FIELD(SoundManager_LevelFailClip)
    .method("playMainMenuSound", &VL_SoundManager::playMainMenuSound)
    .method("playGameplaySound", &VL_SoundManager::playGameplaySound)
    .method("playLevelCompleteSound", &VL_SoundManager::playLevelCompleteSound)
    .method("playLevelFailSound", &VL_SoundManager::playLevelFailSound)
    .method("PlayBtnSound", &VL_SoundManager::PlayBtnSound)
    .method("playVfxSound", &VL_SoundManager::playVfxSound);

REGISTER(MusicPlayer)
    .FIELD(Source)
    .FIELD(TuningMusic)
    .FIELD(RaceMusic)
    .FIELD(SectionName)
    .FIELD(TuningIndex)
    .FIELD(RaceIndex)
    .FIELD(Active)
    .FIELD(UseFade)
    .FIELD(FadeTime)
    .FIELD(SaveMusicIndex)
    .FIELD(Started)
    .method("NextSong", &MusicPlayer::NextSong);

REGISTER(MusicPlayerChangeVolume)
    .FIELD(VolumeSlider)
    .method("ChangeVolume", &MusicPlayerChangeVolume::ChangeVolume);

REGISTER(ButtonSound).FIELD(Source).FIELD(Clips).method("MakeSound", &ButtonSound::MakeSound);

// ---- sound manager ---------------------------------------------------------------------------

void VL_SoundManager::Awake() {
    // One per scene: a live one from this scene wins; one from a scene that is gone reads
    // as empty.
    if (instance && instance.get() != this) {
        // Makes Start return early, so a rejected duplicate leaves the audio sources alone if
        // Start still runs on it.
        duplicate_ = true;
        Destroy(gameObject());
        return;
    }
    instance = this;
}

void VL_SoundManager::Start() {
    if (duplicate_) return;
    // Start only prepares the sources and calls no Play; the background clip set here is replaced
    // by the first playMusic call.
    if (auto bg = SoundManager_BgSoundeSource) {
        bg->clip = SoundManager_MainMenuClip;
        bg->loop = true;
    }
    if (auto click = SoundManager_BtnClickSource) {
        click->clip = SoundManager_BtnSoundClip;
        click->playOnAwake = false;
        click->loop = false;
    }
}

// Shared by the four public music methods. It leaves the loop flag alone, so what Start set on the
// source holds for each clip played here.
void VL_SoundManager::playMusic(const std::shared_ptr<AudioClip>& clip, float volume) {
    auto bg = SoundManager_BgSoundeSource;
    if (!bg) return;
    bg->clip = clip;
    bg->setVolume(volume);
    bg->Play();
}

void VL_SoundManager::playMainMenuSound(float Volume) {
    playMusic(SoundManager_MainMenuClip, Volume);
}
void VL_SoundManager::playGameplaySound(float Volume) {
    playMusic(SoundManager_GameplayClip, Volume);
}
void VL_SoundManager::playLevelCompleteSound(float Volume) {
    playMusic(SoundManager_LevelCompleteClip, Volume);
}
void VL_SoundManager::playLevelFailSound(float Volume) {
    playMusic(SoundManager_LevelFailClip, Volume);
}

void VL_SoundManager::PlayBtnSound() {
    if (auto click = SoundManager_BtnClickSource) click->Play();
}

void VL_SoundManager::playVfxSound() {
    // Silent outside the open world, where no HUD listens.
    vfxClick.Invoke();
}

// ---- playlist --------------------------------------------------------------------------------

void MusicPlayer::Update() {
    // Silence is the cue for the next track, so the first one starts this way too. Stopping Source
    // elsewhere while Active is set also moves the playlist on.
    if (Active && Source && !Source->isPlaying()) NextSong();
}

void MusicPlayer::NextSong() {
    // The first track skips the fade because Started is still false, unless the scene sets it.
    if (UseFade && Started) {
        // The source stays silent through a fade, so the per-frame check keeps asking; one
        // fade at a time, or each would skip a track.
        if (!fade_.running()) fade_ = StartCoroutine(Fade());
        return;
    }
    playNextTrack();
    Started = true;
}

// FadeTime is the volume lost per second, not a duration: at the default 3, full volume is gone
// after about a third of a second. playNextTrack then brings the volume back from the preferences.
Routine MusicPlayer::Fade() {
    while (Source && Source->volume() > 0) {
        Source->setVolume(Source->volume() - Time::deltaTime() * FadeTime);
        co_await NextFrame{};
    }
    playNextTrack();
}

void MusicPlayer::playNextTrack() {
    ClipList* list = nullptr;
    int* index = nullptr;
    const char* key = nullptr;
    if (SectionName == "Tuning") {
        list = &TuningMusic, index = &TuningIndex, key = Keys::TuningIndex;
    } else if (SectionName == "Race") {
        list = &RaceMusic, index = &RaceIndex, key = Keys::RaceIndex;
    } else {
        return;
    }
    // An empty list has nothing to play; a starting index outside the list starts over.
    if (list->empty()) return;
    *index = saturatingAdd(*index, 1);  // a scene or saved index may be INT_MAX
    // The index moves before playing, so with three tracks a starting index of 0 plays track 1
    // first, and 2 becomes 3 and wraps to 0. INT_MAX stays put in the saturating add and wraps
    // here as well.
    if (*index < 0 || *index >= int(list->size())) *index = 0;
    if (SaveMusicIndex) Prefs().SetInt(key, *index);
    if (!Source) return;
    // Read again for each track: it undoes the fade and picks up a slider change made since the
    // last track.
    Source->setVolume(Prefs().GetFloat(Keys::MusicVolume, 1.0f));
    Source->clip = (*list)[size_t(*index)];
    Source->Play();
}

// ---- volume and button sounds ----------------------------------------------------------------

void MusicPlayerChangeVolume::Start() {
    if (VolumeSlider)
        VolumeSlider->SetValueWithoutNotify(Prefs().GetFloat(Keys::MusicVolume, 1.0f));
}

void MusicPlayerChangeVolume::ChangeVolume(float volume) {
    Prefs().SetFloat(Keys::MusicVolume, volume);
}

void ButtonSound::MakeSound(int i) {
    // With three clips, 0 to 2 pass; 3 or -1 is logged and leaves the source's clip as it was.
    if (i < 0 || i >= int(Clips.size())) {
        Debug::LogWarning(fmt::format("ButtonSound: no clip {} (of {})", i, Clips.size()));
        return;
    }
    if (!Source) return;
    Source->clip = Clips[size_t(i)];
    Source->Play();
}

}  // namespace gearloft
