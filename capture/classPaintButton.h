#pragma once
// A button drawn from two pictures on a paint box: pressed on the press of any mouse
// button, which clicks it at once; normal again on release.

#include <string>

#include "Controls.h"

class TGraphic;
class TPaintBox;

class TPaintButton {
public:
    TPaintButton() = default;
    TPaintButton(TPaintBox* box, TGraphic* normal, TGraphic* pressed, TNotifyEvent click, const std::string& hint);

    // Places the box in the middle of the control.
    void CenterIn(TControl* control);
    TPaintBox* Box() const { return box_; }

private:
    TPaintBox* box_ = nullptr;
};
