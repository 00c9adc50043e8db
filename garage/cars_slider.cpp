#include "garage/cars_slider.h"

#include "platform/core/reflection.h"

namespace gearloft {

REGISTER(CarsSliderHandler).FIELD(isCallBack);

}  // namespace gearloft
