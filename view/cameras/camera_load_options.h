#pragma once
// The options screen's bloom setting applied to a camera: each frame the stored "Bloom" is
// read; 1 switches the camera's bloom on, 0 (or never written) off, and any other value
// leaves it as it is.
#include "platform/core/object.h"
#include "platform/render/bloom_effect.h"

namespace gearloft {

class CameraLoadOptions : public eng::Behaviour {
public:
    eng::Ref<eng::BloomEffect> Bloom;  // the bloom switch on the camera's object

    void Update() override;
};

}  // namespace gearloft
