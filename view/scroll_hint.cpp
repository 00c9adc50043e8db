/*
 * Moves a scroll bar from its start value up to its end value and back down, steered by two flags
 * that Update reads each frame. OnEnable and the end of the forward run both start RaiseAfter,
 * which raises the next flag once its delay is over; Update lowers a flag when its run is done.
 */
#include "view/scroll_hint.h"

#include "platform/core/reflection.h"

namespace gearloft {
using namespace eng;

void ScrollViewSliderANim::OnEnable() {
    StartCoroutine(RaiseAfter(DelayforStart, &ScrollViewSliderANim::isAnimationPlay));
}

Routine ScrollViewSliderANim::RaiseAfter(float delay, bool ScrollViewSliderANim::*flag) {
    co_await WaitSeconds{delay};
    this->*flag = true;
}

void ScrollViewSliderANim::Update() {
    if (!scrollbar) return;
    if (isAnimationPlay) {
        if (scrollbar->value() < float(endingVal)) {
            scrollbar->setValue(scrollbar->value() + speed);
        } else {
            // Lowered before the wait starts, or the next frame would come through here again and
            // start a second RaiseAfter.
            isAnimationPlay = false;
            StartCoroutine(RaiseAfter(DelayForReverse, &ScrollViewSliderANim::isAnimationReverse));
        }
    }
    if (isAnimationReverse) {
        if (scrollbar->value() > float(startingVal)) {
            scrollbar->setValue(scrollbar->value() - speed);
        } else {
            isAnimationPlay = false;
            isAnimationReverse = false;
        }
    }
}

REGISTER(ScrollViewSliderANim)
    .FIELD(isAnimationPlay)
    .FIELD(isAnimationReverse)
    .FIELD(speed)
    .FIELD(DelayforStart)
    .FIELD(DelayForReverse)
    .FIELD(startingVal)
    .FIELD(endingVal)
    .FIELD(scrollbar);

}  // namespace gearloft
