#include "platform/render/light.h"

#include "platform/core/reflection.h"

namespace eng {

REGISTER_ENUM(LightType, "Directional", "Point", "Spot");

REGISTER(Light)
    .field("lightType", &Light::lightType)
    .field("color", &Light::color)
    .field("intensity", &Light::intensity)
    .field("range", &Light::range)
    .field("spotAngle", &Light::spotAngle)
    .field("shadows", &Light::shadows);

}  // namespace eng
