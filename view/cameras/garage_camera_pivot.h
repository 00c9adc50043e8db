#pragma once
// The garage camera's pivot, which glides to the preset viewpoints; the garage's manager holds
// it as cameraPivot, and empty means the garage camera keeps one view.
#include "view/cameras/camera_behaviour.h"

namespace gearloft {

class GarageCameraPivot : public CameraBehaviour {
public:
    // Viewpoint i of the pivot's list.
    virtual void MoveCamPivot(int i) = 0;
    // Back to the viewpoint it started from.
    virtual void MoveCamPivotInizial() {}
};

}  // namespace gearloft
