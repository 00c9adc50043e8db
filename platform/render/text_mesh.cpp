/*
 * Registers the text label's fields, so that reflection knows them by name.
 */
#include "platform/render/text_mesh.h"

#include "platform/core/reflection.h"

namespace eng {

REGISTER(TextMesh).FIELD(text).FIELD(color).FIELD(fontSize).FIELD(textureWidth).FIELD(textureHeight);

}  // namespace eng
