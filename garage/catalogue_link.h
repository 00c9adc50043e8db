#pragma once
// What the side screens hold of the garage's car catalogue, which implements it: the car it
// shows now. A screen without a catalogue keeps to the car it last had.
#include "platform/core/object.h"

namespace gearloft {

class GarageCarCatalogue : public eng::Behaviour {
public:
    // The index of the catalogue car on show.
    virtual int shownCar() const = 0;

protected:
    GarageCarCatalogue() = default;
};

}  // namespace gearloft
