#pragma once
// Draws the UI canvas as laid out: images (colour, sprite, fill), text labels, buttons in their
// normal, hovered, pressed and disabled looks, sliders, toggles, input fields and scroll bars,
// scroll views' content clipped to their viewport; and the navigation markers under it all.
#include <vector>

#include "platform/render/painter.h"
#include "platform/render/ui_layout.h"

namespace eng::ui {

// A navigation marker as its overlay placed it: pixels from the bottom left, whether its
// object is on the screen, metres to it.
struct Marker {
    Vector2 at;
    bool onScreen = false;
    float distance = 0;
};

void drawCanvas(Painter& painter, gpu::TextureCache& textures, const std::vector<Placed>& placed,
                const Feedback& feedback, float scale);

// Each marker: a pin over its object, or at the screen's edge an arrowhead pointing the way,
// with the distance beneath.
void drawMarkers(Painter& painter, const std::vector<Marker>& markers, int screenW, int screenH,
                 float scale);

// The colour a button's images take in its state.
Color buttonTint(const Button& b, const Feedback& f);

}  // namespace eng::ui
