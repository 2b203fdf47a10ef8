#pragma once
// The main window of the program: the frame of the questionnaire windows.

#include "Forms.h"

class TMainForm : public TForm {
    PLATFORM_CLASS(TMainForm)
public:
    explicit TMainForm(TComponent* owner);
};

extern TMainForm* MainForm;
