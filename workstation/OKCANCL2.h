#pragma once
// A plain dialog with OK and Cancel on its right.

#include "ExtCtrls.h"
#include "Forms.h"

class TOKRightDlg : public TForm {
    PLATFORM_CLASS(TOKRightDlg)
public:
    explicit TOKRightDlg(TComponent* owner);

    TBevel* Bevel1;
    TButton* OKBtn;
    TButton* CancelBtn;

protected:
    // Keeps the buttons at the right edge when the dialog is sized.
    void PlaceButtons();
};
