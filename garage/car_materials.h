#pragma once
// Each player car's own copies of the materials every car's model names alike (the glass, the
// wheel and the neon of content/materials/cars): one file each, copied once per car for the
// run. Painting one car's glass then leaves the others alone, the car's street model, its
// turntable model and the paint controller's lists all hold the same copy, and a scene loaded
// again finds what the garage set, as it would with one file per car.
//
// The lists are written from the car table (content/cars/cars.json) by
// tools/make_car_lists.py; the copies are put in place when the object wakes, before anything
// starts.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/reflection.h"
#include "platform/render/material.h"

namespace gearloft {

class ChangeColor;

struct CarParts : eng::Record {
    std::string name;  // the car's name, which keys its copies across scenes
    std::vector<eng::Ref<eng::GameObject>> parts;  // models of this car, with their children
};

class CarMaterials : public eng::Behaviour {
public:
    std::vector<std::shared_ptr<eng::Material>> perCar;  // the materials each car gets a copy of
    std::vector<CarParts> cars;                          // in vehicle-index order
    eng::Ref<ChangeColor> paint;                         // its lists, entry i being car i's

    void Awake() override;

    // Car's own copy of m for this run, or m itself when m is not one of perCar.
    std::shared_ptr<eng::Material> own(const std::string& car,
                                       const std::shared_ptr<eng::Material>& m) const;
};

}  // namespace gearloft
