#include "view/cameras/look_target.h"

#include "platform/core/reflection.h"
#include "platform/core/time.h"

namespace gearloft {
using namespace eng;

void LookTarget::FixedUpdate() {
    if (!Target) return;
    Transform* t = transform();
    const Vector3 to = Target->transform()->position() - t->position();
    // On the target itself there is no way to face: keep the orientation it has.
    if (to.sqrMagnitude() < 1e-8f) return;
    t->setRotation(Quaternion::Slerp(t->rotation(), Quaternion::LookRotation(to),
                                     SmoothTime * Time::fixedDeltaTime()));
}

REGISTER(LookTarget).FIELD(Target).FIELD(SmoothTime);

}  // namespace gearloft
