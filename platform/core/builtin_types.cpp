// Engine components every scene can name.
#include "platform/core/reflection.h"

namespace eng {
REGISTER(Transform)
    .field("localPosition", &Transform::localPosition)
    .field("localRotation", &Transform::localRotation)
    .field("localScale", &Transform::localScale);
}  // namespace eng
