#pragma once
// On every player car: the ride height set in the garage's wheel-detail shop, added to the
// suspension of the car's wheels when the car first runs.
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/reflection.h"
#include "platform/physics/wheel_collider.h"

namespace gearloft {

// Store key word of the ride height, after the car's name (the garage writes it).
inline constexpr const char* kFrontHeightKey = "_FrontHeight";

class DetailsLoader : public eng::Behaviour {
public:
    std::string CarName;
    std::vector<eng::Ref<eng::WheelCollider>> colliers;

    // The stored ride height in metres, as the shop raises the body by it.
    float storedHeight() const;

    void Start() override;
    // Raises every listed wheel's suspension by the stored height from where it stands now;
    // the player car calls it again after it resets the suspension to its own figures.
    void Apply();
};

}  // namespace gearloft
