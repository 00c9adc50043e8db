#pragma once
// The look of a scene as a whole.
#include <memory>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/render/light.h"
#include "platform/render/texture.h"

namespace eng {

// One per scene, on any object: ambient light, fog, the reflection the scene's shiny materials
// show, and the sun. RenderSettings::instance is the active scene's; a scene without one has
// none, and code that would change its look skips it.
class RenderSettings : public Behaviour {
public:
    static inline Ref<RenderSettings> instance;

    Color ambientLight{0.21f, 0.23f, 0.26f, 1};
    bool fog = false;
    Color fogColor{0.5f, 0.5f, 0.5f, 1};
    float fogDensity = 0.01f;  // exponential fog
    std::shared_ptr<Texture> customReflection;
    Ref<Light> sun;

    void Awake() override { instance = this; }
};

}  // namespace eng
