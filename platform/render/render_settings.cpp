#include "platform/render/render_settings.h"

#include "platform/core/reflection.h"

namespace eng {

REGISTER(RenderSettings)
    .field("ambientLight", &RenderSettings::ambientLight)
    .field("fog", &RenderSettings::fog)
    .field("fogColor", &RenderSettings::fogColor)
    .field("fogDensity", &RenderSettings::fogDensity)
    .field("customReflection", &RenderSettings::customReflection)
    .field("sun", &RenderSettings::sun)
    .instance(&RenderSettings::instance);

}  // namespace eng
