#include "garage/options.h"

#include "garage/screen_sound.h"
#include "platform/core/reflection.h"
#include "platform/services/display.h"
#include "platform/store/settings_store.h"
#include "shell/progress_keys.h"
#include "world/world_objects.h"

namespace gearloft {
using namespace eng;
using world::show;
using O = Options;

REGISTER(Options)
    .FIELD(PlayerNameInput)
    .FIELD(PlayerName)
    .FIELD(ResolutionSelected)
    .FIELD(ResolutionOutput)
    .FIELD(DPIfactor)
    .FIELD(DPIslider)
    .FIELD(FullScreen)
    .FIELD(FullScreenOutput)
    .FIELD(QualitySelected)
    .FIELD(QualityOutput)
    .FIELD(Bloom)
    .FIELD(BloomOutput)
    .FIELD(AuSource)
    .FIELD(ButtonSound)
    .FIELD(Accepted)
    .FIELD(Back)
    .FIELD(Blur)
    .method("OpenOptions", &O::OpenOptions)
    .method("BackVoid", &O::BackVoid)
    .method("NextResolution", &O::NextResolution)
    .method("PreviousResolution", &O::PreviousResolution)
    .method("NextQuality", &O::NextQuality)
    .method("PreviousQuality", &O::PreviousQuality)
    .method("ChangeFullScreen", &O::ChangeFullScreen)
    .method("ChangeBloom", &O::ChangeBloom)
    .method("SetDPIFactor", &O::SetDPIFactor)
    .method("UpdateValues", &O::UpdateValues);

namespace {
// One step along 0 .. count - 1, round at both ends. A value from the scene outside the range
// comes back into it.
int stepRound(int value, int step, int count) { return ((value + step) % count + count) % count; }
}  // namespace

void O::applyScreen(bool fullScreen) const {
    const Size s = kResolutions[size_t(stepRound(ResolutionSelected, 0, int(kResolutions.size())))];
    Screen::SetResolution(s.width, s.height, fullScreen);
}

void O::Awake() {
    // The field starts with the stored name: every refresh stores what the field holds, and
    // an empty field would wipe the name the player typed before.
    if (PlayerNameInput)
        PlayerNameInput->SetTextWithoutNotify(
            Prefs().GetString(Keys::PLayerName, PlayerNameInput->text()));
}

void O::UpdateValues() {
    if (BloomOutput) BloomOutput->text = Bloom ? "True" : "False";
    // Without the field there is no name to take, and a stored one is kept.
    if (!PlayerNameInput) return;
    PlayerName = PlayerNameInput->text();
    Prefs().SetString(Keys::PLayerName, PlayerName);
}

void O::stepResolution(int step) {
    garage::PlayOn(AuSource, ButtonSound);
    ResolutionSelected = stepRound(ResolutionSelected, step, int(kResolutions.size()));
    Prefs().SetInt(Keys::Resolution, ResolutionSelected);
    // The size changes and the mode stays: the screen's FullScreen starts out true whatever
    // the window is, so only the full-screen button changes the mode.
    applyScreen(Screen::fullScreen());
    UpdateValues();
}

void O::stepQuality(int step) {
    garage::PlayOn(AuSource, ButtonSound);
    QualitySelected = stepRound(QualitySelected, step, kQualities);
    Prefs().SetInt(Keys::Quality, QualitySelected);
    // The renderer has four levels; the top two choices both ask for its best.
    QualitySettings::SetQualityLevel(QualitySelected);
    UpdateValues();
}

void O::NextResolution() { stepResolution(1); }
void O::PreviousResolution() { stepResolution(-1); }
void O::NextQuality() { stepQuality(1); }
void O::PreviousQuality() { stepQuality(-1); }

void O::ChangeFullScreen() {
    garage::PlayOn(AuSource, ButtonSound);
    FullScreen = !FullScreen;
    Prefs().SetInt(Keys::FullScreen, FullScreen ? 1 : 0);
    applyScreen(FullScreen);
    UpdateValues();
}

void O::ChangeBloom() {
    garage::PlayOn(AuSource, ButtonSound);
    Bloom = !Bloom;
    Prefs().SetInt(Keys::Bloom, Bloom ? 1 : 0);
    UpdateValues();
}

void O::SetDPIFactor(float value) {
    DPIfactor = value;
    Prefs().SetFloat(Keys::DPIfactor, DPIfactor);
    UpdateValues();
}

void O::OpenOptions() {
    garage::PlayOn(AuSource, ButtonSound);
    show(Blur, true);
    UpdateValues();
}

void O::BackVoid() {
    garage::PlayOn(AuSource, Back);
    show(Blur, false);
    UpdateValues();
}

}  // namespace gearloft
