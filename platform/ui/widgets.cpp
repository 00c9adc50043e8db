/*
 * Holds the rules for changing widget values and registers the widgets' fields for reflection. The
 * notifying setters first bring a value into its allowed form, compare it with the old one, store
 * it and only then fire the event; the WithoutNotify setters store by the same limits silently. A
 * scroll view keeps its own positions but defers to a linked scroll bar when read.
 */
#include "platform/ui/widgets.h"

#include <cmath>

namespace eng {

// ---- behaviour -------------------------------------------------------------------------------

// A NaN would pass any clamp untouched and stick; such a write is dropped.
void Image::setFillAmount(float v) {
    if (!std::isnan(v)) fillAmount_ = Mathf::Clamp01(v);
}

bool Button::Click() {
    if (!interactable || !isActiveAndEnabled()) return false;
    onClick.Invoke();
    return true;
}

float Slider::constrain(float v) const {
    v = Mathf::Clamp(v, minValue, maxValue);
    return wholeNumbers ? std::round(v) : v;
}

void Slider::setValue(float v) {
    // NaN differs even from itself, so it would make the comparison below fire the event on each
    // call.
    if (std::isnan(v)) return;
    // Both sides are read through value(), so writing 1.5 to a 0 to 1 slider already at 1 fires
    // nothing.
    float before = value();
    value_ = constrain(v);
    if (value() != before) onValueChanged.Invoke(value());
}

void Slider::SetValueWithoutNotify(float v) {
    if (!std::isnan(v)) value_ = constrain(v);
}

void Toggle::setIsOn(bool on) {
    if (on == isOn_) return;
    // Stored before the event, so a listener reads the new state, and one that sets the same state
    // again returns at once.
    isOn_ = on;
    onValueChanged.Invoke(isOn_);
}

// Cut on a character boundary, so a name typed with accents never ends in half a letter.
std::string InputField::limited(const std::string& t) const {
    if (characterLimit <= 0) return t;
    int chars = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        // UTF-8 continuation bytes have the form 10xxxxxx; any other byte starts a character.
        bool startsChar = (static_cast<unsigned char>(t[i]) & 0xC0) != 0x80;
        // Compares before counting, so the cut falls where character limit + 1 starts. Limit 2 on
        // "éab": é takes bytes 0 and 1, a is byte 2, b at byte 3 finds the count at 2, and "éa" is
        // kept.
        if (startsChar && chars++ == characterLimit) return t.substr(0, i);
    }
    return t;
}

void InputField::setText(const std::string& t) {
    std::string next = limited(t);
    // Compared after the cut, so typing into a full field fires nothing.
    if (next == text_) return;
    text_ = std::move(next);
    onValueChanged.Invoke(text_);
}

void InputField::SetTextWithoutNotify(const std::string& t) { text_ = limited(t); }

// Fires even when the text did not change during the edit.
void InputField::EndEdit() { onEndEdit.Invoke(text_); }

void Scrollbar::setValue(float v) {
    if (std::isnan(v)) return;
    float next = Mathf::Clamp01(v);
    if (next == value_) return;
    value_ = next;
    onValueChanged.Invoke(value_);
}

void Scrollbar::SetValueWithoutNotify(float v) {
    if (!std::isnan(v)) value_ = Mathf::Clamp01(v);
}

namespace {
float position(const Ref<Scrollbar>& bar, float own) { return bar ? bar->value() : own; }
void setPosition(const Ref<Scrollbar>& bar, float& own, float v) {
    if (std::isnan(v)) return;
    // Kept even with a bar linked, as the position to fall back on without one. A bar moved
    // directly does not update it.
    own = Mathf::Clamp01(v);
    if (bar) bar->setValue(own);
}
}  // namespace

float ScrollRect::horizontalNormalizedPosition() const {
    return position(horizontalScrollbar, horizontal_);
}
void ScrollRect::setHorizontalNormalizedPosition(float v) {
    setPosition(horizontalScrollbar, horizontal_, v);
}
float ScrollRect::verticalNormalizedPosition() const {
    return position(verticalScrollbar, vertical_);
}
void ScrollRect::setVerticalNormalizedPosition(float v) {
    setPosition(verticalScrollbar, vertical_, v);
}

// ---- registration ----------------------------------------------------------------------------

REGISTER_RECORD(RectTransformData)
    .FIELD(anchorMin)
    .FIELD(anchorMax)
    .FIELD(anchoredPosition)
    .FIELD(sizeDelta)
    .FIELD(pivot);

REGISTER(Canvas).FIELD(rect).FIELD(sortingOrder);

REGISTER(Text).FIELD(rect).FIELD(text).FIELD(fontSize).FIELD(color);

REGISTER(Image)
    .FIELD(rect)
    .FIELD(color)
    .FIELD(raycastTarget)
    .FIELD(sprite)
    .PROPERTY(fillAmount, setFillAmount);

REGISTER(Button).FIELD(rect).FIELD(interactable).FIELD(onClick);

// Range fields first in the list; a file's keys are read in name order anyway, and the
// value re-fits the range when read, so the order never changes the result.
REGISTER(Slider)
    .FIELD(rect)
    .FIELD(minValue)
    .FIELD(maxValue)
    .FIELD(wholeNumbers)
    .FIELD(onValueChanged)
    .FIELD(interactable)
    .PROPERTY(value, setValue, SetValueWithoutNotify);

REGISTER(Toggle)
    .FIELD(rect)
    .FIELD(onValueChanged)
    .FIELD(interactable)
    .PROPERTY(isOn, setIsOn, SetIsOnWithoutNotify);

// Keys are read in name order, so characterLimit is in place before text is cut to it.
REGISTER(InputField)
    .FIELD(rect)
    .FIELD(characterLimit)
    .FIELD(onValueChanged)
    .FIELD(onEndEdit)
    .FIELD(interactable)
    .PROPERTY(text, setText, SetTextWithoutNotify);

REGISTER(Scrollbar)
    .FIELD(rect)
    .FIELD(size)
    .FIELD(onValueChanged)
    .PROPERTY(value, setValue, SetValueWithoutNotify);

REGISTER(ScrollRect)
    .FIELD(rect)
    .FIELD(content)
    .FIELD(horizontal)
    .FIELD(vertical)
    .FIELD(horizontalScrollbar)
    .FIELD(verticalScrollbar)
    .FIELD(scrollSensitivity)
    .PROPERTY(horizontalNormalizedPosition, setHorizontalNormalizedPosition)
    .PROPERTY(verticalNormalizedPosition, setVerticalNormalizedPosition);

}  // namespace eng
