#pragma once
// The first scene's controller: fills the progress bar while the ad service gets the game
// out of the splash. It never loads the next scene itself.
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/widgets.h"

namespace gearloft {

class Gearloft_Splash : public eng::Behaviour {
public:
    float splash_Wait_Timer = 0;
    eng::Ref<eng::GameObject> splashScreen;
    eng::Ref<eng::Image> progressBar;

    void Start() override;

    // Fills the bar over waitTime seconds of game time, so it freezes while paused.
    eng::Routine loadingBar(float waitTime);
};

}  // namespace gearloft
