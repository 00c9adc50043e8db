#pragma once
// The garage's race-track screen: browse the tracks, buy a locked one with the garage wallet,
// and load an unlocked one's scene (through the progress-bar loader when it is asked for).
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/assets.h"
#include "platform/core/object.h"
#include "platform/core/reflection.h"
#include "platform/ui/widgets.h"

namespace gearloft {

class LoadingScreen;

class RaceSelection : public eng::Behaviour {
public:
    struct Tracks : eng::Record {
        std::string name;
        std::string SceneName;  // the scene the track loads
        int price = 0;
        bool unlocked = false;
        std::shared_ptr<eng::Sprite> image;
        int BestScore = 0;
    };

    std::vector<Tracks> track;  // in display order
    eng::Ref<eng::Text> TrackName;
    eng::Ref<eng::Text> TrackPrice;
    eng::Ref<eng::Text> StateText;
    eng::Ref<eng::Text> BestScoreText;
    eng::Ref<eng::Image> TrackImage;
    eng::Ref<eng::GameObject> Buy;
    eng::Ref<eng::GameObject> Select;
    eng::Ref<eng::GameObject> NotMoney;
    int TrackSelected = 0;
    int TotalTrack = 0;
    int Money = 5000;  // the wallet as last read
    eng::Ref<eng::Text> MoneyText;
    eng::Ref<eng::AudioSource> AuSource;
    std::shared_ptr<eng::AudioClip> ButtonSound;
    std::shared_ptr<eng::AudioClip> BuySound;
    std::shared_ptr<eng::AudioClip> NotMoneySound;
    bool ShowLoadingScreen = true;
    eng::Ref<LoadingScreen> LoadingScript;
    // The background blur: a layer over the scene, shown while the screen is open.
    eng::Ref<eng::GameObject> Blur;

    void Start() override;
    void Update() override;

    void Next();
    void Previous();
    void BuyFunc();
    void SelectFunc();
    void ActivateBlur();
    void Back();
    // Ownership and best scores from the store.
    void Load();

private:
    // The shown track; null while the list is empty.
    Tracks* shown();
};

}  // namespace gearloft
