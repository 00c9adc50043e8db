// Engine components every scene can name.
#include "platform/core/reflection.h"

namespace eng {
REGISTER(Transform)
    .field(propertyField<Transform, Vector3>("localPosition", &Transform::localPosition,
                                             &Transform::setLocalPosition))
    .field(propertyField<Transform, Quaternion>("localRotation", &Transform::localRotation,
                                                &Transform::setLocalRotation))
    .field(propertyField<Transform, Vector3>("localScale", &Transform::localScale,
                                             &Transform::setLocalScale));
}  // namespace eng
