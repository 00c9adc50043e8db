/*
 * Counts timeLeft down by the frame time and shows it on the label and slider, where these are
 * set. StartTimer arms the countdown, and Update runs it until the minutes go negative, then stops
 * it and raises both events.
 */
#include "view/countdown_timer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/core/reflection.h"
#include "platform/core/time.h"

namespace gearloft {
using namespace eng;

namespace {
std::string twoDigits(float whole) { return fmt::format("{}{:.0f}", whole < 10 ? "0" : "", whole); }
}  // namespace

void Timer_Kivex::StartTimer(float from) {
    isTimerStop = false;
    timeLeft = from;
    if (timeSlider) timeSlider->maxValue = from;
}

void Timer_Kivex::Update() {
    if (isTimerStop) return;
    timeLeft -= Time::deltaTime();
    // fmod keeps the sign of timeLeft, so the last second before zero reads as minutes -1.
    seconds = std::min(std::floor(std::fmod(timeLeft, 60.0f)), 59.0f);
    // With 125.4 seconds left this gives 2, and the seconds above 5, shown as 02:05. The result is
    // negative only once timeLeft is below zero, so 00:00 shows during the last second.
    minutes = std::floor(timeLeft / 60);
    if (minutes < 0) {
        // Set before the events, so a listener that calls StartTimer leaves the timer running.
        isTimerStop = true;
        minutes = seconds = 0;
        TimeCompleteEvent.Invoke();
        showStuntFailPanel.Invoke();
    }
    minuteText = twoDigits(minutes);
    secondsText = twoDigits(seconds);
    if (timerText) timerText->text = minuteText + ":" + secondsText;
    if (timeSlider) timeSlider->setValue(timeLeft);
}

REGISTER(Timer_Kivex)
    .FIELD(timeLeft)
    .FIELD(isTimerStop)
    .FIELD(timerText)
    .FIELD(timeSlider)
    .FIELD(minutes)
    .FIELD(seconds)
    .FIELD(minuteText)
    .FIELD(secondsText)
    .FIELD(TimeCompleteEvent)
    .method("StartTimer", &Timer_Kivex::StartTimer);

}  // namespace gearloft
