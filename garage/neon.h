#pragma once
// The underglow outside the paint shop: a car's stored pulsing neon, a neon object restarted,
// a random glow for cars that are not the player's; and the pulse they share with the paint
// controller.
#include <functional>
#include <memory>
#include <string>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/material.h"

namespace eng {
class Projector;
}

namespace gearloft {

// The pulse: intensity runs from full to dark and back (or dark to full and back) at
// speed() per second, show() called after every step, one step a frame; a triangle wave of
// period 2 / speed. It ends a frame after it finds the speed at 0 or below; ended() runs when
// it ends or is stopped.
eng::Routine PulseNeon(float& intensity, std::function<float()> speed,
                       std::function<void()> show, bool brightFirst,
                       std::function<void()> ended = {});

// A car's stored pulsing neon, restored when it first runs (n = CarNumber).
class LoadNeon : public eng::Behaviour {
public:
    eng::Ref<eng::GameObject> Neon;  // carries the neon projector
    int CarNumber = 0;
    float PulseSpeed = 0;
    eng::Color pulseColor;
    std::shared_ptr<eng::Material> NeonMat;
    float Nintensity = 0;

    void Start() override;
    // A hidden car's pulse stops with it; shown again, it pulses again.
    void OnEnable() override;
    eng::Routine NeonPulseAnimation();
    // The paint shop's neon, handed over when the shop lets the car go: pulsing at `speed`
    // (from dark) or, at 0 or less, steady in `color`.
    void TakeOver(float speed, eng::Color color);

private:
    bool started_ = false;
};

// Hides its neon object and shows it again when it first runs, so the glow starts afresh.
class Neon : public eng::Behaviour {
public:
    eng::Ref<eng::GameObject> neon;
    void Start() override;
};

// A random underglow colour, once, when it first runs.
class RandomNeonColor : public eng::Behaviour {
public:
    eng::Ref<eng::Projector> projector;
    std::string shader;
    std::shared_ptr<eng::Texture> texture;
    std::shared_ptr<eng::Material> NeonMat;
    eng::Color color;

    void Start() override;
};

}  // namespace gearloft
