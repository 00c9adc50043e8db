/*
 * Draws a laid-out canvas as rectangles, frames and text, and the markers that point at objects.
 * Widgets are drawn in the order given, each by the branch for its type, inside its own clip.
 * Hover, press, focus and editing arrive through Feedback, so nothing is remembered between calls.
 * Most sizes follow from the widget's rectangle; scale applies to font sizes, a button's focus
 * frame and the markers.
 */
#include "platform/render/canvas_renderer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace eng::ui {
namespace {

Color times(Color c, Color t) { return {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a}; }

const Color kTrack{0.16f, 0.17f, 0.2f, 1}, kAccent{0.2f, 0.6f, 1, 1},
    kHandle{0.95f, 0.95f, 0.97f, 1};

}  // namespace

// The order of the tests is the priority: a disabled button stays grey even when pressed, and
// pressed wins over hovered. Factors above 1 brighten, so a channel of 0.5 becomes 0.575 under the
// pointer.
Color buttonTint(const Button& b, const Feedback& f) {
    if (!b.interactable) return {0.6f, 0.6f, 0.6f, 0.5f};
    if (f.pressed == &b) return {0.72f, 0.72f, 0.72f, 1};
    if (f.hovered == &b || f.focused == &b) return {1.15f, 1.15f, 1.15f, 1};
    return Color::white();
}

void drawCanvas(Painter& p, gpu::TextureCache& textures, const std::vector<Placed>& placed,
                const Feedback& f, float scale) {
    const GameObject* tintedObject = nullptr;
    for (const Placed& it : placed) {
        Widget* w = it.widget;
        const Rect& r = it.rect;
        p.setClip(it.clip);
        if (auto* img = dynamic_cast<Image*>(w)) {
            Color c = img->color;
            // A button's first image shows its state.
            auto* button = w->gameObject()->GetComponent<Button>();
            // Remembering the last tinted object leaves its further images in their own colour.
            // This relies on the images of one object not being split by another button's.
            if (button && tintedObject != w->gameObject()) {
                c = times(c, buttonTint(*button, f));
                tintedObject = w->gameObject();
            }
            // The fill is cut from the right: 200 wide at 0.25 covers the left 50.
            Rect fill = r;
            fill.x1 = r.x0 + r.width() * img->fillAmount();
            p.rect(fill, c, img->sprite ? textures.sprite(img->sprite) : 0);
        } else if (auto* t = dynamic_cast<Text*>(w)) {
            p.text(r, t->text, float(t->fontSize) * scale, t->color);
        } else if (auto* s = dynamic_cast<Slider*>(w)) {
            const float range = s->maxValue - s->minValue;
            // An empty or reversed range puts the handle at the left end instead of dividing by
            // zero.
            const float k = range > 0 ? (s->value() - s->minValue) / range : 0;
            const float mid = r.center().y, half = std::max(r.height() * 0.2f, 2.0f);
            p.rect({r.x0, mid - half, r.x1, mid + half}, kTrack);
            p.rect({r.x0, mid - half, r.x0 + r.width() * k, mid + half},
                   s->interactable ? kAccent : Color{0.4f, 0.4f, 0.45f, 1});
            // The handle is centred on the end of the fill, so at either end it sticks out of r:
            // with a height of 20 it is 12 wide and overhangs by 6.
            const float hx = r.x0 + r.width() * k, hs = r.height() * 0.5f;
            Color handle = f.pressed == s ? Color{0.75f, 0.75f, 0.8f, 1} : kHandle;
            p.rect({hx - hs * 0.6f, r.y0, hx + hs * 0.6f, r.y1}, handle);
            if (f.focused == s) p.frame(r, 2, kHandle);
        } else if (auto* tg = dynamic_cast<Toggle*>(w)) {
            // The box is a square at the left end of the rectangle, centred in height.
            const float side = std::min(r.height(), r.width());
            Rect box{r.x0, r.center().y - side * 0.5f, r.x0 + side, r.center().y + side * 0.5f};
            p.rect(box, tg->interactable ? kHandle : Color{0.6f, 0.6f, 0.6f, 1});
            if (tg->isOn()) {
                const float in = side * 0.22f;
                p.rect({box.x0 + in, box.y0 + in, box.x1 - in, box.y1 - in}, kAccent);
            }
            if (f.focused == tg || f.hovered == tg) p.frame(box, 2, kAccent);
        } else if (auto* in = dynamic_cast<InputField*>(w)) {
            p.rect(r,
                   in->interactable ? Color{0.97f, 0.97f, 0.98f, 1} : Color{0.7f, 0.7f, 0.7f, 1});
            const float pad = std::max(r.height() * 0.15f, 4.0f);
            Rect inner{r.x0 + pad, r.y0, r.x1 - pad, r.y1};
            const float px = std::max(r.height() * 0.5f, 8.0f);
            p.text(inner, in->text(), px, Color{0.1f, 0.1f, 0.12f, 1}, Painter::Align::Left);
            if (f.editing == in) {
                p.frame(r, 2, kAccent);
                if (f.caretOn) {
                    // The caret stands after the whole text, measured at the font size rounded to
                    // whole pixels.
                    const float x = inner.x0 + p.font().width(in->text(), int(px + 0.5f)) + 1;
                    p.rect({x, r.y0 + pad, x + 2, r.y1 - pad}, Color{0.1f, 0.1f, 0.12f, 1});
                }
            }
        } else if (auto* sb = dynamic_cast<Scrollbar*>(w)) {
            p.rect(r, kTrack);
            // The lower limit keeps a handle to see however long the content is.
            const float size = std::clamp(sb->size, 0.05f, 1.0f), v = sb->value();
            if (r.height() >= r.width()) {
                // The handle travels only the space it leaves free: 200 high with size 0.25 and
                // value 0.5, it is 50 high and starts 75 above y0. A square bar counts as
                // vertical.
                const float h = r.height() * size, y0 = r.y0 + (r.height() - h) * v;
                p.rect({r.x0, y0, r.x1, y0 + h}, kHandle);
            } else {
                const float wdt = r.width() * size, x0 = r.x0 + (r.width() - wdt) * v;
                p.rect({x0, r.y0, x0 + wdt, r.y1}, kHandle);
            }
        } else if (auto* b = dynamic_cast<Button*>(w)) {
            // A button has no fill of its own here; its object's images show its state, and this
            // adds only the focus frame.
            if (f.focused == b) p.frame(it.objectRect, std::max(3 * scale, 2.0f), kHandle);
        }
    }
    // Lifts the last widget's clip so that it does not cut what the painter draws next.
    p.setClip(kEverywhere);
}

void drawMarkers(Painter& p, const std::vector<Marker>& markers, int w, int h, float scale) {
    const Color fill{0.15f, 0.9f, 0.45f, 1}, edge{0.02f, 0.2f, 0.08f, 1};
    const float size = 44 * std::max(scale, 0.25f);
    for (const Marker& o : markers) {
        const Vector2 at = o.at;
        // On the screen the pin points down at the object; at the edge, out towards it.
        Vector2 dir{0, -1};
        if (!o.onScreen) {
            // Points from the screen's centre to the marker; a marker right at the centre has no
            // direction and falls back to down.
            dir = at - Vector2{float(w) * 0.5f, float(h) * 0.5f};
            const float len = dir.magnitude();
            dir = len > 1e-3f ? dir / len : Vector2{0, -1};
        }
        const Vector2 side{-dir.y, dir.x};
        // A triangle with its tip at the marker and its base behind it. The larger one in the edge
        // colour must come first, so that the fill leaves only a rim of it showing.
        auto head = [&](float grow, Color c) {
            const Vector2 tip = at + dir * grow, back = at - dir * (size + grow);
            p.triangle(tip, back + side * (size * 0.6f + grow), back - side * (size * 0.6f + grow),
                       c);
        };
        head(3 * std::max(scale, 0.5f), edge);
        head(0, fill);
        // Centred 1.6 sizes behind the tip, past the base at 1 size; for a pin pointing down the
        // label's near side is at 1.1.
        const Vector2 label = at - dir * (size * 1.6f);
        const std::string metres = fmt::format("{} m", int(std::lround(o.distance)));
        p.text(
            {label.x - size * 2, label.y - size * 0.5f, label.x + size * 2, label.y + size * 0.5f},
            metres, size * 0.5f, Color::white());
    }
}

}  // namespace eng::ui
