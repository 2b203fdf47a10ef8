#pragma once
// The main window's questionnaire windows as the window tests reach them, and a new demo
// questionnaire with every field its form demands.

#include <string>

#include "CHILDWIN.h"
#include "Mask.h"
#include "StdCtrls.h"
#include "frameEditFormDesigner.h"
#include "main.h"

inline TMDIChild* Child(int index = 0) { return dynamic_cast<TMDIChild*>(MainForm->MDIChildren(index)); }

template <class T>
T* ControlOf(TMDIChild* child, const std::string& name)
{
    return dynamic_cast<T*>(child->Anketa->FindControl(name));
}

// Null when no window opened.
inline TMDIChild* NewFilledQuestionnaire(const std::string& surname)
{
    MainForm->OpenQuestionnaire(NewQuestionnaireTitle);
    TMDIChild* child = Child();
    if (!child)
        return nullptr;
    ControlOf<TEdit>(child, "LASTNAME")->SetText(surname);
    ControlOf<TEdit>(child, "FIRSTNAME")->SetText("Мария");
    ControlOf<TEdit>(child, "MIDNAME")->SetText("Олеговна");
    ControlOf<TMaskEdit>(child, "BIRTHDAY")->SetText("07.05.2004");
    for (const char* box : {"SEX", "A_TYPE_CODE", "A_DOC_CODE"})
        ControlOf<TComboBox>(child, box)->SetItemIndex(1);
    ControlOf<TEdit>(child, "DOC_NUM")->SetText("123456");
    ControlOf<TMaskEdit>(child, "DOC_WHEN")->SetText("02.04.2018");
    return child;
}
