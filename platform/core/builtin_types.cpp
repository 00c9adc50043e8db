// Engine components every scene can name.
#include "platform/core/reflection.h"

namespace eng {
REGISTER(Transform)
    .PROPERTY(localPosition, setLocalPosition)
    .PROPERTY(localRotation, setLocalRotation)
    .PROPERTY(localScale, setLocalScale);
}  // namespace eng
