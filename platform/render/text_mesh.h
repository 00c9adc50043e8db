#pragma once
// Text in the world, such as the number on a licence plate: the renderer draws it onto the
// main texture of the mesh renderer on the same object (centred, in `color`, `fontSize`
// pixels high on a texture `textureWidth` x `textureHeight`), over that texture's picture,
// for that renderer alone.
#include <string>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace eng {

class TextMesh : public Behaviour {
public:
    std::string text;
    Color color = Color::black();
    float fontSize = 100;
    int textureWidth = 512;
    int textureHeight = 256;
};

}  // namespace eng
