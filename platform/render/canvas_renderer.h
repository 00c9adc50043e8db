#pragma once
// Draws the UI canvas as laid out: images (colour, sprite, fill), text labels, buttons in their
// normal, hovered, pressed and disabled looks, sliders, toggles, input fields and scroll bars,
// scroll views' content clipped to their viewport; and the navigation markers under it all.
#include <vector>

#include "platform/render/painter.h"
#include "platform/render/ui_layout.h"

namespace eng {
class NavigationOverlay;
}

namespace eng::ui {

void drawCanvas(Painter& painter, gpu::TextureCache& textures, const std::vector<Placed>& placed,
                const Feedback& feedback, float scale);

// Each overlay's marker where it has put it: a pin over its object, or at the screen's edge an
// arrowhead pointing the way, with the distance beneath.
void drawMarkers(Painter& painter, const std::vector<const NavigationOverlay*>& overlays,
                 int screenW, int screenH, float scale);

// The colour a button's images take in its state.
Color buttonTint(const Button& b, const Feedback& f);

}  // namespace eng::ui
