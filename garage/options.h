#pragma once
// The garage's options screen: screen size, full screen, quality level, bloom, pixel density
// and the player's name. Each choice is stored at once; size, full screen and quality also go
// to the display (Screen, QualitySettings), and "Bloom" is read by the camera options.
#include <array>
#include <memory>
#include <string>

#include "platform/audio/audio.h"
#include "platform/core/object.h"
#include "platform/ui/widgets.h"

namespace gearloft {

class Options : public eng::Behaviour {
public:
    struct Size {
        int width, height;
    };
    // What ResolutionSelected 0, 1 and 2 stand for.
    static constexpr std::array<Size, 3> kResolutions{{{1280, 720}, {1600, 900}, {1920, 1080}}};
    static constexpr int kQualities = 5;

    eng::Ref<eng::InputField> PlayerNameInput;
    std::string PlayerName;
    int ResolutionSelected = 0;
    eng::Ref<eng::Text> ResolutionOutput;  // not written
    float DPIfactor = 1;
    eng::Ref<eng::Slider> DPIslider;  // not read
    bool FullScreen = true;
    eng::Ref<eng::Text> FullScreenOutput;  // not written
    int QualitySelected = 0;
    eng::Ref<eng::Text> QualityOutput;  // not written
    bool Bloom = true;
    eng::Ref<eng::Text> BloomOutput;
    eng::Ref<eng::AudioSource> AuSource;
    std::shared_ptr<eng::AudioClip> ButtonSound;
    std::shared_ptr<eng::AudioClip> Accepted;  // not played
    std::shared_ptr<eng::AudioClip> Back;
    // The background blur: a layer over the scene, shown while the screen is open.
    eng::Ref<eng::GameObject> Blur;

    void Awake() override;

    void OpenOptions();
    void BackVoid();
    void NextResolution();
    void PreviousResolution();
    void NextQuality();
    void PreviousQuality();
    void ChangeFullScreen();
    void ChangeBloom();
    void SetDPIFactor(float value);
    void UpdateValues();

private:
    void applyScreen(bool fullScreen) const;
    void stepResolution(int step);
    void stepQuality(int step);
};

}  // namespace gearloft
