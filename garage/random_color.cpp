/*
 * Gives one material slot of a car a random look, or the look another RandomColor has rolled. It
 * all happens in Start: a controller rolls into its own fields, the other parts copy those fields
 * through script, and both then write them to the material. A part that starts before its
 * controller would copy the values from before the roll.
 */
#include "garage/random_color.h"

#include "platform/core/random.h"
#include "platform/core/reflection.h"
#include "platform/render/renderer.h"

namespace gearloft {
using namespace eng;

REGISTER(RandomColor)
    .FIELD(Controller)
    .FIELD(MatIndex)
    .FIELD(CarRender)
    .FIELD(script)
    .FIELD(CarMaterial)
    .FIELD(shader)
    .FIELD(texture)
    .FIELD(LiveryTexture)
    .FIELD(color)
    .FIELD(metal)
    .FIELD(gloss)
    .FIELD(EmitColor)
    .FIELD(LiveryIndex);

void RandomColor::Start() {
    auto* r = gameObject()->GetComponent<Renderer>();
    CarRender = r;
    // The renderer's own copy: the other cars that share the paint keep theirs.
    CarMaterial = r && MatIndex >= 0 ? r->material(size_t(MatIndex)) : nullptr;
    if (Controller) {
        script = this;
        const float red = Random::Range(0.0f, 1.0f);
        const float green = Random::Range(0.0f, 1.0f);
        const float blue = Random::Range(0.0f, 1.0f);
        color = {red, green, blue, 1};
        metal = Random::Range(0.0f, 1.0f);
        gloss = Random::Range(0.4f, 1.0f);
        // The glow channels reach up to 1.5, past the body colour's limit of 1: a roll of 0.8
        // gives 1.2.
        const float er = Random::Range(0.0f, 1.0f) * 1.5f;
        const float eg = Random::Range(0.0f, 1.0f) * 1.5f;
        const float eb = Random::Range(0.0f, 1.0f) * 1.5f;
        EmitColor = {er, eg, eb, 1.5f};
        // No livery to pick from: the body keeps the texture it has.
        LiveryIndex = LiveryTexture.empty() ? -1 : Random::Range(0, int(LiveryTexture.size()));
    } else if (script) {
        color = script->color;
        metal = script->metal;
        gloss = script->gloss;
        EmitColor = script->EmitColor;
        LiveryIndex = script->LiveryIndex;
    }
    if (!CarMaterial) return;
    CarMaterial->SetColor("_Color", color);
    CarMaterial->SetColor("_EmissionColor", EmitColor);
    CarMaterial->SetFloat("_Glossiness", gloss);
    CarMaterial->SetFloat("_Metallic", metal);
    // A copied index is looked up in this part's own list, so a shorter list, like an index of -1,
    // leaves the texture as it is.
    if (LiveryIndex >= 0 && size_t(LiveryIndex) < LiveryTexture.size())
        CarMaterial->setMainTexture(LiveryTexture[size_t(LiveryIndex)]);
}

}  // namespace gearloft
