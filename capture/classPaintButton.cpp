/*
 * Makes a paint box act as a button by giving it handlers that hold all they need, so the object
 * itself just remembers the box for CenterIn.
 */
#include "classPaintButton.h"

#include "Bitmap.h"
#include "PaintBox.h"

TPaintButton::TPaintButton(TPaintBox* box, TGraphic* normal, TGraphic* pressed, TNotifyEvent click,
                           const std::string& hint)
    : box_(box)
{
    box->SetWidth(normal->Width());
    box->SetHeight(normal->Height());
    // The handlers hold what they draw, not this object, which the dialog may copy.
    box->OnMouseDown = [box, pressed, click](TObject*, TMouseButton, unsigned, int, int) {
        box->Draw(0, 0, *pressed);
        box->Repaint();
        if (click)
            click(box);
    };
    box->OnMouseUp = [box](TObject*, TMouseButton, unsigned, int, int) { box->Invalidate(); };
    box->OnPaint = [box, normal](TObject*) { box->Draw(0, 0, *normal); };
    box->SetHint(hint);
}

void TPaintButton::CenterIn(TControl* control)
{
    // The control's own offset is added: width 100 at left 20 with a box 40 wide gives 30 + 20 =
    // 50.
    box_->SetLeft((control->Width() - box_->Width()) / 2 + control->Left());
    box_->SetTop((control->Height() - box_->Height()) / 2 + control->Top());
}
