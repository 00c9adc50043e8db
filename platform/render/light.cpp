/*
 * Keeps each enabled light on the shared render list, and registers the light types' names and the
 * component's fields with reflection.
 */
#include "platform/render/light.h"

#include "platform/core/reflection.h"
#include "platform/render/render_lists.h"

namespace eng {

void Light::OnEnable() { render_lists::lights().add(this); }
void Light::OnDisable() { render_lists::lights().remove(this); }

REGISTER_ENUM(LightType, "Directional", "Point", "Spot");

REGISTER(Light).FIELD(lightType).FIELD(color).FIELD(intensity).FIELD(range).FIELD(spotAngle).FIELD(
    shadows);

}  // namespace eng
