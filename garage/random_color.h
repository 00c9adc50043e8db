#pragma once
// A random paint, metal, gloss, glow and livery for a car that is not the player's, rolled
// once when it first runs. Parts of one car share a look: the controller rolls it and the
// others copy it (the scene starts the controller first).
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/render/material.h"

namespace eng {
class Renderer;
}

namespace gearloft {

class RandomColor : public eng::Behaviour {
public:
    bool Controller = true;  // rolls the look; otherwise copies the look of `script`
    int MatIndex = 0;        // material slot of the renderer
    eng::Ref<eng::Renderer> CarRender;
    eng::Ref<RandomColor> script;
    std::shared_ptr<eng::Material> CarMaterial;
    std::string shader;
    std::shared_ptr<eng::Texture> texture;
    std::vector<std::shared_ptr<eng::Texture>> LiveryTexture;
    eng::Color color;
    float metal = 0;
    float gloss = 0;
    eng::Color EmitColor;
    int LiveryIndex = 0;

    void Start() override;
};

}  // namespace gearloft
