/*
 * Turns mouse, wheel, typing and pad input into changes on the widgets of a laid-out canvas. A
 * mouse press runs through down, move and up: down picks the pressed widget and the scroll view
 * round it, dragTo moves sliders, bars and views, and up decides whether it was a click. The pad
 * and Tab share one focus, chosen by position among what focusable finds, and a mouse press clears
 * it. Widgets are kept between calls as Refs and tested with live() before they are acted on.
 */
#include "platform/window/ui_pointer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace eng::ui {
namespace {

bool live(Widget* w) { return w && w->isActiveAndEnabled(); }

// Scroll bars and scroll views count as usable whatever their state; a widget of any kind not
// listed gives false, so it cannot be pressed.
bool interactable(Widget* w) {
    if (auto* b = dynamic_cast<Button*>(w)) return b->interactable;
    if (auto* s = dynamic_cast<Slider*>(w)) return s->interactable;
    if (auto* t = dynamic_cast<Toggle*>(w)) return t->interactable;
    if (auto* i = dynamic_cast<InputField*>(w)) return i->interactable;
    return dynamic_cast<Scrollbar*>(w) || dynamic_cast<ScrollRect*>(w);
}

// The scroll view that w is part of (w itself, or one on its object or above); null when none
// shows.
ScrollRect* scrollViewOf(Widget* w) {
    for (Transform* t = w ? w->transform() : nullptr; t; t = t->parent())
        if (auto* s = t->gameObject()->GetComponent<ScrollRect>(); s && s->isActiveAndEnabled())
            return s;
    return nullptr;
}

// Slides the view's content by d pixels, as far as it goes.
void slide(ScrollRect& s, Vector2 d, const std::vector<Placed>& placed) {
    // Dividing by the range turns pixels into a share of the scroll, with the sign reversed so the
    // content follows the pointer: over a vertical range of 400, a drag up by 100 lowers the
    // position by 0.25. An axis without range is skipped, which also avoids dividing by zero.
    const Vector2 range = scrollRange(placed, s);
    if (s.horizontal && range.x > 0)
        s.setHorizontalNormalizedPosition(s.horizontalNormalizedPosition() - d.x / range.x);
    if (s.vertical && range.y > 0)
        s.setVerticalNormalizedPosition(s.verticalNormalizedPosition() - d.y / range.y);
}

// The result points into placed, so it is good only while that vector lives unchanged; null when w
// is not in this layout.
const Placed* find(const std::vector<Placed>& placed, const Widget* w) {
    for (auto& p : placed)
        if (p.widget == w) return &p;
    return nullptr;
}

// Gives 0 at the left or bottom edge and 1 at the right or top, clamped beyond: with x0 = 100 and
// width 200, x = 150 gives 0.25. The floor of 1 keeps a collapsed rectangle from dividing by zero.
float along(const Rect& r, Vector2 p, bool vertical) {
    float t = vertical ? (p.y - r.y0) / std::max(r.height(), 1.0f)
                       : (p.x - r.x0) / std::max(r.width(), 1.0f);
    return Mathf::Clamp01(t);
}

Vector2 centre(const Placed* p) {
    return (dynamic_cast<Button*>(p->widget) ? p->objectRect : p->rect).center();
}

// What the pad and the keyboard can reach, in reading order: usable widgets not covered by
// something in front.
std::vector<const Placed*> focusable(const std::vector<Placed>& placed) {
    std::vector<const Placed*> reachable;
    for (auto& p : placed) {
        Widget* w = p.widget;
        bool selectable =
            dynamic_cast<Button*>(w) || dynamic_cast<Slider*>(w) || dynamic_cast<Toggle*>(w);
        if (!selectable || !live(w) || !interactable(w)) continue;
        // Only the centre is tested, so a partly covered widget stays reachable while its centre
        // is free.
        if (handlerAt(placed, centre(&p)) == w) reachable.push_back(&p);
    }
    // Rows from the top, left to right within one.
    std::stable_sort(reachable.begin(), reachable.end(), [](const Placed* a, const Placed* b) {
        Vector2 ca = centre(a), cb = centre(b);
        if (std::fabs(ca.y - cb.y) > 1) return ca.y > cb.y;
        return ca.x < cb.x;
    });
    return reachable;
}

}  // namespace

void Pointer::dragTo(Vector2 p, const std::vector<Placed>& placed) {
    Widget* w = pressed_.get();
    // A press that moves on inside a scroll view drags the view instead.
    if (ScrollRect* view = scroller_.get(); view && w != view && !dynamic_cast<Slider*>(w) &&
                                            !dynamic_cast<Scrollbar*>(w) &&
                                            (p - downAt_).magnitude() > kDragSlop) {
        // The press now belongs to the view, so up finds no button or toggle to click. Starting at
        // downAt_ makes the content take up the whole travel: a first move of 12 pixels slides 12,
        // not the 2 beyond the slop.
        pressed_ = w = view;
        last_ = downAt_;
    }
    const Placed* at = find(placed, w);
    if (!at || !live(w)) return;
    if (auto* view = dynamic_cast<ScrollRect*>(w)) {
        slide(*view, p - last_, placed);
        last_ = p;
        return;
    }
    if (auto* s = dynamic_cast<Slider*>(w); s && s->interactable)
        s->setValue(s->minValue + along(at->rect, p, false) * (s->maxValue - s->minValue));
    if (auto* sb = dynamic_cast<Scrollbar*>(w))
        sb->setValue(along(at->rect, p, at->rect.height() >= at->rect.width()));
}

void Pointer::move(Vector2 p, const std::vector<Placed>& placed) {
    hovered_ = handlerAt(placed, p);
    if (pressed_) dragTo(p, placed);
}

void Pointer::down(Vector2 p, const std::vector<Placed>& placed) {
    Widget* target = handlerAt(placed, p);
    if (editing_ && editing_.get() != target) finishEdit();
    // A press on an unusable widget is dropped, and with pressed_ null no scroll view is found
    // either, so it cannot start a drag.
    pressed_ = target && interactable(target) ? target : nullptr;
    focused_ = nullptr;  // the mouse took over from the pad
    scroller_ = scrollViewOf(pressed_.get());
    downAt_ = last_ = p;
    if (auto* in = dynamic_cast<InputField*>(pressed_.get())) editing_ = in;
    // Run at once so that a slider or scroll bar jumps to the point pressed; a view does not move
    // yet, as last_ equals p.
    if (pressed_) dragTo(p, placed);
}

void Pointer::up(Vector2 p, const std::vector<Placed>& placed) {
    Widget* was = pressed_.get();
    pressed_ = nullptr;
    scroller_ = nullptr;
    if (!live(was) || handlerAt(placed, p) != was) return;
    // A click counts where it started and ended on the same widget.
    if (auto* b = dynamic_cast<Button*>(was)) b->Click();
    if (auto* t = dynamic_cast<Toggle*>(was); t && t->interactable) t->setIsOn(!t->isOn());
}

void Pointer::wheel(Vector2 p, float dy, const std::vector<Placed>& placed, float scale) {
    Widget* w = handlerAt(placed, p);
    // The scroll view under the pointer: up shows what is above (or to the left).
    if (ScrollRect* view = dynamic_cast<Scrollbar*>(w) ? nullptr : scrollViewOf(w)) {
        // With dy = 1, a sensitivity of 20 and a scale of 2 the step is 40 pixels, which over a
        // vertical range of 400 raises the position by 0.1.
        const float step = dy * view->scrollSensitivity * scale;
        const Vector2 range = scrollRange(placed, *view);
        if (view->vertical && range.y > 0)
            slide(*view, {0, -step}, placed);
        else if (view->horizontal && range.x > 0)
            slide(*view, {step, 0}, placed);
        return;
    }
    // The scroll bar under the pointer, or the first one shown beside what is under it.
    auto* sb = dynamic_cast<Scrollbar*>(w);
    if (!sb && w)
        for (Transform* t = w->transform(); t && !sb; t = t->parent())
            sb = t->gameObject()->GetComponentInChildren<Scrollbar>();
    if (sb && sb->isActiveAndEnabled()) sb->setValue(sb->value() + dy * 0.1f);
}

void Pointer::type(std::string_view utf8) {
    InputField* in = editing_.get();
    if (!live(in) || !in->interactable) return;
    in->setText(in->text() + std::string(utf8));
}

void Pointer::erase() {
    InputField* in = editing_.get();
    if (!live(in) || !in->interactable || in->text().empty()) return;
    std::string t = in->text();
    // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte, so no half character
    // is left: for C3 A9, i goes from 1 to 0 and both bytes go.
    size_t i = t.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) --i;
    in->setText(t.substr(0, i));
}

void Pointer::finishEdit() {
    InputField* in = editing_.get();
    // Let go before EndEdit, so a call back into the pointer from there finds no edit left to end.
    editing_ = nullptr;
    if (live(in)) in->EndEdit();
}

void Pointer::navigate(int dx, int dy, const std::vector<Placed>& placed) {
    Widget* cur = focused_.get();
    const Placed* at = live(cur) ? find(placed, cur) : nullptr;
    // A sideways step on a focused slider changes its value by a tenth of its range and keeps the
    // focus; up and down fall through to the search, so the focus can leave it.
    if (auto* s = dynamic_cast<Slider*>(cur); at && s && dx != 0 && dy == 0) {
        s->setValue(s->value() + float(dx) * (s->maxValue - s->minValue) * 0.1f);
        return;
    }
    const std::vector<const Placed*> reachable = focusable(placed);
    if (reachable.empty()) {
        focused_ = nullptr;
        return;
    }
    if (!at || std::find(reachable.begin(), reachable.end(), at) == reachable.end()) {
        focused_ = reachable.front()->widget;  // start at the top left
        return;
    }
    const Vector2 from = centre(at), dir{float(dx), float(dy)};
    const Placed* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (auto* p : reachable) {
        if (p == at) continue;
        Vector2 d = centre(p) - from;
        // Distance along the step, plus twice the distance off its line, lowest wins. Going right,
        // a widget 100 straight ahead scores 100 and beats one 60 ahead and 30 aside, which scores
        // 120. Anything level or behind is passed over.
        float forward = d.x * dir.x + d.y * dir.y;
        if (forward <= 1) continue;
        float side = std::fabs(d.x * dir.y - d.y * dir.x);
        float score = forward + side * 2;
        if (score < bestScore) {
            bestScore = score;
            best = p;
        }
    }
    if (best) focused_ = best->widget;
}

void Pointer::cycle(int step, const std::vector<Placed>& placed) {
    const std::vector<const Placed*> reachable = focusable(placed);
    if (reachable.empty()) {
        focused_ = nullptr;
        return;
    }
    const int n = int(reachable.size());
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (reachable[size_t(i)]->widget == focused_.get()) at = i;
    // C++ keeps the sign in %, hence the second wrap: with n = 5, stepping -1 from 0 gives 4.
    // Without a focus in the list, Tab starts at the first and Shift+Tab at the last.
    const int next = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
    focused_ = reachable[size_t(next)]->widget;
}

void Pointer::submit() {
    Widget* w = focused_.get();
    if (!live(w)) return;
    if (auto* b = dynamic_cast<Button*>(w)) b->Click();
    if (auto* t = dynamic_cast<Toggle*>(w); t && t->interactable) t->setIsOn(!t->isOn());
}

Feedback Pointer::feedback(double realTime) const {
    Feedback f;
    f.hovered = hovered_.get();
    f.pressed = pressed_.get();
    f.focused = focused_.get();
    f.editing = editing_.get();
    f.caretOn = std::fmod(realTime, 1.0) < 0.5;
    return f;
}

}  // namespace eng::ui
