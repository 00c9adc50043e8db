#pragma once
// Switches between the scene's environments (day, night...), each with its reflection.
#include <memory>
#include <vector>

#include "platform/core/object.h"
#include "platform/render/texture.h"

namespace gearloft {

class ChangeEnvironment : public eng::Behaviour {
public:
    std::vector<eng::Ref<eng::GameObject>> environment;
    std::vector<std::shared_ptr<eng::Texture>> Reflection;  // one per environment

    // Shows environment i alone and gives the scene its reflection. An i outside either list
    // is refused with an error and changes nothing.
    void ChangeEnvironmentVoid(int i);
};

}  // namespace gearloft
