#pragma once
// Where the UI canvas puts its widgets on the screen, and which widget a point hits. Shared by
// the UI drawing and the pointer, so what is drawn is what takes the click.
//
// Rectangles are laid out on a 1920 x 1080 reference canvas, scaled as a whole to fit the
// window (the smaller of the two ratios), like a canvas scaler that expands: anchors stretch
// to any aspect. Screen points are pixels from the bottom left, as Input::mousePosition.
//
// An object's own rectangle is that of its first widget; its children lay out inside it. An
// object without widgets passes its parent's rectangle on. Every Canvas is a root that covers
// the screen; canvases draw by sortingOrder (ties in scene order), each tree depth first,
// parents under children, a widget's components in order.
//
// A scroll view's content is laid out where its rectangle puts it, then slid by the scroll
// position, and it and everything in it are clipped to the viewport: drawn only inside it,
// and clicked only inside it.
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/widgets.h"

namespace eng::ui {

inline constexpr float kReferenceWidth = 1920, kReferenceHeight = 1080;

struct Rect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // screen pixels, bottom left to top right
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
    bool contains(Vector2 p) const { return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1; }
    Vector2 center() const { return {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f}; }
    // The part inside both; empty (zero width or height) when they do not meet.
    Rect intersect(const Rect& o) const;
};
// Clips nothing.
inline constexpr Rect kEverywhere{-1e30f, -1e30f, 1e30f, 1e30f};

// Unity-style rect transform maths: anchors within the parent, then size and pivot.
Rect place(const RectTransformData& r, const Rect& parent, float scale);
float canvasScale(int screenW, int screenH);

struct Placed {
    Widget* widget;
    Rect rect;                // the widget's own rectangle
    Rect objectRect;          // its object's rectangle (where a button on that object takes clicks)
    Rect clip = kEverywhere;  // the scroll viewports around it: drawn and hit only inside
};

// Every widget shown on an active object, in drawing order.
std::vector<Placed> layout(int screenW, int screenH);

// The widget that a click at p reaches: the topmost one under p that takes pointer events
// (images marked as raycast targets, texts, sliders, toggles, input fields, scroll bars,
// buttons), then the first of its object and ancestors that can be used. Null when the
// topmost thing under p handles nothing, so a panel in front blocks what lies under it.
Widget* handlerAt(const std::vector<Placed>& placed, Vector2 p);
// Whether p is over the UI: some widget there takes pointer events, usable or not (a panel's
// backdrop counts), so the world under it should leave the pointer alone.
bool overUi(const std::vector<Placed>& placed, Vector2 p);
// The usable widget (button, toggle, slider, input field, scroll bar) on go or its
// ancestors, shown and enabled; null when there is none.
Widget* handlerOf(GameObject* go);
// Where a widget's object sits on the screen in this layout; false when it is not shown.
bool objectRect(const std::vector<Placed>& placed, const GameObject* go, Rect& out);
// How far, in pixels, a scroll view's content can slide across its viewport (its size
// beyond the viewport's, along each axis); zero when it is not shown or fits.
Vector2 scrollRange(const std::vector<Placed>& placed, const ScrollRect& view);

}  // namespace eng::ui

namespace eng::ui {

// What the pointer and the keyboard are doing with the widgets, for their looks.
struct Feedback {
    Widget* hovered = nullptr;      // the usable widget under the pointer
    Widget* pressed = nullptr;      // held down by the pointer or a gamepad
    Widget* focused = nullptr;      // chosen with the keyboard or a gamepad
    InputField* editing = nullptr;  // takes typed text
    bool caretOn = false;
};

}  // namespace eng::ui
