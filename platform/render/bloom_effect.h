#pragma once
// The bloom image effect as a switch on a camera: while enabled, the Camera on its object runs
// the post effect "Bloom" (bright parts glow into their surroundings); disabled, it does not.
// The options screen's setting turns it on and off through the component's enabled flag.
#include "platform/core/object.h"

namespace eng {

class BloomEffect : public Behaviour {
public:
    static constexpr const char* kPostEffect = "Bloom";

    float threshold = 0.8f;  // brightness (0..1, the brightest channel) above which a pixel glows
    float intensity = 0.8f;  // how much of the blurred glow is added back; 0 adds none
    int downsample = 4;      // the blur runs at 1/downsample of the picture's size (1 to 16)

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace eng
