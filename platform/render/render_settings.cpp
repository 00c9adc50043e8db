/*
 * Registers the scene's look settings as named fields, along with the pointer to the active
 * instance.
 */
#include "platform/render/render_settings.h"

#include "platform/core/reflection.h"

namespace eng {

REGISTER(RenderSettings)
    .FIELD(ambientLight)
    .FIELD(fog)
    .FIELD(fogColor)
    .FIELD(fogDensity)
    .FIELD(customReflection)
    .FIELD(sun)
    .instance(&RenderSettings::instance);

}  // namespace eng
