#pragma once
// Widget components: layout rectangle, text, image, button, slider, toggle, input field,
// scroll bar, scroll view and the canvas that roots them. State only; the window's canvas
// renderer and pointer draw and drive them.
#include <functional>
#include <memory>
#include <string>

#include "platform/core/assets.h"
#include "platform/core/events.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflection.h"

namespace eng {

// ---- widgets -------------------------------------------------------------------------------

struct RectTransformData : Record {
    Vector2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, anchoredPosition, sizeDelta{100, 100},
        pivot{0.5f, 0.5f};
};

class Widget : public Behaviour {
public:
    RectTransformData rect;
};

// Marks the root of a UI tree; higher orders draw on top.
class Canvas : public Widget {
public:
    int sortingOrder = 0;
};

class Text : public Widget {
public:
    std::string text;
    int fontSize = 14;
    Color color = Color::white();
};

class Image : public Widget {
public:
    std::shared_ptr<Sprite> sprite;
    Color color = Color::white();
    bool raycastTarget = true;

    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float v);  // clamped to 0..1

private:
    float fillAmount_ = 1;
};

class Button : public Widget {
public:
    bool interactable = true;
    Event<> onClick;

    // A press: only a live button (interactable, enabled, shown) answers. Returns whether
    // onClick ran.
    bool Click();
};

class Slider : public Widget {
public:
    float minValue = 0, maxValue = 1;
    bool wholeNumbers = false;
    bool interactable = true;
    Event<float> onValueChanged;

    // Always within [minValue, maxValue] (and whole when asked), even after the range moves.
    float value() const { return constrain(value_); }
    // Fires onValueChanged when the value it ends up with differs from the old one.
    void setValue(float v);
    void SetValueWithoutNotify(float v);

private:
    float constrain(float v) const;
    float value_ = 0;
};

class Toggle : public Widget {
public:
    bool interactable = true;
    Event<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    void setIsOn(bool on);
    void SetIsOnWithoutNotify(bool on) { isOn_ = on; }

private:
    bool isOn_ = false;
};

class InputField : public Widget {
public:
    int characterLimit = 0;  // in characters (not bytes); 0 or less: no limit
    bool interactable = true;
    Event<std::string> onValueChanged;
    Event<std::string> onEndEdit;

    const std::string& text() const { return text_; }
    // Cut to the limit first; fires onValueChanged when the stored text changes.
    void setText(const std::string& t);
    void SetTextWithoutNotify(const std::string& t);
    // The player is done typing.
    void EndEdit();

private:
    std::string limited(const std::string& t) const;
    std::string text_;
};

class Scrollbar : public Widget {
public:
    float size = 0.2f;
    Event<float> onValueChanged;

    float value() const { return value_; }
    void setValue(float v);  // clamped to 0..1; fires on change
    void SetValueWithoutNotify(float v);

private:
    float value_ = 0;
};

// A scroll view. Its object's rectangle is the viewport; `content`, a child object whose
// rectangle is its first widget's (an Image, clear if it should not show), slides behind it
// and is drawn and clicked only inside it. Positions run 0 to 1: vertical 1 shows the
// content's top and 0 its bottom; horizontal 0 its left edge and 1 its right. A linked
// scroll bar holds the position along its axis, so moving either moves both. Content that
// fits the viewport along an axis stays where its rectangle puts it.
class ScrollRect : public Widget {
public:
    Ref<GameObject> content;
    bool horizontal = false;
    bool vertical = true;
    Ref<Scrollbar> horizontalScrollbar;
    Ref<Scrollbar> verticalScrollbar;
    float scrollSensitivity = 60;  // reference-canvas units one wheel notch scrolls

    float horizontalNormalizedPosition() const;
    void setHorizontalNormalizedPosition(float v);  // clamped to 0..1
    float verticalNormalizedPosition() const;
    void setVerticalNormalizedPosition(float v);

private:
    float horizontal_ = 0, vertical_ = 1;
};

}  // namespace eng
