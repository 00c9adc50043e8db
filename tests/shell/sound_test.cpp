/*
 * Checks the sound manager, the playlist player, the volume slider and the button sound by
 * building game objects in a test world, running frames and looking at the result. A test adds
 * components, sets their fields, then calls frame() or Engine::runFor(), because set-up and track
 * changes happen while frames run. The outcome is read from the AudioSource, the log of played
 * clips and the stored settings. Settings, that log and the static vfxClick event outlive a single
 * test, so the fixture empties them, and loops over several cases repeat part of that themselves.
 */
#include "shell/sound.h"

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/reflection.h"
#include "platform/store/settings_store.h"
#include "shell/progress_keys.h"
#include "tests/core/world_fixture.h"

using namespace eng;
using namespace gearloft;

namespace {

class SoundTest : public eng::testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        Prefs().DeleteAll();
        AudioSource::clearPlayedLog();
        VL_SoundManager::vfxClick.RemoveAllListeners();
    }
    void TearDown() override {
        Prefs().DeleteAll();
        // A test's listener captures a local counter by reference, so it has to be gone before a
        // later test invokes the event.
        VL_SoundManager::vfxClick.RemoveAllListeners();
        WorldTest::TearDown();
    }

    // Names count from zero: clips("tune", 3, 30) gives tune0, tune1 and tune2 of 30 seconds each,
    // and n = 0 gives an empty list.
    static ClipList clips(const std::string& prefix, int n, float seconds) {
        ClipList out;
        for (int i = 0; i < n; ++i)
            out.push_back(AudioClip::Create(prefix + std::to_string(i), seconds));
        return out;
    }
    // No frame has run when this returns, so the caller can still change indexes, UseFade,
    // SaveMusicIndex or Active before the player starts.
    static MusicPlayer* makePlayer(const std::string& section, ClipList tuning, ClipList race) {
        GameObject* go = Engine::createObject("Music");
        auto* source = go->AddComponent<AudioSource>();
        auto* player = go->AddComponent<MusicPlayer>();
        player->Source = source;
        player->SectionName = section;
        player->TuningMusic = std::move(tuning);
        player->RaceMusic = std::move(race);
        return player;
    }
    // Gives no name when the source is stopped or has no clip, so comparing with a track name
    // checks both at once.
    static std::string playing(const MusicPlayer* p) {
        return p->Source->isPlaying() && p->Source->clip ? p->Source->clip->name : "";
    }
};

// ---- sound manager -------------------------------------------------------------------------

TEST_F(SoundTest, SoundManagerSetsUpItsSourcesAndPlaysOnThem) {
    GameObject* go = Engine::createObject("SoundManager");
    auto* bg = go->AddComponent<AudioSource>();
    auto* click = go->AddComponent<AudioSource>();
    // Both flags start as the opposite of what is expected after the frame, which shows that the
    // manager itself turned them off.
    click->loop = true;
    click->playOnAwake = true;
    auto* sm = go->AddComponent<VL_SoundManager>();
    sm->SoundManager_BgSoundeSource = bg;
    sm->SoundManager_BtnClickSource = click;
    sm->SoundManager_MainMenuClip = AudioClip::Create("menu", 10);
    sm->SoundManager_GameplayClip = AudioClip::Create("gameplay", 10);
    sm->SoundManager_BtnSoundClip = AudioClip::Create("click", 0.1f);
    sm->SoundManager_LevelCompleteClip = AudioClip::Create("complete", 2);
    sm->SoundManager_LevelFailClip = AudioClip::Create("fail", 2);
    frame();
    EXPECT_EQ(VL_SoundManager::instance.get(), sm);
    EXPECT_EQ(bg->clip, sm->SoundManager_MainMenuClip);
    EXPECT_TRUE(bg->loop);
    EXPECT_EQ(click->clip, sm->SoundManager_BtnSoundClip);
    EXPECT_FALSE(click->loop);
    EXPECT_FALSE(click->playOnAwake);
    // Set-up assigns the menu clip but does not start it; the music waits for a play call.
    EXPECT_FALSE(bg->isPlaying());

    struct Case {
        void (VL_SoundManager::*play)(float);
        const char* clip;
        float volume;
    };
    for (Case k : {Case{&VL_SoundManager::playMainMenuSound, "menu", 1.0f},
                   Case{&VL_SoundManager::playGameplaySound, "gameplay", 0.4f},
                   Case{&VL_SoundManager::playLevelCompleteSound, "complete", 1.0f},
                   Case{&VL_SoundManager::playLevelFailSound, "fail", 0.7f}}) {
        // Gives the clip of the previous case a frame to move on, so the time of zero checked
        // below means that the call restarted the source.
        frame();
        (sm->*k.play)(k.volume);
        EXPECT_TRUE(bg->isPlaying()) << k.clip;
        EXPECT_EQ(bg->clip->name, k.clip);
        EXPECT_FLOAT_EQ(bg->volume(), k.volume) << k.clip;
        EXPECT_FLOAT_EQ(bg->time(), 0.0f) << k.clip;
    }

    sm->PlayBtnSound();
    EXPECT_TRUE(click->isPlaying());
    EXPECT_TRUE(AudioSource::wasPlayed("click"));

    // No open-world HUD: the effect click is silent; with one, its click plays.
    sm->playVfxSound();
    // The call above runs without a listener and only has to return. Counting starts after it, so
    // the expected 1 comes from the second call alone.
    int clicks = 0;
    VL_SoundManager::vfxClick.AddListener([&] { ++clicks; });
    sm->playVfxSound();
    EXPECT_EQ(clicks, 1);
}

TEST_F(SoundTest, SecondSoundManagerInASceneDestroysItself) {
    auto* first = Engine::createObject("A")->AddComponent<VL_SoundManager>();
    GameObject* second = Engine::createObject("B");
    second->AddComponent<VL_SoundManager>();
    // A Ref turns false once its object is destroyed, which a raw pointer could not show.
    Ref<GameObject> secondRef = second;
    frame();
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(VL_SoundManager::instance.get(), first);

    // The old scene's manager is gone with it, so the next scene's takes over.
    Engine::reset();
    EXPECT_FALSE(VL_SoundManager::instance);
    auto* next = Engine::createObject("C")->AddComponent<VL_SoundManager>();
    frame();
    EXPECT_EQ(VL_SoundManager::instance.get(), next);
}

// ---- playlist ------------------------------------------------------------------------------

TEST_F(SoundTest, FirstTrackIsTheOneAfterTheEditorIndexAndIsStored) {
    // The want fields are the indexes expected after the first frame; the list that is not playing
    // must keep the index it was given.
    struct Case {
        const char* section;
        int tuningIndex, raceIndex;
        bool save;
        const char* track;
        int wantTuning, wantRace;
    };
    // With three tuning tracks, index 0 leads to track 1, index 2 would lead to 3 and wraps to 0,
    // and 7 lies outside the list and gives 0. For INT_MAX a plain index + 1 would overflow a
    // signed int, which is undefined.
    const Case cases[] = {
        {"Tuning", 0, 0, true, "tune1", 1, 0},
        {"Tuning", 2, 0, true, "tune0", 0, 0},      // wraps at the end of the list
        {"Tuning", 7, 0, true, "tune0", 0, 0},      // a start outside the list starts over
        {"Race", 0, INT_MAX, true, "race0", 0, 0},  // even at the top of the int range
        {"Race", 0, 1, true, "race0", 0, 0},
        {"Race", 0, 0, false, "race1", 0, 1},
    };
    for (const Case& k : cases) {
        // Without a new world and empty settings, an index stored by the previous case would still
        // be there for the HasKey checks below.
        Engine::reset();
        Prefs().DeleteAll();
        // Clips of 30 seconds cannot end within the single frame, so the track seen is the first
        // one chosen.
        auto* p = makePlayer(k.section, clips("tune", 3, 30), clips("race", 2, 30));
        p->TuningIndex = k.tuningIndex;
        p->RaceIndex = k.raceIndex;
        p->SaveMusicIndex = k.save;
        frame();
        EXPECT_EQ(playing(p), k.track) << k.section << k.tuningIndex << k.raceIndex;
        EXPECT_TRUE(p->Started);
        EXPECT_FLOAT_EQ(p->Source->volume(), 1.0f);
        EXPECT_EQ(p->TuningIndex, k.wantTuning);
        EXPECT_EQ(p->RaceIndex, k.wantRace);
        const bool tuning = std::string(k.section) == "Tuning";
        // The key is written for the playing section alone, and only when saving is on. In the
        // last case RaceIndex moves to 1 in memory while neither key appears.
        EXPECT_EQ(Prefs().HasKey(Keys::TuningIndex), k.save && tuning) << k.section;
        EXPECT_EQ(Prefs().HasKey(Keys::RaceIndex), k.save && !tuning) << k.section;
        if (k.save) {
            EXPECT_EQ(Prefs().GetInt(tuning ? Keys::TuningIndex : Keys::RaceIndex, -1),
                      tuning ? k.wantTuning : k.wantRace);
        }
    }
}

TEST_F(SoundTest, OneTrackListReplaysTrackZero) {
    auto* p = makePlayer("Race", {}, clips("solo", 1, 0.25f));
    // Without the fade no time is lost between plays, so a 0.25 second clip fits four times into
    // the second that runs next.
    p->UseFade = false;
    Engine::runFor(1.0);
    EXPECT_EQ(p->RaceIndex, 0);
    int plays = 0;
    // A log entry begins with the clip name and an @; rfind with position 0 matches at the start
    // only, and the comparison adds 1 for a match.
    for (auto& entry : AudioSource::playedLog()) plays += entry.rfind("solo0@", 0) == 0;
    EXPECT_GE(plays, 4);
    EXPECT_EQ(playing(p), "solo0");
}

TEST_F(SoundTest, OtherSectionNamesPlayNothingButStart) {
    // The lower-case name shows that sections are compared with case: "Tuning" plays, "tuning"
    // does not.
    for (const char* section : {"", "tuning", "Menu"}) {
        Engine::reset();
        AudioSource::clearPlayedLog();
        auto* p = makePlayer(section, clips("tune", 2, 0.25f), clips("race", 2, 0.25f));
        frame();
        EXPECT_TRUE(p->Started) << section;
        // Two seconds is eight times the clip length, so a track change would show up here if
        // anything were playing.
        Engine::runFor(2);
        EXPECT_TRUE(AudioSource::playedLog().empty()) << section;
        EXPECT_EQ(p->TuningIndex, 0);
        EXPECT_EQ(p->RaceIndex, 0);
    }
    // An empty list plays nothing either.
    auto* p = makePlayer("Tuning", {}, {});
    Engine::runFor(1);
    EXPECT_TRUE(p->Started);
    EXPECT_TRUE(AudioSource::playedLog().empty());
}

TEST_F(SoundTest, TrackChangeFadesOutThenPlaysTheNextAtTheStoredVolume) {
    Prefs().SetFloat(Keys::MusicVolume, 0.6f);
    auto* p = makePlayer("Tuning", clips("tune", 3, 0.25f), {});
    auto* volume = Engine::createObject("Volume")->AddComponent<MusicPlayerChangeVolume>();
    frame();
    ASSERT_EQ(playing(p), "tune1");
    EXPECT_FLOAT_EQ(p->Source->volume(), 0.6f);

    // Through the registered operation, as the slider's event calls it: the stored volume
    // changes, the track already playing keeps its own.
    const MethodInfo* change = Registry::find("MusicPlayerChangeVolume")->method("ChangeVolume");
    ASSERT_NE(change, nullptr);
    change->call(volume, Arg{0.8f});
    EXPECT_FLOAT_EQ(Prefs().GetFloat(Keys::MusicVolume), 0.8f);
    EXPECT_FLOAT_EQ(p->Source->volume(), 0.6f);

    // Collects the falling volumes while tune1 is still the clip. The limit of 120 frames ends the
    // loop when the track never changes, and the check after it then fails.
    std::vector<float> fade;
    for (int i = 0; i < 120 && p->Source->clip->name == "tune1"; ++i) {
        frame();
        if (p->Source->clip->name == "tune1" && p->Source->volume() < 0.6f)
            fade.push_back(p->Source->volume());
    }
    ASSERT_EQ(playing(p), "tune2");
    EXPECT_FLOAT_EQ(p->Source->volume(), 0.8f);
    EXPECT_EQ(p->TuningIndex, 2);
    EXPECT_EQ(Prefs().GetInt(Keys::TuningIndex, -1), 2);
    // FadeTime 3 a second at 60 frames a second: 0.05 a frame, down to silence, one fade.
    ASSERT_GE(fade.size(), 11u);
    EXPECT_FLOAT_EQ(fade.back(), 0.0f);
    // Stops before the last pair, because the final step may be cut short at zero. With 12 values
    // the steps up to the eleventh value are compared and the one to the twelfth is not.
    for (size_t i = 1; i + 1 < fade.size(); ++i)
        EXPECT_NEAR(fade[i - 1] - fade[i], 0.05f, 1e-4f) << i;

    // The next change fades again and wraps to the start of the list.
    Engine::runFor(0.25 + 0.4);
    // The run leaves room for the 0.25 second clip and for a fade from 0.8, which at 0.05 a frame
    // takes 16 frames, about 0.27 seconds. Index 2 was the last of three, so 0 follows.
    EXPECT_EQ(playing(p), "tune0");
    EXPECT_EQ(Prefs().GetInt(Keys::TuningIndex, -1), 0);
}

TEST_F(SoundTest, MissingMusicVolumePlaysAtFull) {
    auto* p = makePlayer("Race", {}, clips("race", 2, 0.25f));
    frame();
    // A volume set by hand shows that the next track does not inherit it: with nothing stored, the
    // player goes back to 1.
    p->Source->setVolume(0.3f);
    Engine::runFor(0.25 + 0.2);
    EXPECT_EQ(playing(p), "race0");
    EXPECT_FLOAT_EQ(p->Source->volume(), 1.0f);
}

TEST_F(SoundTest, InactivePlayerDoesNotAdvance) {
    auto* p = makePlayer("Tuning", clips("tune", 2, 0.25f), {});
    // Has to be set before the first frame, since that is when an active player starts.
    p->Active = false;
    Engine::runFor(1);
    EXPECT_FALSE(p->Started);
    EXPECT_TRUE(AudioSource::playedLog().empty());
}

// ---- button sound --------------------------------------------------------------------------

TEST_F(SoundTest, VolumeSliderShowsTheStoredVolumeAndStoresWhatThePlayerChooses) {
    struct Case {
        const char* what;
        float stored;  // below 0: nothing stored
        float shown;
    };
    for (Case c : {Case{"stored", 0.3f, 0.3f}, Case{"absent", -1, 1}}) {
        Prefs().DeleteAll();
        if (c.stored >= 0) Prefs().SetFloat(Keys::MusicVolume, c.stored);
        GameObject* go = Engine::createObject("MusicVolume");
        auto* slider = go->AddComponent<Slider>();
        // 0.5 is neither 0.3 nor 1, so the check below fails if the component leaves the slider
        // alone.
        slider->SetValueWithoutNotify(0.5f);
        auto* volume = go->AddComponent<MusicPlayerChangeVolume>();
        volume->VolumeSlider = slider;
        slider->onValueChanged.AddListener([volume](float v) { volume->ChangeVolume(v); });
        frame();
        EXPECT_FLOAT_EQ(slider->value(), c.shown) << c.what;
        // Showing a volume must not store one: in the absent case the slider moves to 1 with the
        // listener attached, yet the key stays missing.
        EXPECT_EQ(Prefs().HasKey(Keys::MusicVolume), c.stored >= 0) << c.what;
        slider->setValue(0.8f);
        EXPECT_FLOAT_EQ(Prefs().GetFloat(Keys::MusicVolume, 0), 0.8f) << c.what;
        Destroy(go);
        frame();
    }
}

TEST_F(SoundTest, ButtonSoundPlaysTheChosenClipAndIgnoresOthers) {
    GameObject* go = Engine::createObject("Buttons");
    auto* b = go->AddComponent<ButtonSound>();
    b->Source = go->AddComponent<AudioSource>();
    b->Clips = clips("btn", 2, 1);
    b->MakeSound(1);
    EXPECT_TRUE(b->Source->isPlaying());
    EXPECT_EQ(b->Source->clip->name, "btn1");
    AudioSource::clearPlayedLog();
    // With two clips, 2 is one past the end and -1 is below the start. Both are refused before the
    // source is touched, so btn1 stays its clip, and each adds one log line.
    for (int bad : {2, -1}) b->MakeSound(bad);
    EXPECT_TRUE(AudioSource::playedLog().empty());
    EXPECT_EQ(b->Source->clip->name, "btn1");
    EXPECT_EQ(Logger::count("ButtonSound: no clip"), 2u);
}

}  // namespace
