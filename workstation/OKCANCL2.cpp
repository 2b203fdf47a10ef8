#include "OKCANCL2.h"

TOKRightDlg::TOKRightDlg(TComponent* owner) : TForm(owner)
{
    SetName("OKRightDlg");
    SetCaption("Dialog");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(384);
    SetClientHeight(163);

    Bevel1 = new TBevel(this);
    Bevel1->SetName("Bevel1");
    Bevel1->SetParent(this);
    Bevel1->SetBounds(8, 8, 281, 145);

    OKBtn = new TButton(this);
    OKBtn->SetName("OKBtn");
    OKBtn->SetParent(this);
    OKBtn->SetCaption("OK");
    OKBtn->SetDefault(true);
    OKBtn->ModalResult = mrOk;

    CancelBtn = new TButton(this);
    CancelBtn->SetName("CancelBtn");
    CancelBtn->SetParent(this);
    CancelBtn->SetCaption("Cancel");
    CancelBtn->Cancel = true;
    CancelBtn->ModalResult = mrCancel;
    PlaceButtons();
}

void TOKRightDlg::PlaceButtons()
{
    OKBtn->SetBounds(ClientWidth() - 116, 8, 108, 25);
    CancelBtn->SetBounds(ClientWidth() - 116, 38, 108, 25);
}
