#pragma once
// Shows the player that a list scrolls: after a delay the scroll bar runs forward once and,
// after another delay, back once, each time its object is shown.
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/widgets.h"

namespace gearloft {

class ScrollViewSliderANim : public eng::Behaviour {
public:
    bool isAnimationPlay = false;
    bool isAnimationReverse = false;
    float speed = 0;  // scroll value per frame, whatever the frame's length
    float DelayforStart = 1;
    float DelayForReverse = 1;
    int startingVal = 0;
    int endingVal = 1;
    eng::Ref<eng::Scrollbar> scrollbar;

    void OnEnable() override;
    void Update() override;

private:
    // Sets the flag once the delay has passed (the sequence ends with the object's showing).
    eng::Routine RaiseAfter(float delay, bool ScrollViewSliderANim::*flag);
};

}  // namespace gearloft
