#include "main.h"

#include <QWidget>

TMainForm* MainForm = nullptr;

TMainForm::TMainForm(TComponent* owner) : TForm(owner)
{
    SetName("MainForm");
    SetCaption(Application->Title);
    SetFormStyle(fsMDIForm);
    Widget()->setMinimumSize(640, 480);
    SetBounds(0, 0, 1024, 700);
    SetPosition(poScreenCenter);
}
