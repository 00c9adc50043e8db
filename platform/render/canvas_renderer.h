#pragma once
// Draws the UI canvas as laid out: images (colour, sprite, fill), text labels, buttons in their
// normal, hovered, pressed and disabled looks, sliders, toggles, input fields and scroll bars.
#include <vector>

#include "platform/render/painter.h"
#include "platform/render/ui_layout.h"

namespace eng::ui {

void drawCanvas(Painter& painter, gpu::TextureCache& textures, const std::vector<Placed>& placed,
                const Feedback& feedback, float scale);

// The colour a button's images take in its state.
Color buttonTint(const Button& b, const Feedback& f);

}  // namespace eng::ui
