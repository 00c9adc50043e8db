#pragma once
// Display settings the game chooses and the window (a later back end) applies: whether the
// screen may sleep, the screen size, and the quality level. Application::targetFrameRate
// (services.h) belongs with them.
#include <functional>
#include <string>
#include <vector>

namespace eng {

namespace SleepTimeout {
inline constexpr int NeverSleep = -1;
inline constexpr int SystemSetting = -2;
}  // namespace SleepTimeout

class Screen {
public:
    // Seconds without input before the screen dims, or a SleepTimeout value (the default is
    // SystemSetting). The window turns the screen saver off for NeverSleep.
    static int sleepTimeout();
    static void setSleepTimeout(int seconds);

    // Pixels of the drawing surface; the window sets them, headless runs keep 1280x720.
    static int width();
    static int height();
    // Sizes below 1 are refused (a camera divides by them).
    static void setSize(int w, int h);

    // The game's choice of window size and mode. With a window open it goes to the window,
    // which resizes and then reports the size it got through setSize; headless runs take
    // the size as it is. Sizes below 1 are refused.
    static void SetResolution(int w, int h, bool fullScreen);
    static bool fullScreen();
    // The window registers how it applies a choice, with the mode it opened in, and clears it
    // (an empty function) when it closes.
    using ModeSink = std::function<void(int w, int h, bool fullScreen)>;
    static void setModeSink(ModeSink sink, bool fullScreen = false);

    // Every display setting back to its start value (frame rate and quality included).
    static void resetForTests();
};

// What one quality level asks of the renderer.
struct QualityLevel {
    std::string name;
    bool shadows = false;
    float shadowDistance = 0;  // metres
    int pixelLightCount = 0;   // lights shaded per pixel, the rest per vertex
    int antiAliasing = 0;      // MSAA samples: 0, 2, 4 or 8
    float lodBias = 1;
};

class QualitySettings {
public:
    // Low, Medium, High, Ultra: index 0 to 3.
    static const std::vector<QualityLevel>& levels();
    static std::vector<std::string> names();

    static int GetQualityLevel();
    // Out-of-range indices are clamped. Anti-aliasing means new frame buffers, so it changes
    // only with applyExpensiveChanges; without, it stays as it was until a later call that
    // applies them.
    static void SetQualityLevel(int index, bool applyExpensiveChanges = true);
    // The settings in force: the level's, with the anti-aliasing last applied.
    static QualityLevel current();
};

}  // namespace eng
