#pragma once
// Lights as scene data: the sun, street lamps, brake lights.
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace eng {

enum class LightType { Directional = 0, Point = 1, Spot = 2 };

class Light : public Behaviour {
public:
    // Not "type": scene files use that key for the component's own type.
    LightType lightType = LightType::Point;
    Color color = Color::white();
    float intensity = 1;
    float range = 10;      // metres, point and spot lights
    float spotAngle = 30;  // degrees, the cone's full angle
    bool shadows = false;

    // They keep the list the renderer lights from.
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace eng
