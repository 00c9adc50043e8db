#pragma once
// A projector casts its material down its forward onto whatever lies below: the underglow
// of a car. The renderer draws it as a glowing patch, 2 x orthographicSize across (times
// aspectRatio sideways), where its forward meets the ground within farClipPlane: "_Color"
// times the alpha of "_FalloffTex" (a round falloff when it has none), added to the picture.
#include <memory>

#include "platform/core/object.h"
#include "platform/render/material.h"

namespace eng {

class Projector : public Behaviour {
public:
    std::shared_ptr<Material> material;
    float orthographicSize = 1.5f;  // metres, half the patch's length
    float aspectRatio = 0.5f;       // width over length
    float farClipPlane = 3;         // metres along its forward

    // The projector's own copy of its material, made the first time it is asked, so that
    // tinting one car's glow leaves every other car that shares the asset alone.
    std::shared_ptr<Material> ownMaterial();

    // They keep the list the renderer draws from.
    void OnEnable() override;
    void OnDisable() override;

private:
    std::weak_ptr<Material> owned_;
};

}  // namespace eng
