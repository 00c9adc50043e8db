/*
 * Registers Light's fields and LightType's names, listed in enum order, with the reflection
 * system.
 */
#include "platform/render/light.h"

#include "platform/core/reflection.h"

namespace eng {

REGISTER_ENUM(LightType, "Directional", "Point", "Spot");

REGISTER(Light).FIELD(lightType).FIELD(color).FIELD(intensity).FIELD(range).FIELD(spotAngle).FIELD(
    shadows);

}  // namespace eng
