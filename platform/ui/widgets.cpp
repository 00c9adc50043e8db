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
    if (std::isnan(v)) return;
    float before = value();
    value_ = constrain(v);
    if (value() != before) onValueChanged.Invoke(value());
}

void Slider::SetValueWithoutNotify(float v) {
    if (!std::isnan(v)) value_ = constrain(v);
}

void Toggle::setIsOn(bool on) {
    if (on == isOn_) return;
    isOn_ = on;
    onValueChanged.Invoke(isOn_);
}

// Cut on a character boundary, so a name typed with accents never ends in half a letter.
std::string InputField::limited(const std::string& t) const {
    if (characterLimit <= 0) return t;
    int chars = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        bool startsChar = (static_cast<unsigned char>(t[i]) & 0xC0) != 0x80;
        if (startsChar && chars++ == characterLimit) return t.substr(0, i);
    }
    return t;
}

void InputField::setText(const std::string& t) {
    std::string next = limited(t);
    if (next == text_) return;
    text_ = std::move(next);
    onValueChanged.Invoke(text_);
}

void InputField::SetTextWithoutNotify(const std::string& t) { text_ = limited(t); }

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

// ---- registration ----------------------------------------------------------------------------

REGISTER_RECORD(RectTransformData)
    .field("anchorMin", &RectTransformData::anchorMin)
    .field("anchorMax", &RectTransformData::anchorMax)
    .field("anchoredPosition", &RectTransformData::anchoredPosition)
    .field("sizeDelta", &RectTransformData::sizeDelta)
    .field("pivot", &RectTransformData::pivot);

REGISTER(Canvas).field("rect", &Widget::rect).field("sortingOrder", &Canvas::sortingOrder);

REGISTER(Text)
    .field("rect", &Widget::rect)
    .field("text", &Text::text)
    .field("fontSize", &Text::fontSize)
    .field("color", &Text::color);

REGISTER(Image)
    .field("rect", &Widget::rect)
    .field("color", &Image::color)
    .field("raycastTarget", &Image::raycastTarget)
    .field("sprite", &Image::sprite)
    .field(propertyField<Image, float>("fillAmount", &Image::fillAmount, &Image::setFillAmount));

REGISTER(Button)
    .field("rect", &Widget::rect)
    .field("interactable", &Button::interactable)
    .field("onClick", &Button::onClick);

// Range fields first in the list; a file's keys are read in name order anyway, and the
// value re-fits the range when read, so the order never changes the result.
REGISTER(Slider)
    .field("rect", &Widget::rect)
    .field("minValue", &Slider::minValue)
    .field("maxValue", &Slider::maxValue)
    .field("wholeNumbers", &Slider::wholeNumbers)
    .field("onValueChanged", &Slider::onValueChanged)
    .field("interactable", &Slider::interactable)
    .field(propertyField<Slider, float>("value", &Slider::value, &Slider::setValue,
                                        &Slider::SetValueWithoutNotify));

REGISTER(Toggle)
    .field("rect", &Widget::rect)
    .field("onValueChanged", &Toggle::onValueChanged)
    .field("interactable", &Toggle::interactable)
    .field(propertyField<Toggle, bool>("isOn", &Toggle::isOn, &Toggle::setIsOn,
                                       &Toggle::SetIsOnWithoutNotify));

REGISTER(InputField)
    .field("rect", &Widget::rect)
    .field("characterLimit", &InputField::characterLimit)
    .field("onValueChanged", &InputField::onValueChanged)
    .field("onEndEdit", &InputField::onEndEdit)
    .field("interactable", &InputField::interactable)
    .field(propertyField<InputField, std::string>("text", &InputField::text, &InputField::setText,
                                                  &InputField::SetTextWithoutNotify));

REGISTER(Scrollbar)
    .field("rect", &Widget::rect)
    .field("size", &Scrollbar::size)
    .field("onValueChanged", &Scrollbar::onValueChanged)
    .field(propertyField<Scrollbar, float>("value", &Scrollbar::value, &Scrollbar::setValue,
                                           &Scrollbar::SetValueWithoutNotify));

}  // namespace eng
