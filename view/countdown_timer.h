#pragma once
// The stunt and drag-race countdown: mm:ss on a label, the time on a slider, and when it runs
// out, the completion callback and the gameplay HUD's stunt-failed panel.
#include <string>

#include "platform/core/events.h"
#include "platform/core/object.h"
#include "platform/ui/widgets.h"

namespace gearloft {

class Timer_Kivex : public eng::Behaviour {
public:
    // The gameplay HUD listens here, tied to itself, and shows its stunt-failed panel when a
    // countdown runs out; with no HUD nothing is shown.
    static inline eng::Signal<> showStuntFailPanel;

    float timeLeft = 60;  // seconds
    bool isTimerStop = true;
    eng::Ref<eng::Text> timerText;
    eng::Ref<eng::Slider> timeSlider;
    float minutes = 0;
    float seconds = 0;
    std::string minuteText;
    std::string secondsText;
    eng::Event<> TimeCompleteEvent;

    void StartTimer(float from);

    // Each activation goes on from the time left, which may already be up.
    void OnEnable() override { StartTimer(timeLeft); }
    void Update() override;
};

}  // namespace gearloft
