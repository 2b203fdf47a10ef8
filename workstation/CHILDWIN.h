#pragma once
// The questionnaire window: an MDI child around its questionnaire frame, with the
// buttons to save, apply, close and print, page stepping by keyboard and the size
// that every questionnaire window shares.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ActnList.h"
#include "AppEvnts.h"
#include "Forms.h"
#include "StdCtrls.h"

class TfrEditFormDesigner;

class TMDIChild : public TForm {
    PLATFORM_CLASS(TMDIChild)
public:
    explicit TMDIChild(TComponent* owner);
    ~TMDIChild() override;

    TfrEditFormDesigner* Anketa;
    TPanel* Panel1;
    TPanel* Panel2;
    TButton* bnOk;
    TButton* bnTake;
    TButton* Button2;
    TButton* Button3;
    TActionList* ActionList1;
    TAction* aOk;
    TAction* aTake;
    TAction* aPrint1;
    TAction* Action1;
    TAction* aHelp;
    // The window's own help file, in the program folder, and its topic.
    std::string HelpFile = "pelorin.chm";

    void bnOkClick(TObject* sender);
    void bnTakeClick(TObject* sender);
    // "Печать": prints the application from a template of the program folder.
    void Button3Click(TObject* sender);
    // The template chooser: offers the program folder's templates; answers false when cancelled.
    std::function<bool(const std::vector<std::string>& templates, std::string& chosen)> OpenDialog1;
    void Button2Click(TObject* sender);
    void Button1Click(TObject* sender);
    // Shows the next (or previous) visible page and puts the keyboard on its first control.
    void ShowNextPage(bool forward);
    void AnketaappEventsMessage(TMsg& msg, bool& handled);
    // "Сфотографировать" of the frame's photo menu.
    void AnketaN3Click(TObject* sender);
    void FormShow(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    // Asks before what was typed is lost; saving comes later, so the choice is to lose it or stay.
    void FormCloseQuery(TObject* sender, bool& canClose);
    // The close query, for the main window that closes with its questionnaires.
    bool MayClose();
    void FormResize(TObject* sender);
    void FormDestroy(TObject* sender);

    // The window is the active child of the main window's client area.
    bool IsActiveChild() const;
    // The window has been asked to close and waits to be freed.
    bool Closing() const { return closing_; }
    void AlignControls() override;

private:
    bool closing_ = false;
    // Saves through the frame once the button holds the keyboard, and tells what failed.
    void SaveFrom(TButton* button, bool reopen);
};

// What a window with unsaved changes asks before it closes.
extern const char* const UnsavedQuestion;

// The questionnaire window whose print started last; read while its template is filled.
extern TMDIChild* PrintingChild;

// A holder that owns one string list and frees it with itself.
struct PStringList {
    std::unique_ptr<std::vector<std::string>> List = std::make_unique<std::vector<std::string>>();
};

// The text of the control of that name in the questionnaire being printed, " " when empty;
// the name itself for a control of another kind or no control at all.
std::string QuestionnaireFieldValue(const std::string& name);
// The name itself.
std::string IndirectFieldValue(const std::string& name);
