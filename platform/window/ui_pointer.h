#pragma once
// The pointer and the gamepad on the UI canvas: hover, press and click on buttons and toggles,
// dragging sliders, scroll bars and scroll views (a press on a button in a scroll view that
// moves on becomes a drag of the view, and no click), the mouse wheel on a scroll view or
// scroll bar, typing into input fields, and moving a focus between the usable widgets with
// the gamepad's pad or the keyboard.
#include <string_view>
#include <vector>

#include "platform/render/ui_layout.h"

namespace eng::ui {

class Pointer {
public:
    // Screen points, bottom left origin; placed is the layout the frame was drawn with.
    void move(Vector2 p, const std::vector<Placed>& placed);
    void down(Vector2 p, const std::vector<Placed>& placed);
    void up(Vector2 p, const std::vector<Placed>& placed);
    // scale: the canvas's, for a scroll view's reference-canvas wheel step.
    void wheel(Vector2 p, float dy, const std::vector<Placed>& placed, float scale);

    // Typing, while an input field is being edited.
    bool editing() const { return editing_.get() != nullptr; }
    void type(std::string_view utf8);
    void erase();       // the last character
    void finishEdit();  // Return, or a click elsewhere

    // The pad: a step in a direction moves the focus (or a focused slider's value); submit
    // presses the focused button or toggle.
    void navigate(int dx, int dy, const std::vector<Placed>& placed);
    // Tab: the next (step 1) or previous (-1) usable widget in reading order, wrapping.
    void cycle(int step, const std::vector<Placed>& placed);
    void submit();

    Feedback feedback(double realTime) const;

    // Pixels a press may travel inside a scroll view and still be a click.
    static constexpr float kDragSlop = 10;

private:
    void dragTo(Vector2 p, const std::vector<Placed>& placed);
    Ref<Widget> hovered_, pressed_, focused_;
    Ref<InputField> editing_;
    Ref<ScrollRect> scroller_;  // the scroll view the press began in
    Vector2 downAt_, last_;
};

}  // namespace eng::ui
