#pragma once
// The about box: the program's title, edition and version, the makers' contacts and address.

#include "Forms.h"

class TAboutBox : public TForm {
    PLATFORM_CLASS(TAboutBox)
public:
    explicit TAboutBox(TComponent* owner);

    TImage* Image1;
    TLabel* Label1;
    TLabel* Label4;
    TLabel* Version;
    TLabel* Label5;
    TLabel* Label3;
    TLabel* Label2;
    TLabel* lbURL;
    TButton* Button1;
    TButton* OKButton;

    void lbURLDblClick(TObject* sender);

private:
    // Gives the edition line the height its whole text needs; what stands below moves down.
    void FitEditionLine();
};

extern TAboutBox* AboutBox;
