#pragma once
// Shows a registered field of a component in the label on its own object, and a flag also as
// objects shown or hidden; the scene names the component and the field, so any screen can put
// its numbers and names in front of the player without code of its own.
#include <string>
#include <vector>

#include "platform/core/object.h"

namespace eng {

class Text;

class FieldText : public Behaviour {
public:
    Ref<GameObject> source;  // the object that holds the component; unset: this one
    std::string component;   // its registered type
    // A field, then entries and fields of what it holds: "Money", "car[CarSelected].price".
    // An index is a number or an int field of the same component.
    std::string field;
    std::string format = "{}";  // the label's text, the value in place of {}
    std::string whenTrue = "true", whenFalse = "false";  // how a flag reads
    std::vector<std::string> choices;  // an int as one of these words (outside them: the number)
    std::vector<Ref<GameObject>> shownWhenTrue, shownWhenFalse;  // a flag's objects
    bool everyFrame = true;  // else only when Refresh is called

    void LateUpdate() override;
    // Shows the value now.
    void Refresh();

private:
    bool warned_ = false;
    void warn(const std::string& why);
};

}  // namespace eng
