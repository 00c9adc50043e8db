/*
 * Turns the canvases of the active and persistent scenes into a flat list of placed widgets, back
 * to front, and answers pointer queries from it. The layout pass gathers and sorts the canvases,
 * then walks each tree, handing rectangles and clips down from parent to child. Hit tests read the
 * list backwards to find the topmost widget, then climb the object tree to the control that
 * handles it.
 */
#include "platform/render/ui_layout.h"

#include <algorithm>

#include "platform/core/engine.h"

namespace eng::ui {
namespace {

struct CanvasRoot {
    Canvas* canvas;
    int order;
};

bool isCanvas(const Widget* w) { return dynamic_cast<const Canvas*>(w) != nullptr; }

// A parent is listed before its children, so at equal sortingOrder a nested canvas comes after the
// one around it. An inactive object drops its whole subtree, but below a disabled canvas the
// search goes on.
void collectCanvases(GameObject* go, std::vector<CanvasRoot>& out, int& seq) {
    if (!go->alive() || !go->activeInHierarchy()) return;
    if (auto* c = go->GetComponent<Canvas>(); c && c->enabled()) out.push_back({c, seq++});
    for (Transform* ch : go->transform()->children()) collectCanvases(ch->gameObject(), out, seq);
}

// Where the scroll position puts content of that rectangle behind the viewport: the shift.
Vector2 scrollShift(const ScrollRect& s, const Rect& content, const Rect& view) {
    // An axis that is switched off or whose content fits does not shift. Content 300 wide in a
    // view from 0 to 100 at position 0.5 gets its left edge at -100. Vertically, position 1 lines
    // up the tops and 0 the bottoms.
    Vector2 d;
    if (s.horizontal && content.width() > view.width())
        d.x = view.x0 - (content.width() - view.width()) * s.horizontalNormalizedPosition() -
              content.x0;
    if (s.vertical && content.height() > view.height())
        d.y = view.y1 + (content.height() - view.height()) * (1 - s.verticalNormalizedPosition()) -
              content.y1;
    return d;
}

void placeTree(GameObject* go, const Rect& parent, const Rect& clip, const ScrollRect* scroller,
               float scale, std::vector<Placed>& out, bool root) {
    if (!go->alive() || !go->activeInHierarchy()) return;
    // A canvas further down draws at its own turn.
    if (!root && go->GetComponent<Canvas>()) return;
    // Children are laid out inside the rectangle of the object's first enabled widget; an object
    // without one passes its parent's rectangle on.
    Rect own = parent;
    bool first = true;
    const ScrollRect* scroll = nullptr;
    const size_t start = out.size();
    for (auto& c : go->components()) {
        auto* w = c->alive() && c->isBehaviour() ? dynamic_cast<Widget*>(c.get()) : nullptr;
        if (!w || !w->enabled()) continue;
        Rect r = isCanvas(w) ? parent : place(w->rect, parent, scale);
        if (first) {
            own = r;
            first = false;
        }
        if (auto* sv = dynamic_cast<const ScrollRect*>(w); sv && !scroll) scroll = sv;
        out.push_back({w, r, own, clip});
    }
    Rect inner = clip;
    // The content of the scroll view above: slid by its position, kept inside its viewport.
    if (scroller) {
        // The parent rectangle here is the scroll view's own, which serves as the viewport. Only
        // this object's entries exist yet, so only they are moved; the children pick up the shift
        // and the clip through own and inner.
        const Vector2 d = scrollShift(*scroller, own, parent);
        own = {own.x0 + d.x, own.y0 + d.y, own.x1 + d.x, own.y1 + d.y};
        for (size_t i = start; i < out.size(); ++i) {
            Rect& r = out[i].rect;
            r = {r.x0 + d.x, r.y0 + d.y, r.x1 + d.x, r.y1 + d.y};
        }
        inner = clip.intersect(parent);
        for (size_t i = start; i < out.size(); ++i) out[i].clip = inner;
    }
    // The slide may have moved own after the entries were made, so they get the final rectangle
    // here.
    for (size_t i = start; i < out.size(); ++i) out[i].objectRect = own;
    for (Transform* ch : go->transform()->children()) {
        GameObject* child = ch->gameObject();
        // Only a direct child of the scroll view can slide as its content.
        const ScrollRect* slides = scroll && scroll->content.get() == child ? scroll : nullptr;
        placeTree(child, own, inner, slides, scale, out, false);
    }
}

// Wider than usable below: a Text or a raycast Image stops the pointer without handling it, and
// handlerOf then looks for the control on its object or above.
bool takesPointer(const Widget* w) {
    if (auto* img = dynamic_cast<const Image*>(w)) return img->raycastTarget;
    return dynamic_cast<const Text*>(w) || dynamic_cast<const Button*>(w) ||
           dynamic_cast<const Slider*>(w) || dynamic_cast<const Toggle*>(w) ||
           dynamic_cast<const InputField*>(w) || dynamic_cast<const Scrollbar*>(w) ||
           dynamic_cast<const ScrollRect*>(w);
}

bool usable(Component* c) {
    auto* w = dynamic_cast<Widget*>(c);
    if (!w || !w->isActiveAndEnabled()) return false;
    return dynamic_cast<Button*>(w) || dynamic_cast<Slider*>(w) || dynamic_cast<Toggle*>(w) ||
           dynamic_cast<InputField*>(w) || dynamic_cast<Scrollbar*>(w) ||
           dynamic_cast<ScrollRect*>(w);
}

}  // namespace

Rect Rect::intersect(const Rect& o) const {
    Rect r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    // Rectangles that do not meet give an empty one instead of a reversed one: 0..10 with 20..30
    // becomes 20..20.
    r.x1 = std::max(r.x1, r.x0);
    r.y1 = std::max(r.y1, r.y0);
    return r;
}

float canvasScale(int w, int h) {
    // The smaller ratio wins, so the reference area fits both ways: half its width at full height
    // gives 0.5.
    return std::min(float(w) / kReferenceWidth, float(h) / kReferenceHeight);
}

Rect place(const RectTransformData& r, const Rect& parent, float scale) {
    const float pw = parent.width(), ph = parent.height();
    const float ax0 = parent.x0 + r.anchorMin.x * pw, ax1 = parent.x0 + r.anchorMax.x * pw;
    const float ay0 = parent.y0 + r.anchorMin.y * ph, ay1 = parent.y0 + r.anchorMax.y * ph;
    // With equal anchors sizeDelta is the size itself; with anchors apart it is added to the span
    // between them. In a parent 200 wide, anchors and pivot 0.5, sizeDelta 50, position 10 and
    // scale 2 give a width of 100 around x = 120, so 70 to 170.
    const float w = (ax1 - ax0) + r.sizeDelta.x * scale;
    const float h = (ay1 - ay0) + r.sizeDelta.y * scale;
    const float px = ax0 + (ax1 - ax0) * r.pivot.x + r.anchoredPosition.x * scale;
    const float py = ay0 + (ay1 - ay0) * r.pivot.y + r.anchoredPosition.y * scale;
    Rect out{px - w * r.pivot.x, py - h * r.pivot.y, 0, 0};
    out.x1 = out.x0 + std::max(w, 0.0f);
    out.y1 = out.y0 + std::max(h, 0.0f);
    return out;
}

std::vector<Placed> layout(int screenW, int screenH) {
    std::vector<CanvasRoot> roots;
    int seq = 0;
    for (Scene* s : {Engine::activeScene(), Engine::persistentScene()})
        if (s)
            for (GameObject* go : s->GetRootGameObjects()) collectCanvases(go, roots, seq);
    // The sort must be stable: canvases of equal order stay as gathered, which puts the persistent
    // scene's above the active scene's.
    std::stable_sort(roots.begin(), roots.end(), [](const CanvasRoot& a, const CanvasRoot& b) {
        return a.canvas->sortingOrder < b.canvas->sortingOrder;
    });
    const float scale = canvasScale(screenW, screenH);
    const Rect screen{0, 0, float(screenW), float(screenH)};
    std::vector<Placed> out;
    for (auto& r : roots)
        placeTree(r.canvas->gameObject(), screen, kEverywhere, nullptr, scale, out, true);
    return out;
}

// The nearest usable control wins, starting with the object itself. A disabled button is passed
// over, so a scroll view further up can still take the pointer.
Widget* handlerOf(GameObject* go) {
    for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
        for (auto& c : t->gameObject()->components())
            if (c->alive() && usable(c.get())) return static_cast<Widget*>(c.get());
    }
    return nullptr;
}

namespace {
// The topmost widget under p that takes pointer events.
const Placed* topmostAt(const std::vector<Placed>& placed, Vector2 p) {
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        if (!takesPointer(it->widget)) continue;
        // A button answers over its object's whole rectangle, which the first enabled widget there
        // sets; other widgets answer over their own.
        const bool onObject = dynamic_cast<const Button*>(it->widget) != nullptr;
        if (!(onObject ? it->objectRect : it->rect).contains(p) || !it->clip.contains(p)) continue;
        return &*it;
    }
    return nullptr;
}
}  // namespace

Widget* handlerAt(const std::vector<Placed>& placed, Vector2 p) {
    const Placed* top = topmostAt(placed, p);
    // Only the topmost widget counts: if neither its object nor an ancestor has a usable control,
    // the result is null and nothing beneath it is tried.
    return top ? handlerOf(top->widget->gameObject()) : nullptr;
}

bool overUi(const std::vector<Placed>& placed, Vector2 p) { return topmostAt(placed, p) != nullptr; }

bool objectRect(const std::vector<Placed>& placed, const GameObject* go, Rect& out) {
    for (auto& p : placed)
        if (p.widget->gameObject() == go) {
            // All entries of one object share the same objectRect, so the first match is enough.
            // An object without an enabled widget has no entry, and out stays untouched.
            out = p.objectRect;
            return true;
        }
    return false;
}

Vector2 scrollRange(const std::vector<Placed>& placed, const ScrollRect& view) {
    Rect v, c;
    if (!view.content || !objectRect(placed, view.gameObject(), v) ||
        !objectRect(placed, view.content.get(), c))
        return {};
    // How far the content can travel: 300 high in a view of 100 gives 200, and content that fits
    // gives 0. Sliding does not change sizes, so the scroll position has no effect here.
    return {std::max(c.width() - v.width(), 0.0f), std::max(c.height() - v.height(), 0.0f)};
}

}  // namespace eng::ui
