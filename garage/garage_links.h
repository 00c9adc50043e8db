#pragma once
// What the garage's manager and shops hold of the garage parts that come with the paint shop
// and the tuning shop (the garage camera's pivot is with the cameras, in view/cameras/). Those
// parts implement these; a field left empty in the scene means the part is not there, and
// whatever would reach it is skipped.
#include "platform/core/object.h"

namespace gearloft {

// The paint controller of the garage's display cars. The manager only holds it for the
// screens that share it.
class GaragePaintController : public eng::Behaviour {
public:
    // Car `car` as the garage stored it, put on that car's own materials, whether or not the
    // garage has been shown in this run.
    virtual void ShowStoredLook(int /*car*/) {}

protected:
    GaragePaintController() = default;
};

// The tuning shop's controller of body kits and wheels, held by the wheel shop.
class GarageTuningController : public eng::Behaviour {
public:
    // The catalogue's hand-over: work on catalogue car `car` from now on.
    virtual void SetCarSelected(int /*car*/) {}

protected:
    GarageTuningController() = default;
};

// The performance screen, the wheel-detail screen and the livery painter, each told by the
// car catalogue which car to work on.
class GaragePerformanceTuning : public eng::Behaviour {
public:
    virtual void SetCarSelected(int car) = 0;
};

class GarageDetailsTuning : public eng::Behaviour {
public:
    virtual void SetCarSelected(int car) = 0;
};

class GarageLiveryPainter : public eng::Behaviour {
public:
    virtual void SetCarSelected(int car) = 0;
};

}  // namespace gearloft
