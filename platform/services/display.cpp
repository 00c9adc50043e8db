/*
 * Keeps the display settings in one process-wide state object that the static methods read and
 * write. A size choice goes through SetResolution to the registered sink, or straight into the
 * state when there is none. Quality is an index into a fixed table, with the anti-aliasing in
 * force held apart from it. Nothing here takes a lock.
 */
#include "platform/services/display.h"

#include <algorithm>
#include <utility>

#include "platform/services/services.h"

namespace eng {
namespace {

struct DisplayState {
    int targetFrameRate = -1;
    int sleepTimeout = SleepTimeout::SystemSetting;
    int width = 1280, height = 720;
    bool fullScreen = false;
    // Desktops have the memory for the top level until the game picks one.
    int qualityLevel = 3;
    // Matches the antiAliasing of level 3, so current() agrees with the table at the start.
    int appliedAntiAliasing = 8;
};

DisplayState& state() {
    static DisplayState s;
    return s;
}

// Kept apart from the state: a test's reset must not cut an open window off.
Screen::ModeSink& modeSink() {
    static Screen::ModeSink sink;
    return sink;
}

}  // namespace

int Application::targetFrameRate() { return state().targetFrameRate; }
void Application::setTargetFrameRate(int fps) { state().targetFrameRate = fps; }

int Screen::sleepTimeout() { return state().sleepTimeout; }
void Screen::setSleepTimeout(int seconds) { state().sleepTimeout = seconds; }
int Screen::width() { return state().width; }
int Screen::height() { return state().height; }

void Screen::setSize(int w, int h) {
    if (w < 1 || h < 1) return;
    state().width = w;
    state().height = h;
}

void Screen::SetResolution(int w, int h, bool fullScreen) {
    if (w < 1 || h < 1) return;
    // The mode is stored at once, but with a sink the stored width and height stay as they were
    // until setSize is called.
    state().fullScreen = fullScreen;
    if (modeSink())
        modeSink()(w, h, fullScreen);
    else
        setSize(w, h);
}

bool Screen::fullScreen() { return state().fullScreen; }
void Screen::setModeSink(ModeSink sink, bool fullScreen) {
    modeSink() = std::move(sink);
    state().fullScreen = fullScreen;
}

void Screen::resetForTests() { state() = DisplayState{}; }

const std::vector<QualityLevel>& QualitySettings::levels() {
    static const std::vector<QualityLevel> l = {
        {"Low", false, 0, 0, 0, 0.4f},
        {"Medium", true, 20, 1, 0, 0.7f},
        {"High", true, 40, 2, 2, 1.0f},
        {"Ultra", true, 150, 4, 8, 2.0f},
    };
    return l;
}

std::vector<std::string> QualitySettings::names() {
    std::vector<std::string> out;
    for (auto& l : levels()) out.push_back(l.name);
    return out;
}

int QualitySettings::GetQualityLevel() { return state().qualityLevel; }

void QualitySettings::SetQualityLevel(int index, bool applyExpensiveChanges) {
    // 9 becomes 3 and -1 becomes 0, so current() can index the table with the stored value
    // unchecked.
    index = std::clamp(index, 0, int(levels().size()) - 1);
    state().qualityLevel = index;
    // From the start values, choosing index 0 without expensive changes makes current() return Low
    // with 8 samples, not 0.
    if (applyExpensiveChanges) state().appliedAntiAliasing = levels()[size_t(index)].antiAliasing;
}

QualityLevel QualitySettings::current() {
    // A copy, so overwriting its antiAliasing leaves the shared table alone.
    QualityLevel l = levels()[size_t(state().qualityLevel)];
    l.antiAliasing = state().appliedAntiAliasing;
    return l;
}

}  // namespace eng
