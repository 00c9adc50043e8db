#pragma once
// Menu and garage sound: the scene's sound manager, the two-section playlist player, the
// stored music volume and a small multi-clip button sound.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/assets.h"
#include "platform/core/events.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/widgets.h"

namespace gearloft {

using ClipList = std::vector<std::shared_ptr<eng::AudioClip>>;

class VL_SoundManager : public eng::Behaviour {
public:
    static inline eng::Ref<VL_SoundManager> instance;
    // The open-world HUD listens here, tied to itself, and plays its click.
    static inline eng::Signal<> vfxClick;

    eng::Ref<eng::AudioSource> SoundManager_BgSoundeSource;
    eng::Ref<eng::AudioSource> SoundManager_BtnClickSource;
    std::shared_ptr<eng::AudioClip> SoundManager_MainMenuClip;
    std::shared_ptr<eng::AudioClip> SoundManager_GameplayClip;
    std::shared_ptr<eng::AudioClip> SoundManager_BtnSoundClip;
    std::shared_ptr<eng::AudioClip> SoundManager_LevelCompleteClip;
    std::shared_ptr<eng::AudioClip> SoundManager_LevelFailClip;

    void Awake() override;
    void Start() override;

    void playMainMenuSound(float Volume);
    void playGameplaySound(float Volume);
    void playLevelCompleteSound(float Volume);
    void playLevelFailSound(float Volume);
    void PlayBtnSound();
    void playVfxSound();

private:
    void playMusic(const std::shared_ptr<eng::AudioClip>& clip, float volume);
    bool duplicate_ = false;
};

class MusicPlayer : public eng::Behaviour {
public:
    eng::Ref<eng::AudioSource> Source;
    ClipList TuningMusic;
    ClipList RaceMusic;
    std::string SectionName;
    int TuningIndex = 0;
    int RaceIndex = 0;
    bool Active = true;
    bool UseFade = true;
    float FadeTime = 3;
    bool SaveMusicIndex = true;
    bool Started = false;

    void Update() override;
    void NextSong();
    eng::Routine Fade();

private:
    // Moves the active section on by one track and plays it at the stored volume.
    void playNextTrack();
    eng::Coroutine fade_;
};

class MusicPlayerChangeVolume : public eng::Behaviour {
public:
    eng::Ref<eng::Slider> VolumeSlider;
    // The slider starts at the stored volume, quietly, so opening the settings stores nothing.
    void Start() override;
    void ChangeVolume(float volume);
};

class ButtonSound : public eng::Behaviour {
public:
    eng::Ref<eng::AudioSource> Source;
    ClipList Clips;
    void MakeSound(int i);
};

}  // namespace gearloft
