#pragma once
// Game and real time as the frame loop advances them.
#include <chrono>
#include <cstdint>

namespace eng {

class Time {
public:
    static float deltaTime() { return float(delta_); }
    static float unscaledDeltaTime() { return float(unscaledDelta_); }
    static float time() { return float(time_); }
    static float unscaledTime() { return float(unscaledTime_); }
    static float realtimeSinceStartup() { return float(unscaledTime_); }
    static float fixedDeltaTime() { return fixedDelta_; }
    static float fixedTime() { return float(fixedTime_); }
    static std::uint64_t frameCount() { return frame_; }
    static std::uint64_t fixedStepCount() { return fixedStep_; }
    static bool inFixedTimeStep() { return inFixed_; }
    static float timeScale() { return timeScale_; }
    // Negative scales are refused: they would run the clocks backwards.
    static void setTimeScale(float s) { timeScale_ = s < 0 ? 0.0f : s; }

    // Double-precision clocks for the scheduler.
    static double gameClock() { return time_; }
    static double realClock() { return unscaledTime_; }

private:
    friend class Engine;
    static void reset() {
        delta_ = unscaledDelta_ = time_ = unscaledTime_ = fixedTime_ = 0;
        timeScale_ = 1.0f;
        frame_ = 0;
        fixedStep_ = 0;
        inFixed_ = false;
    }
    static inline double delta_ = 0, unscaledDelta_ = 0, time_ = 0, unscaledTime_ = 0,
                         fixedTime_ = 0;
    static inline float timeScale_ = 1.0f;
    static inline float fixedDelta_ = 0.02f;
    static inline std::uint64_t frame_ = 0, fixedStep_ = 0;
    static inline bool inFixed_ = false;
};

// Where the frame loop's real time comes from.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double nextFrameDelta() = 0;  // real seconds since the previous frame
};

// Fixed steps, as fast as the CPU allows: headless runs and tests.
class VirtualClock : public Clock {
public:
    explicit VirtualClock(double step = 1.0 / 60.0) : step_(step) {}
    double nextFrameDelta() override { return step_; }
    void setStep(double s) { step_ = s; }

private:
    double step_;
};

// The wall clock, for the window. Long stalls are clamped so a hitch is not a jump.
class WallClock : public Clock {
public:
    double nextFrameDelta() override {
        auto now = std::chrono::steady_clock::now();
        double d = started_ ? std::chrono::duration<double>(now - last_).count() : 1.0 / 60.0;
        started_ = true;
        last_ = now;
        return d > kMaxDelta ? kMaxDelta : d;
    }
    static constexpr double kMaxDelta = 1.0 / 3.0;

private:
    bool started_ = false;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace eng
