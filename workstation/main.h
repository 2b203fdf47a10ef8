#pragma once
// The main window: the frame of the questionnaire windows, with the program's
// menu, tool bar and the status bar that shows a running request.

#include "ActnList.h"
#include "ComCtrls.h"
#include "Forms.h"
#include "Menus.h"

class TThread;

class TMainForm : public TForm {
    PLATFORM_CLASS(TMainForm)
public:
    explicit TMainForm(TComponent* owner);

    TMainMenu* MainMenu1;
    TMenuItem* File1;
    TMenuItem* FileNewItem;
    TMenuItem* FileOpenItem;
    TMenuItem* N1;
    TMenuItem* FileExitItem;
    TMenuItem* Window1;
    TMenuItem* Help1;
    TMenuItem* N2;
    TMenuItem* HelpAboutItem;
    TToolBar* ToolBar2;
    TStatusBar* StatusBar;
    TActionList* ActionList1;
    TAction* FileNew1;
    TAction* FileOpen1;
    TAction* FileExit1;
    TAction* HelpAbout1;
    TAction* aSetting;

    // The thread that loads a saved questionnaire now; none when idle.
    TThread* OpenThread = nullptr;

    void FileNew1Execute(TObject* sender);
    void FileOpen1Execute(TObject* sender);
    void FileExit1Execute(TObject* sender);
    void HelpAbout1Execute(TObject* sender);
    void aSettingExecute(TObject* sender);
    void N2Click(TObject* sender);
    void FileNew1Update(TObject* sender);
    void FormShow(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    void StatusBarDrawPanel(TStatusBar* bar, int panel, QPainter& canvas, const QRect& rect);
};

extern TMainForm* MainForm;

// The width in pixels of the running request's progress bar; the server data module sets it.
extern int RequestProgress;
