/*
 * Registers the garage's link base classes with reflection, so derived classes can name them as
 * bases.
 */
#include "garage/garage_links.h"

#include "platform/core/reflection.h"

namespace gearloft {

REGISTER(GaragePaintController);
REGISTER(GarageTuningController);
REGISTER(GaragePerformanceTuning);
REGISTER(GarageDetailsTuning);
REGISTER(GarageLiveryPainter);

}  // namespace gearloft
