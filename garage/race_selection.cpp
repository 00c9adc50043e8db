/*
 * Keeps the race-track screen in step with three pieces of shared state: the track list, the index
 * TrackSelected and the wallet amount Money. Start fills in ownership and best scores through
 * Load, and Update then redraws the labels, the picture and the Buy and Select buttons from the
 * current entry every frame. Stepping through the tracks therefore only moves the index. Buying
 * writes both the new sum and the unlock to the preferences, and selecting hands the entry's scene
 * name to the loading script or straight to the scene manager.
 */
#include "garage/race_selection.h"

#include <string>

#include "garage/garage_wallet.h"
#include "garage/screen_sound.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/store/settings_store.h"
#include "shell/loading.h"
#include "shell/progress_keys.h"
#include "world/world_objects.h"

namespace gearloft {
using namespace eng;
using world::show;
using R = RaceSelection;

[[maybe_unused]] static auto gTracks = registerRecord<R::Tracks>("Tracks")
                                           .FIELD(name)
                                           .FIELD(SceneName)
                                           .FIELD(price)
                                           .FIELD(unlocked)
                                           .FIELD(image)
                                           .FIELD(BestScore);

REGISTER(RaceSelection)
    .FIELD(track)
    .FIELD(TrackName)
    .FIELD(TrackPrice)
    .FIELD(StateText)
    .FIELD(BestScoreText)
    .FIELD(TrackImage)
    .FIELD(Buy)
    .FIELD(Select)
    .FIELD(NotMoney)
    .FIELD(TrackSelected)
    .FIELD(TotalTrack)
    .FIELD(Money)
    .FIELD(MoneyText)
    .FIELD(AuSource)
    .FIELD(ButtonSound)
    .FIELD(BuySound)
    .FIELD(NotMoneySound)
    .FIELD(ShowLoadingScreen)
    .FIELD(LoadingScript)
    .FIELD(Blur)
    .method("Next", &R::Next)
    .method("Previous", &R::Previous)
    .method("BuyFunc", &R::BuyFunc)
    .method("SelectFunc", &R::SelectFunc)
    .method("ActivateBlur", &R::ActivateBlur)
    .method("Back", &R::Back)
    .method("Load", &R::Load);

namespace {
void setText(const Ref<Text>& label, std::string s) {
    if (label) label->text = std::move(s);
}
std::string dollars(int n) { return std::to_string(n) + " $"; }
}  // namespace

// A negative index and one past the end both give null, so callers test the pointer and not
// TrackSelected. It points into the vector, so do not keep it across a change of the list's size.
R::Tracks* R::shown() {
    if (TrackSelected < 0 || size_t(TrackSelected) >= track.size()) return nullptr;
    return &track[size_t(TrackSelected)];
}

void R::Start() {
    TotalTrack = int(track.size());
    if (Tracks* t = shown()) {
        setText(TrackName, t->name);
        setText(TrackPrice, dollars(t->price));
    }
    AuSource = gameObject()->GetComponent<AudioSource>();
    Load();
    if (ShowLoadingScreen) LoadingScript = gameObject()->GetComponent<LoadingScreen>();
}

void R::Load() {
    // A stored 1 means owned; every other value locks the track, whatever unlocked held before.
    for (size_t t = 0; t < track.size(); ++t)
        track[t].unlocked = Prefs().GetInt(Keys::TrackUnlocked(int(t))) == 1;
    for (size_t t = 0; t < track.size(); ++t)
        track[t].BestScore = Prefs().GetInt(Keys::TrackScore(int(t)));
}

void R::Update() {
    Money = garage::ReadMoney();
    setText(MoneyText, dollars(Money));
    if (Tracks* t = shown()) {
        setText(TrackName, t->name);
        if (TrackImage) TrackImage->sprite = t->image;
        setText(BestScoreText, std::to_string(t->BestScore));
        // "Unloked" is how the screen has always spelled it.
        setText(StateText, t->unlocked ? "Unloked" : "Locked");
        setText(TrackPrice, t->unlocked ? "" : dollars(t->price));
        show(Buy, !t->unlocked);
        show(Select, t->unlocked);
    }
    // The keys are read after the drawing, so a step shows from the next Update on.
    if (Input::GetKeyDown(KeyCode::LeftArrow)) Previous();
    if (Input::GetKeyDown(KeyCode::RightArrow)) Next();
}

void R::Next() {
    garage::PlayOn(AuSource, ButtonSound);
    const int n = int(track.size());
    if (n == 0) return;
    // Wraps round: with 3 tracks, 2 goes to 0. A negative index also starts again at 0.
    TrackSelected = TrackSelected + 1 >= n || TrackSelected < 0 ? 0 : TrackSelected + 1;
}

void R::Previous() {
    garage::PlayOn(AuSource, ButtonSound);
    const int n = int(track.size());
    if (n == 0) return;
    // Wraps the other way: with 3 tracks, 0 goes to 2. An index beyond the list lands on the last
    // track too.
    TrackSelected = TrackSelected - 1 < 0 || TrackSelected > n ? n - 1 : TrackSelected - 1;
}

void R::BuyFunc() {
    Tracks* t = shown();
    if (!t) return;
    // A price equal to the wallet can be paid: 500 for a track at 500 leaves 0.
    if (Money < t->price) {
        show(NotMoney, true);
        garage::PlayOn(AuSource, NotMoneySound);
        return;
    }
    Money -= t->price;
    // Update replaces Money with garage::ReadMoney() every frame, so changing the field alone
    // would not last.
    Prefs().SetInt(Keys::Money, Money);
    t->unlocked = true;
    Prefs().SetInt(Keys::TrackUnlocked(TrackSelected), 1);
    show(Buy, false);
    show(Select, true);
    garage::PlayOn(AuSource, BuySound);
}

void R::SelectFunc() {
    Tracks* t = shown();
    if (!t) return;
    if (ShowLoadingScreen && LoadingScript)
        LoadingScript->StartCoroutine(LoadingScript->LoadScene(t->SceneName));
    else
        SceneManager::LoadScene(t->SceneName);
}

void R::ActivateBlur() {
    garage::PlayOn(AuSource, ButtonSound);
    show(Blur, true);
}

void R::Back() {
    garage::PlayOn(AuSource, ButtonSound);
    show(Blur, false);
}

}  // namespace gearloft
